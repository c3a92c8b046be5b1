/*
 * Implements one notification object over five kinds of target, held as an untyped pointer plus a
 * kind that tells how to cast it back. The constructors fix the kind and clear event and flag
 * targets, Notify signals the target, and Wait blocks or pumps messages until that signal arrives.
 * Notify and Wait both go through IsValid first, so a command without a usable target does
 * nothing.
 */
#include "engine/network/network_command.h"

#include <atomic>

#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/process/message_pump.h"
#include "shared/process/status.h"

namespace {

// Incremented before use, so the first command gets 1. Copying a command draws no new number.
std::atomic<std::int32_t> last_serial_number{0};

// Keeps the thread's messages flowing until `done` holds; false when WM_QUIT came first.
template <class Condition>
bool PumpUntil(Condition done) {
  while (!done()) {
    if (!PumpWaitingMessages())
      return false;
    // The condition is tested again first because a message just dispatched may have fulfilled it.
    // The 1 ms limit lets the loop notice a flag set by another thread that posts no message.
    if (!done())
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1, win::QS_ALLINPUT);
  }
  return true;
}

}  // namespace

NetworkCommand::NetworkCommand(Kind kind, void* target, win::UINT message)
    : serial_number_(++last_serial_number), kind_(kind), target_(target), message_(message) {}

NetworkCommand::NetworkCommand() : NetworkCommand(kNone, nullptr, 0) {}

NetworkCommand::NetworkCommand(win::HWND window, win::UINT message)
    : NetworkCommand(kPostMessage, window, message) {}

NetworkCommand::NetworkCommand(win::HANDLE event) : NetworkCommand(kEvent, event, 0) {
  if (event)
    win::ResetEvent(event);
}

NetworkCommand::NetworkCommand(bool* flag) : NetworkCommand(kFlag, flag, 0) {
  // The caller's flag is a plain bool, so it is accessed through atomic_ref wherever another
  // thread may set it.
  if (flag)
    std::atomic_ref<bool>(*flag).store(false);
}

NetworkCommand::NetworkCommand(Status* status) : NetworkCommand(kStatus, status, 0) {}

NetworkCommand::NetworkCommand(ICallBack* callback) : NetworkCommand(kCallBack, callback, 0) {}

bool NetworkCommand::IsValid() const {
  switch (kind_) {
    case kPostMessage:
      return target_ && message_ != 0;
    case kEvent:
    case kFlag:
    case kStatus:
    case kCallBack:
      return target_ != nullptr;
    case kNone:
      break;
  }
  return false;
}

void NetworkCommand::Notify(win::LONG_PTR argument) {
  if (!IsValid())
    return;
  switch (kind_) {
    case kPostMessage:
      win::PostMessage(static_cast<win::HWND>(target_), message_, 0, argument);
      break;
    case kEvent:
      win::SetEvent(target_);
      break;
    case kFlag:
      std::atomic_ref<bool>(*static_cast<bool*>(target_)).store(true);
      break;
    case kStatus:
      static_cast<Status*>(target_)->SetFinished(true);
      break;
    case kCallBack:
      static_cast<ICallBack*>(target_)->CallBack(argument);
      break;
    case kNone:
      break;
  }
}

bool NetworkCommand::Wait() {
  if (!IsValid())
    return false;
  switch (kind_) {
    case kEvent:
      // This wait dispatches no messages, unlike the flag and status waits.
      win::WaitForSingleObject(target_, win::INFINITE);
      return true;
    case kFlag: {
      std::atomic_ref<bool> flag(*static_cast<bool*>(target_));
      if (!PumpUntil([&flag] { return flag.load(); }))
        return false;
      // Cleared so that the same command can be waited on again.
      flag.store(false);
      return true;
    }
    case kStatus: {
      auto* status = static_cast<Status*>(target_);
      if (!PumpUntil([status] { return status->IsFinished(); })) {
        status->SetCancelled(true);
        return false;
      }
      status->SetFinished(false);
      return true;
    }
    default:
      return false;
  }
}

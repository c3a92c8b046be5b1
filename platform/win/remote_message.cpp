// Messages to windows of other processes of the machine travel through the namespace's send
// slots: the sender fills a slot and waits for its answer; the owner's namespace watcher picks
// the slot up and runs the message on the window's own thread.
#include <thread>

#include "platform/win/message_internal.h"
#include "platform/win/sync_lock.h"

namespace win {
namespace {

SharedSend* FillSlot(SharedSegment& segment,
                     const SharedWindow& window,
                     bool posted,
                     UINT message,
                     WPARAM wparam,
                     LPARAM lparam) {
  for (auto& slot : segment.sends) {
    if (slot.state != SendState::kFree && IsProcessAlive(slot.sender) &&
        IsProcessAlive(slot.target))
      continue;
    slot = SharedSend{};
    slot.state = SendState::kPending;
    slot.posted = posted;
    slot.sender = CurrentProcessKey();
    slot.target = window.process;
    slot.hwnd = window.hwnd;
    slot.message = message;
    slot.wparam = wparam;
    slot.lparam = lparam;
    PublishNamespaceChange(segment);
    return &slot;
  }
  return nullptr;
}

// Runs a message sent by another process on its window's thread, then answers the slot.
void Answer(MachineNamespace* ns, std::size_t index, SharedSend request) {
  std::unique_lock lock(SyncMutex());
  LRESULT result = 0;
  if (auto window = LocalWindow(reinterpret_cast<HWND>(request.hwnd)))
    result = SendLocal(lock, window, request.message, request.wparam, request.lparam);
  ObjectNamespaceLock namespace_lock(ns);
  SharedSend& slot = namespace_lock.segment().sends[index];
  if (slot.state == SendState::kTaken && slot.sender == request.sender &&
      slot.hwnd == request.hwnd) {
    slot.result = result;
    slot.state = SendState::kDone;
    PublishNamespaceChange(namespace_lock.segment());
  }
}

void Serve(MachineNamespace* ns) {
  std::unique_lock lock(SyncMutex());
  std::vector<std::pair<std::size_t, SharedSend>> requests;
  {
    ObjectNamespaceLock namespace_lock(ns);
    SharedSegment& segment = namespace_lock.segment();
    for (std::size_t i = 0; i < kMaxSends; ++i) {
      SharedSend& slot = segment.sends[i];
      if (slot.state != SendState::kPending || !(slot.target == CurrentProcessKey()))
        continue;
      requests.emplace_back(i, slot);
      if (slot.posted)
        slot = SharedSend{};
      else
        slot.state = SendState::kTaken;
    }
  }
  for (const auto& [index, request] : requests) {
    HWND hwnd = reinterpret_cast<HWND>(request.hwnd);
    if (request.posted) {
      if (auto window = LocalWindow(hwnd)) {
        PostToThread(lock, window->thread_id,
                     MSG{hwnd,
                         request.message,
                         static_cast<WPARAM>(request.wparam),
                         static_cast<LPARAM>(request.lparam),
                         0,
                         {}});
      }
    } else {
      std::thread(Answer, ns, index, request).detach();
    }
  }
}

const bool serving = (SetNamespaceListener(&Serve), true);

}  // namespace

bool PostRemote(const SharedWindow& window, UINT message, WPARAM wparam, LPARAM lparam) {
  ObjectNamespaceLock lock;
  return FillSlot(lock.segment(), window, true, message, wparam, lparam) != nullptr;
}

LRESULT SendRemote(std::unique_lock<std::mutex>& lock,
                   const SharedWindow& window,
                   UINT message,
                   WPARAM wparam,
                   LPARAM lparam) {
  std::size_t index = 0;
  {
    ObjectNamespaceLock namespace_lock;
    SharedSend* slot = FillSlot(namespace_lock.segment(), window, false, message, wparam, lparam);
    if (!slot)
      return 0;
    index = static_cast<std::size_t>(slot - namespace_lock.segment().sends);
  }
  LRESULT result = 0;
  WaitHandlingSentMessages(
      lock,
      [&] {
        ObjectNamespaceLock namespace_lock;
        SharedSend& slot = namespace_lock.segment().sends[index];
        if (slot.state == SendState::kDone) {
          result = static_cast<LRESULT>(slot.result);
          slot = SharedSend{};
          return true;
        }
        return !IsProcessAlive(window.process);
      },
      kSharedPollMs);
  return result;
}

}  // namespace win

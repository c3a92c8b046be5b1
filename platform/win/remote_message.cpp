// Messages to windows of other processes of the machine travel through the namespace's send
// slots: the sender fills a slot and waits for its answer; the owner's namespace watcher picks
// the slot up and runs the message on the window's own thread.
#include <thread>

#include "platform/win/message_internal.h"
#include "platform/win/sync_lock.h"
#include "platform/win/window.h"

namespace win {
namespace {

RemoteWindowCallHandler remote_call_handler = nullptr;

LRESULT CarryOutRemoteCall(HWND hwnd, WPARAM call, LPARAM argument) {
  if (call == kRemoteGetLong)
    return GetWindowLongPtr(hwnd, static_cast<int>(argument));
  return remote_call_handler ? remote_call_handler(hwnd, call, argument) : 0;
}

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
  LRESULT result = 0;
  std::unique_lock lock(SyncMutex());
  if (request.message == WM_REMOTE_WINDOW_CALL) {
    lock.unlock();
    result = CarryOutRemoteCall(reinterpret_cast<HWND>(request.hwnd),
                                static_cast<WPARAM>(request.wparam),
                                static_cast<LPARAM>(request.lparam));
    lock.lock();
  } else if (auto window = LocalWindow(reinterpret_cast<HWND>(request.hwnd))) {
    result = SendLocal(lock, window, request.message, request.wparam, request.lparam);
  }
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

void SetRemoteWindowCallHandler(RemoteWindowCallHandler handler) {
  remote_call_handler = handler;
}

std::optional<LRESULT> CallRemoteWindow(HWND hwnd, WPARAM call, LPARAM argument) {
  std::unique_lock lock(SyncMutex());
  if (LocalWindow(hwnd))
    return std::nullopt;
  auto remote = RemoteWindow(hwnd);
  if (!remote)
    return std::nullopt;
  return SendRemote(lock, *remote, WM_REMOTE_WINDOW_CALL, call, argument);
}

HWND SharedForegroundWindow() {
  std::lock_guard lock(SyncMutex());
  ObjectNamespaceLock namespace_lock;
  return reinterpret_cast<HWND>(namespace_lock.segment().foreground);
}

void SetSharedForegroundWindow(HWND hwnd) {
  std::lock_guard lock(SyncMutex());
  ObjectNamespaceLock namespace_lock;
  namespace_lock.segment().foreground = reinterpret_cast<std::uint64_t>(hwnd);
}

}  // namespace win

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/message.h"
#include "platform/win/message_internal.h"
#include "platform/win/sync_lock.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"

namespace win {
namespace {

constexpr UINT kMinimumTimerElapse = 10;

struct SentMessage {
  std::shared_ptr<WindowObject> window;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  bool done = false;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  std::chrono::milliseconds elapse{0};
  TIMERPROC proc = nullptr;
  SyncClock::time_point due;
};

struct MessageQueue {
  DWORD thread_id = 0;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  std::function<void()> arrival_hook;
};

std::map<DWORD, std::shared_ptr<MessageQueue>>& Queues() {
  static auto* queues = new std::map<DWORD, std::shared_ptr<MessageQueue>>;
  return *queues;
}

// A hook for a thread whose queue is not made yet (the GUI layer may set it first).
std::map<DWORD, std::function<void()>>& PendingHooks() {
  static auto* hooks = new std::map<DWORD, std::function<void()>>;
  return *hooks;
}

void EndQueue(const std::shared_ptr<MessageQueue>& queue) {
  std::lock_guard lock(SyncMutex());
  for (auto& sent : queue->sent)
    sent->done = true;
  queue->sent.clear();
  Queues().erase(queue->thread_id);
  DropThreadWindows(queue->thread_id);
  NotifySyncChange();
}

struct QueueHolder {
  ~QueueHolder() {
    if (queue)
      EndQueue(queue);
  }
  std::shared_ptr<MessageQueue> queue;
};

thread_local QueueHolder queue_holder;

MessageQueue& CurrentQueue() {
  if (!queue_holder.queue) {
    auto queue = std::make_shared<MessageQueue>();
    queue->thread_id = GetCurrentThreadId();
    if (auto hook = PendingHooks().find(queue->thread_id); hook != PendingHooks().end()) {
      queue->arrival_hook = std::move(hook->second);
      PendingHooks().erase(hook);
    }
    Queues()[queue->thread_id] = queue;
    queue_holder.queue = std::move(queue);
  }
  return *queue_holder.queue;
}

std::shared_ptr<MessageQueue> QueueOf(DWORD thread_id) {
  auto it = Queues().find(thread_id);
  return it == Queues().end() ? nullptr : it->second;
}

// Tells the queue's owner that something arrived: wakes waiting threads, and the GUI loop
// through its hook (called without the lock).
void Announce(std::unique_lock<std::mutex>& lock, const MessageQueue& queue) {
  NotifySyncChange();
  if (auto hook = queue.arrival_hook) {
    lock.unlock();
    hook();
    lock.lock();
  }
}

LRESULT CallProc(std::unique_lock<std::mutex>& lock,
                 const std::shared_ptr<WindowObject>& window,
                 UINT message,
                 WPARAM wparam,
                 LPARAM lparam) {
  WNDPROC proc = window->proc;
  HWND hwnd = window->hwnd;
  lock.unlock();
  LRESULT result = proc ? CallWindowProc(proc, hwnd, message, wparam, lparam) : 0;
  lock.lock();
  return result;
}

// Runs the messages other threads sent to the calling thread. True when it ran any.
bool HandleSentMessages(std::unique_lock<std::mutex>& lock, MessageQueue& queue) {
  bool handled = false;
  while (!queue.sent.empty()) {
    auto sent = queue.sent.front();
    queue.sent.pop_front();
    sent->result = CallProc(lock, sent->window, sent->message, sent->wparam, sent->lparam);
    sent->done = true;
    NotifySyncChange();
    handled = true;
  }
  return handled;
}

bool InRange(UINT message, UINT filter_min, UINT filter_max) {
  return (filter_min == 0 && filter_max == 0) || (message >= filter_min && message <= filter_max);
}

bool MatchesWindow(HWND hwnd, HWND filter) {
  if (!filter)
    return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
    return hwnd == nullptr;
  return hwnd == filter;
}

bool HasDueTimer(const MessageQueue& queue, DWORD* poll) {
  auto now = SyncClock::now();
  for (const auto& timer : queue.timers) {
    if (timer.due <= now)
      return true;
    if (poll) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now).count();
      *poll = std::min<DWORD>(*poll, static_cast<DWORD>(wait) + 1);
    }
  }
  return false;
}

DWORD QueueStatus(const MessageQueue& queue) {
  DWORD status = 0;
  if (!queue.sent.empty())
    status |= QS_SENDMESSAGE;
  if (!queue.posted.empty() || queue.quit)
    status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (HasDueTimer(queue, nullptr))
    status |= QS_TIMER;
  return status;
}

// Takes (or, without PM_REMOVE, copies) the next message that passes the filter.
bool NextMessage(std::unique_lock<std::mutex>& lock,
                 MessageQueue& queue,
                 MSG* msg,
                 HWND hwnd,
                 UINT filter_min,
                 UINT filter_max,
                 UINT remove) {
  HandleSentMessages(lock, queue);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (MatchesWindow(it->hwnd, hwnd) && InRange(it->message, filter_min, filter_max)) {
      *msg = *it;
      if (remove & PM_REMOVE)
        queue.posted.erase(it);
      return true;
    }
  }
  if (queue.quit && InRange(WM_QUIT, filter_min, filter_max)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, GetTickCount(), {}};
    if (remove & PM_REMOVE)
      queue.quit = false;
    return true;
  }
  auto now = SyncClock::now();
  for (auto& timer : queue.timers) {
    if (timer.due <= now && MatchesWindow(timer.hwnd, hwnd) &&
        InRange(WM_TIMER, filter_min, filter_max)) {
      *msg = MSG{timer.hwnd,     WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc),
                 GetTickCount(), {}};
      if (remove & PM_REMOVE)
        timer.due = now + timer.elapse;
      return true;
    }
  }
  return false;
}

}  // namespace

void EnsureMessageQueue() {
  std::lock_guard lock(SyncMutex());
  CurrentQueue();
}

bool PostToThread(std::unique_lock<std::mutex>& lock, DWORD thread_id, const MSG& msg) {
  auto queue = QueueOf(thread_id);
  if (!queue)
    return false;
  queue->posted.push_back(msg);
  Announce(lock, *queue);
  return true;
}

LRESULT SendLocal(std::unique_lock<std::mutex>& lock,
                  const std::shared_ptr<WindowObject>& window,
                  UINT message,
                  WPARAM wparam,
                  LPARAM lparam) {
  if (window->thread_id == GetCurrentThreadId())
    return CallProc(lock, window, message, wparam, lparam);
  auto queue = QueueOf(window->thread_id);
  if (!queue)
    return 0;
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wparam = wparam;
  sent->lparam = lparam;
  queue->sent.push_back(sent);
  Announce(lock, *queue);
  WaitHandlingSentMessages(
      lock, [&] { return sent->done; }, INFINITE);
  return sent->result;
}

void WaitHandlingSentMessages(std::unique_lock<std::mutex>& lock,
                              const std::function<bool()>& done,
                              DWORD poll) {
  MessageQueue& own = CurrentQueue();
  while (!done()) {
    if (!HandleSentMessages(lock, own))
      SleepLocked(lock, SyncClock::time_point::max(), poll);
  }
}

void DropWindowTimers(DWORD thread_id, HWND hwnd) {
  if (auto queue = QueueOf(thread_id)) {
    std::erase_if(queue->timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
  }
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::unique_lock lock(SyncMutex());
  MSG msg{hwnd, message, wparam, lparam, GetTickCount(), {}};
  if (!hwnd) {
    CurrentQueue().posted.push_back(msg);
    Announce(lock, CurrentQueue());
    return TRUE;
  }
  if (auto window = LocalWindow(hwnd)) {
    if (PostToThread(lock, window->thread_id, msg))
      return TRUE;
  } else if (auto remote = RemoteWindow(hwnd)) {
    if (PostRemote(*remote, message, wparam, lparam))
      return TRUE;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::unique_lock lock(SyncMutex());
  if (auto window = LocalWindow(hwnd))
    return SendLocal(lock, window, message, wparam, lparam);
  if (auto remote = RemoteWindow(hwnd))
    return SendRemote(lock, *remote, message, wparam, lparam);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  std::unique_lock lock(SyncMutex());
  if (!PostToThread(lock, thread_id, MSG{nullptr, message, wparam, lparam, GetTickCount(), {}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  std::unique_lock lock(SyncMutex());
  MessageQueue& queue = CurrentQueue();
  queue.quit = true;
  queue.quit_code = exit_code;
  Announce(lock, queue);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  std::unique_lock lock(SyncMutex());
  MessageQueue& queue = CurrentQueue();
  while (!NextMessage(lock, queue, msg, hwnd, filter_min, filter_max, PM_REMOVE)) {
    DWORD poll = INFINITE;
    if (queue.sent.empty() && !HasDueTimer(queue, &poll))
      SleepLocked(lock, SyncClock::time_point::max(), poll);
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  std::unique_lock lock(SyncMutex());
  return NextMessage(lock, CurrentQueue(), msg, hwnd, filter_min, filter_max, remove) ? TRUE
                                                                                      : FALSE;
}

BOOL TranslateMessage(const MSG*) {
  return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd)
    return 0;
  std::shared_ptr<WindowObject> window;
  {
    std::lock_guard lock(SyncMutex());
    window = LocalWindow(msg->hwnd);
  }
  if (!window || window->thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallWindowProc(window->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  std::unique_lock lock(SyncMutex());
  MessageQueue& queue = CurrentQueue();
  WaitLocked(lock, {}, false, INFINITE, [&](DWORD* poll) {
    return !queue.sent.empty() || !queue.posted.empty() || queue.quit || HasDueTimer(queue, poll);
  });
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count,
                                const HANDLE* handles,
                                BOOL wait_all,
                                DWORD milliseconds,
                                DWORD wake_mask) {
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  if (!LookupWaitables(count, handles, &objects))
    return WAIT_FAILED;
  std::unique_lock lock(SyncMutex());
  MessageQueue& queue = CurrentQueue();
  return WaitLocked(lock, objects, wait_all, milliseconds, [&](DWORD* poll) {
    HasDueTimer(queue, poll);
    return (QueueStatus(queue) & wake_mask) != 0;
  });
}

DWORD GetQueueStatus(UINT flags) {
  std::lock_guard lock(SyncMutex());
  DWORD status = QueueStatus(CurrentQueue()) & flags;
  return status | (status << 16);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  static UINT_PTR next_thread_timer = 0x7FFF;
  std::unique_lock lock(SyncMutex());
  std::shared_ptr<MessageQueue> queue;
  if (hwnd) {
    auto window = LocalWindow(hwnd);
    queue = window ? QueueOf(window->thread_id) : nullptr;
    if (!queue) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  } else {
    CurrentQueue();
    queue = queue_holder.queue;
  }
  Timer timer;
  timer.hwnd = hwnd;
  timer.elapse = std::chrono::milliseconds(std::max(elapse, kMinimumTimerElapse));
  timer.proc = proc;
  timer.due = SyncClock::now() + timer.elapse;
  auto existing = std::find_if(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) {
    return t.hwnd == hwnd && t.id == id && (hwnd || id != 0);
  });
  timer.id = hwnd || existing != queue->timers.end() ? id : ++next_thread_timer;
  if (existing != queue->timers.end())
    *existing = timer;
  else
    queue->timers.push_back(timer);
  UINT_PTR made = timer.id != 0 ? timer.id : 1;
  // A loop that drains the queue through its hook learns of the new due time too.
  Announce(lock, *queue);
  return made;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(SyncMutex());
  std::shared_ptr<MessageQueue> queue;
  if (hwnd) {
    auto window = LocalWindow(hwnd);
    queue = window ? QueueOf(window->thread_id) : nullptr;
  } else {
    CurrentQueue();
    queue = queue_holder.queue;
  }
  if (queue && std::erase_if(queue->timers, [&](const Timer& timer) {
                 return timer.hwnd == hwnd && timer.id == id;
               }) > 0)
    return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void SetMessageArrivalHook(DWORD thread_id, std::function<void()> hook) {
  std::lock_guard lock(SyncMutex());
  if (auto queue = QueueOf(thread_id))
    queue->arrival_hook = std::move(hook);
  else if (hook)
    PendingHooks()[thread_id] = std::move(hook);
  else
    PendingHooks().erase(thread_id);
}

DWORD NextTimerDelay() {
  std::lock_guard lock(SyncMutex());
  DWORD delay = INFINITE;
  if (HasDueTimer(CurrentQueue(), &delay))
    return 0;
  return delay;
}

}  // namespace win

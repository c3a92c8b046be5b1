#include "platform/win/waitable.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <optional>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/object_namespace.h"
#include "platform/win/process_table.h"
#include "platform/win/sync_lock.h"
#include "platform/win/thread_object.h"

namespace win {
namespace {

// Longest sleep when no object needs polling: a safety net, every change is notified.
constexpr DWORD kIdlePollMs = 1000;

std::optional<DWORD> CheckObjects(std::span<const std::shared_ptr<Waitable>> objects,
                                  bool wait_all,
                                  DWORD thread_id) {
  if (wait_all) {
    for (const auto& object : objects) {
      if (!object->IsSignaled(thread_id))
        return std::nullopt;
    }
    std::optional<DWORD> abandoned;
    for (DWORD i = 0; i < objects.size(); ++i) {
      if (objects[i]->Acquire(thread_id) && !abandoned)
        abandoned = WAIT_ABANDONED_0 + i;
    }
    return abandoned.value_or(WAIT_OBJECT_0);
  }
  for (DWORD i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignaled(thread_id))
      return (objects[i]->Acquire(thread_id) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
  }
  return std::nullopt;
}

// A thread in WaitLocked: what it waits for, and the condition it sleeps on, so that a change of
// one object wakes only the threads that wait for it.
struct Waiter {
  std::span<const std::shared_ptr<Waitable>> objects;
  // Whether a change in another process may end the wait: it waits for an object shared between
  // processes or one that polls, or for input too.
  bool outside = false;
  std::condition_variable wake;
};

// The waiting threads, under their own lock: notifications come with and without the sync lock
// held. Taken last: nothing is locked while it is held.
std::mutex& WaiterMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::list<Waiter*>& Waiters() {
  static auto* waiters = new std::list<Waiter*>;
  return *waiters;
}

// Enters a waiter in the list for as long as it lives. It is entered before its objects are
// first looked at, under the sync lock, so a change made under that lock after the look finds it.
class WaiterEntry {
 public:
  explicit WaiterEntry(Waiter* waiter) {
    std::lock_guard lock(WaiterMutex());
    entry_ = Waiters().insert(Waiters().end(), waiter);
  }
  ~WaiterEntry() {
    std::lock_guard lock(WaiterMutex());
    Waiters().erase(entry_);
  }
  WaiterEntry(const WaiterEntry&) = delete;
  WaiterEntry& operator=(const WaiterEntry&) = delete;

 private:
  std::list<Waiter*>::iterator entry_;
};

std::atomic<unsigned long> missed_wakeups{0};

}  // namespace

unsigned long MissedWakeups() {
  return missed_wakeups.load();
}

std::mutex& SyncMutex() {
  // Used by thread-exit hooks after statics are gone. A fork waits until no thread holds it or
  // the waiters' lock (taken in that order), so that the child does not start with them locked by
  // a thread it does not have; the child has none of the parent's waiting threads.
  static auto* mutex = [] {
    auto* made = new std::mutex;
    pthread_atfork(
        [] {
          SyncMutex().lock();
          WaiterMutex().lock();
        },
        [] {
          WaiterMutex().unlock();
          SyncMutex().unlock();
        },
        [] {
          Waiters().clear();
          WaiterMutex().unlock();
          SyncMutex().unlock();
        });
    return made;
  }();
  return *mutex;
}

std::condition_variable& SyncCondition() {
  static auto* condition = new std::condition_variable;
  return *condition;
}

void NotifySyncChange() {
  SyncCondition().notify_all();
  std::lock_guard lock(WaiterMutex());
  for (Waiter* waiter : Waiters())
    waiter->wake.notify_one();
}

void NotifySharedChange() {
  SyncCondition().notify_all();
  std::lock_guard lock(WaiterMutex());
  for (Waiter* waiter : Waiters()) {
    if (waiter->outside)
      waiter->wake.notify_one();
  }
}

void NotifyObjectChange(const Waitable* object) {
  std::lock_guard lock(WaiterMutex());
  for (Waiter* waiter : Waiters()) {
    if (std::any_of(waiter->objects.begin(), waiter->objects.end(),
                    [&](const auto& waited) { return waited.get() == object; }))
      waiter->wake.notify_one();
  }
}

SyncClock::time_point WaitDeadline(DWORD milliseconds) {
  if (milliseconds == INFINITE)
    return SyncClock::time_point::max();
  return SyncClock::now() + std::chrono::milliseconds(milliseconds);
}

void SleepLocked(std::unique_lock<std::mutex>& lock, SyncClock::time_point deadline, DWORD poll) {
  auto until = SyncClock::now() + std::chrono::milliseconds(std::min(poll, kIdlePollMs));
  SyncCondition().wait_until(lock, std::min(until, deadline));
}

DWORD WaitLocked(std::unique_lock<std::mutex>& lock,
                 std::span<const std::shared_ptr<Waitable>> objects,
                 bool wait_all,
                 DWORD milliseconds,
                 const InputCheck& input_ready) {
  const DWORD thread_id = GetCurrentThreadId();
  const auto deadline = WaitDeadline(milliseconds);
  MachineNamespace* shared = nullptr;
  DWORD poll = INFINITE;
  for (const auto& object : objects) {
    if (!shared)
      shared = object->SharedNamespace();
    poll = std::min(poll, object->PollInterval());
  }
  Waiter waiter;
  waiter.objects = objects;
  waiter.outside = shared || poll != INFINITE || input_ready;
  WaiterEntry entry(&waiter);
  bool polled = false;  // the last sleep ended by itself, not by a notification
  for (;;) {
    std::optional<DWORD> result;
    if (shared) {
      ObjectNamespaceLock namespace_lock(shared);
      result = CheckObjects(objects, wait_all, thread_id);
    } else {
      result = CheckObjects(objects, wait_all, thread_id);
    }
    // Objects of this process that became signalled with nobody told: a missed wakeup.
    if (result && polled && !shared && poll == INFINITE)
      ++missed_wakeups;
    if (result)
      return *result;
    DWORD sleep = poll;
    if (input_ready && input_ready(&sleep))
      return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
    if (milliseconds == 0 || SyncClock::now() >= deadline)
      return WAIT_TIMEOUT;
    const auto until = std::min(
        SyncClock::now() + std::chrono::milliseconds(std::min(sleep, kIdlePollMs)), deadline);
    polled = waiter.wake.wait_until(lock, until) == std::cv_status::timeout && until < deadline;
  }
}

std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle)
    return CurrentThreadObject();
  if (handle == INVALID_HANDLE_VALUE)
    return CurrentProcessWaitable();
  return LookupHandleAs<Waitable>(handle);
}

bool LookupWaitables(DWORD count,
                     const HANDLE* handles,
                     std::vector<std::shared_ptr<Waitable>>* objects) {
  for (DWORD i = 0; i < count; ++i) {
    // Windows refuses a list that names one handle twice.
    if (std::find(handles, handles + i, handles[i]) != handles + i) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    auto object = LookupWaitable(handles[i]);
    if (!object)
      return false;
    objects->push_back(std::move(object));
  }
  return true;
}

DWORD WaitForMultipleObjects(DWORD count,
                             const HANDLE* handles,
                             BOOL wait_all,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  if (!LookupWaitables(count, handles, &objects))
    return WAIT_FAILED;
  std::unique_lock lock(SyncMutex());
  return WaitLocked(lock, objects, wait_all, milliseconds, nullptr);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

}  // namespace win

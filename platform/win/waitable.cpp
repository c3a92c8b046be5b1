#include "platform/win/waitable.h"

#include <pthread.h>

#include <algorithm>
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

}  // namespace

std::mutex& SyncMutex() {
  // Used by thread-exit hooks after statics are gone. A fork waits until no thread holds it, so
  // that the child does not start with it locked by a thread it does not have.
  static auto* mutex = [] {
    auto* made = new std::mutex;
    pthread_atfork([] { SyncMutex().lock(); }, [] { SyncMutex().unlock(); },
                   [] { SyncMutex().unlock(); });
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
  for (;;) {
    std::optional<DWORD> result;
    if (shared) {
      ObjectNamespaceLock namespace_lock(shared);
      result = CheckObjects(objects, wait_all, thread_id);
    } else {
      result = CheckObjects(objects, wait_all, thread_id);
    }
    if (result)
      return *result;
    DWORD sleep = poll;
    if (input_ready && input_ready(&sleep))
      return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
    if (milliseconds == 0 || SyncClock::now() >= deadline)
      return WAIT_TIMEOUT;
    SleepLocked(lock, deadline, sleep);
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

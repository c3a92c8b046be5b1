#include "platform/win/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win/error.h"
#include "platform/win/message_internal.h"
#include "platform/win/sync_lock.h"
#include "platform/win/thread_object.h"

namespace win {

namespace {

DWORD HostThreadId() {
  return static_cast<DWORD>(syscall(SYS_gettid));
}

// Signals that the thread of `object` has ended (with the sync lock held).
void MarkEnded(ThreadObject& object) {
  object.ended = true;
  object.exit_code = object.requested_exit_code;
  NotifySyncChange();
}

// Joins the threads CreateThread made as they end, and only then signals their objects: the
// libraries' per-thread cleanup (Qt's thread storage among it) runs after a thread's own
// thread_local destructors, so a thread is not over before it can be joined. A waiter that lets
// the process end once the handle is signalled then no longer races the thread's last steps with
// the static destructors. Lives to the end of the process, as threads may end during its exit.
class ThreadReaper {
 public:
  static ThreadReaper& Get() {
    static auto* reaper = [] {
      auto* made = new ThreadReaper;
      pthread_atfork([] { Get().mutex_.lock(); }, [] { Get().mutex_.unlock(); },
                     [] { Get().ForgetParentThreads(); });
      return made;
    }();
    return *reaper;
  }

  // Starts a thread that ends through Ended.
  template <class Body>
  void Start(const ThreadObject* object, Body body) {
    // Held while the thread starts, so that the thread cannot end before it is kept.
    std::lock_guard lock(mutex_);
    running_.emplace(object, std::thread(std::move(body)));
  }

  // The last step of a thread Start made, on that thread.
  void Ended(std::shared_ptr<ThreadObject> object) {
    std::unique_lock lock(mutex_);
    auto kept = running_.extract(object.get());
    if (!kept) {
      // Started before a fork by a thread of the parent.
      lock.unlock();
      std::lock_guard sync(SyncMutex());
      MarkEnded(*object);
      return;
    }
    ending_.push_back({std::move(object), std::move(kept.mapped())});
    if (!joiner_started_) {
      std::thread([this] { JoinEndingThreads(); }).detach();
      joiner_started_ = true;
    }
    ending_changed_.notify_one();
  }

 private:
  struct Ending {
    std::shared_ptr<ThreadObject> object;
    std::thread thread;
  };

  // In the child of a fork, which has only the forking thread: the lock is free again, the
  // parent's threads are not there to be joined (their objects are left as they are, never
  // destroyed), and a joiner of the child's own starts when one is needed.
  void ForgetParentThreads() {
    new std::map<const ThreadObject*, std::thread>(std::move(running_));
    new std::deque<Ending>(std::move(ending_));
    running_.clear();
    ending_.clear();
    joiner_started_ = false;
    mutex_.unlock();
  }

  [[noreturn]] void JoinEndingThreads() {
    for (;;) {
      Ending next;
      {
        std::unique_lock lock(mutex_);
        ending_changed_.wait(lock, [this] { return !ending_.empty(); });
        next = std::move(ending_.front());
        ending_.pop_front();
      }
      next.thread.join();
      std::lock_guard lock(SyncMutex());
      MarkEnded(*next.object);
    }
  }

  std::mutex mutex_;
  std::condition_variable ending_changed_;
  std::map<const ThreadObject*, std::thread> running_;
  std::deque<Ending> ending_;
  bool joiner_started_ = false;
};

// Holds the calling thread's object and ends it when the thread goes away; a thread CreateThread
// made is ended by the reaper once it has been joined.
struct CurrentThread {
  ~CurrentThread() {
    if (!object)
      return;
    if (reaped) {
      ThreadReaper::Get().Ended(std::move(object));
      return;
    }
    std::lock_guard lock(SyncMutex());
    MarkEnded(*object);
  }
  std::shared_ptr<ThreadObject> object;
  bool reaped = false;
};

thread_local CurrentThread current_thread;

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle)
    return CurrentThreadObject();
  return LookupHandleAs<ThreadObject>(handle);
}

bool IsValidPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
         priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace

std::shared_ptr<ThreadObject> CurrentThreadObject() {
  if (!current_thread.object) {
    auto object = std::make_shared<ThreadObject>();
    object->id = HostThreadId();
    current_thread.object = std::move(object);
  }
  return current_thread.object;
}

HANDLE CreateThread(SECURITY_ATTRIBUTES*,
                    SIZE_T,
                    LPTHREAD_START_ROUTINE start,
                    void* parameter,
                    DWORD flags,
                    DWORD* thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  object->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
  try {
    ThreadReaper::Get().Start(object.get(), [object, start, parameter] {
      EnsureMessageQueue();
      {
        std::unique_lock lock(SyncMutex());
        object->id = HostThreadId();
        current_thread.object = object;
        current_thread.reaped = true;
        NotifySyncChange();
        SyncCondition().wait(lock, [&] { return object->suspend_count == 0; });
      }
      object->requested_exit_code = start(parameter);
    });
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock lock(SyncMutex());
    SyncCondition().wait(lock, [&] { return object->id != 0; });
  }
  if (thread_id)
    *thread_id = object->id;
  return InsertHandle(object);
}

DWORD ResumeThread(HANDLE thread) {
  auto object = LookupThread(thread);
  if (!object)
    return static_cast<DWORD>(-1);
  std::lock_guard lock(SyncMutex());
  DWORD previous = object->suspend_count;
  if (previous > 0 && --object->suspend_count == 0)
    NotifySyncChange();
  return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto object = LookupThread(thread);
  if (!object)
    return FALSE;
  if (!IsValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(SyncMutex());
  object->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto object = LookupThread(thread);
  if (!object)
    return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard lock(SyncMutex());
  return object->priority;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
  auto object = LookupThread(thread);
  if (!object)
    return FALSE;
  if (!exit_code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(SyncMutex());
  *exit_code = object->exit_code;
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  auto object = LookupThread(thread);
  return object ? object->id : 0;
}

void ExitThread(DWORD exit_code) {
  CurrentThreadObject()->requested_exit_code = exit_code;
  pthread_exit(nullptr);
}

HANDLE GetCurrentThread() {
  return kCurrentThreadPseudoHandle;
}

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = HostThreadId();
  return id;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  auto ms =
      static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
  return static_cast<DWORD>(ms);
}

}  // namespace win

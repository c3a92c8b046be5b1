#include "platform/win/sync.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/win/error.h"
#include "platform/win/named_objects.h"
#include "platform/win/sync_lock.h"
#include "platform/win/sync_objects.h"
#include "platform/win/thread_object.h"

namespace win {
namespace {

class LocalEvent : public EventObject {
 public:
  LocalEvent(bool manual_reset, bool signaled) : manual_reset_(manual_reset), signaled_(signaled) {}

  bool IsSignaled(DWORD) override { return signaled_; }
  bool Acquire(DWORD) override {
    if (!manual_reset_)
      signaled_ = false;
    return false;
  }
  DWORD Set() override {
    signaled_ = true;
    NotifyObjectChange(this);
    return ERROR_SUCCESS;
  }
  DWORD Reset() override {
    signaled_ = false;
    return ERROR_SUCCESS;
  }

 private:
  bool manual_reset_;
  bool signaled_;
};

class LocalMutex : public MutexObject {
 public:
  bool IsSignaled(DWORD thread_id) override {
    return !owner_ || owner_id_ == thread_id || owner_->ended;
  }
  bool Acquire(DWORD thread_id) override {
    if (owner_ && owner_id_ == thread_id) {
      ++recursion_;
      return false;
    }
    bool abandoned = owner_ != nullptr;  // only reached when the owner has ended
    owner_ = CurrentThreadObject();
    owner_id_ = thread_id;
    recursion_ = 1;
    return abandoned;
  }
  DWORD Release(DWORD thread_id) override {
    if (!owner_ || owner_id_ != thread_id)
      return ERROR_NOT_OWNER;
    if (--recursion_ == 0) {
      owner_.reset();
      owner_id_ = 0;
      NotifyObjectChange(this);
    }
    return ERROR_SUCCESS;
  }

 private:
  std::shared_ptr<ThreadObject> owner_;
  DWORD owner_id_ = 0;
  DWORD recursion_ = 0;
};

class LocalSemaphore : public SemaphoreObject {
 public:
  LocalSemaphore(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}

  bool IsSignaled(DWORD) override { return count_ > 0; }
  bool Acquire(DWORD) override {
    --count_;
    return false;
  }
  DWORD Release(LONG count, LONG* previous) override {
    if (count <= 0)
      return ERROR_INVALID_PARAMETER;
    if (count > maximum_ - count_)
      return ERROR_TOO_MANY_POSTS;
    if (previous)
      *previous = count_;
    count_ += count;
    NotifyObjectChange(this);
    return ERROR_SUCCESS;
  }

 private:
  LONG count_;
  LONG maximum_;
};

bool HasName(const char* name) {
  return name && *name;
}

// A handle for a newly made or opened object; ERROR_ALREADY_EXISTS (or 0) tells the caller
// whether the name existed, as Windows does on success.
template <class T>
HANDLE Publish(std::shared_ptr<T> object, bool existed) {
  if (!object)
    return nullptr;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return InsertHandle(std::move(object));
}

BOOL Result(DWORD error) {
  if (error == ERROR_SUCCESS)
    return TRUE;
  SetLastError(error);
  return FALSE;
}

template <class T, class Change>
BOOL ChangeObject(HANDLE handle, Change change) {
  auto object = LookupHandleAs<T>(handle);
  if (!object)
    return FALSE;
  DWORD error;
  {
    std::lock_guard lock(SyncMutex());
    error = change(*object);
  }
  return Result(error);
}

// Makes or opens the named object of one kind through `make` (called under the sync lock with the
// namespace key and where to say whether the name existed).
template <class Make>
HANDLE CreateByName(const char* name, Make make) {
  auto key = NamespaceName(name);
  if (!key)
    return nullptr;
  bool existed = false;
  decltype(make(*key, &existed)) object;
  {
    std::lock_guard lock(SyncMutex());
    object = make(*key, &existed);
  }
  return Publish(std::move(object), existed);
}

// Opens the existing named object of one kind through `open` (called under the sync lock).
template <class Open>
HANDLE OpenByName(const char* name, Open open) {
  if (!HasName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto key = NamespaceName(name);
  if (!key)
    return nullptr;
  decltype(open(*key)) object;
  {
    std::lock_guard lock(SyncMutex());
    object = open(*key);
  }
  return Publish(std::move(object), false);
}

}  // namespace

HANDLE CreateEvent(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL initial_state, const char* name) {
  if (!HasName(name))
    return Publish(std::make_shared<LocalEvent>(manual_reset, initial_state), false);
  return CreateByName(name, [&](const auto& key, bool* existed) {
    return CreateNamedEvent(key, manual_reset, initial_state, existed);
  });
}

HANDLE OpenEvent(DWORD, BOOL, const char* name) {
  return OpenByName(name, [](const auto& key) { return OpenNamedEvent(key); });
}

BOOL SetEvent(HANDLE event) {
  return ChangeObject<EventObject>(event, [](EventObject& object) { return object.Set(); });
}

BOOL ResetEvent(HANDLE event) {
  return ChangeObject<EventObject>(event, [](EventObject& object) { return object.Reset(); });
}

HANDLE CreateMutex(SECURITY_ATTRIBUTES*, BOOL initial_owner, const char* name) {
  if (!HasName(name)) {
    auto mutex = std::make_shared<LocalMutex>();
    if (initial_owner) {
      std::lock_guard lock(SyncMutex());
      mutex->Acquire(GetCurrentThreadId());
    }
    return Publish(std::move(mutex), false);
  }
  return CreateByName(name, [&](const auto& key, bool* existed) {
    return CreateNamedMutex(key, initial_owner, existed);
  });
}

HANDLE OpenMutex(DWORD, BOOL, const char* name) {
  return OpenByName(name, [](const auto& key) { return OpenNamedMutex(key); });
}

BOOL ReleaseMutex(HANDLE mutex) {
  DWORD thread_id = GetCurrentThreadId();
  return ChangeObject<MutexObject>(
      mutex, [thread_id](MutexObject& object) { return object.Release(thread_id); });
}

HANDLE CreateSemaphore(SECURITY_ATTRIBUTES*,
                       LONG initial_count,
                       LONG maximum_count,
                       const char* name) {
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!HasName(name))
    return Publish(std::make_shared<LocalSemaphore>(initial_count, maximum_count), false);
  return CreateByName(name, [&](const auto& key, bool* existed) {
    return CreateNamedSemaphore(key, initial_count, maximum_count, existed);
  });
}

HANDLE OpenSemaphore(DWORD, BOOL, const char* name) {
  return OpenByName(name, [](const auto& key) { return OpenNamedSemaphore(key); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count) {
  return ChangeObject<SemaphoreObject>(semaphore, [&](SemaphoreObject& object) {
    return object.Release(release_count, previous_count);
  });
}

}  // namespace win

#include "platform/win/named_objects.h"

#include <cstring>
#include <string_view>

#include "platform/win/error.h"
#include "platform/win/object_namespace.h"
#include "platform/win/sync_lock.h"
#include "platform/win/sync_objects.h"
#include "platform/win/thread.h"

namespace win {
namespace {

enum class OpenMode { kCreate, kOpen };

// One handle's hold on an object of the namespace: the process counts as a holder while any of
// its handles is open, and the object goes away when no process holds it.
class NamedSlot {
 public:
  NamedSlot(MachineNamespace* ns, SharedSegment* segment, std::size_t index, std::uint64_t serial)
      : ns_(ns), segment_(segment), index_(index), serial_(serial) {}

  MachineNamespace* ns() const { return ns_; }

  // The object, or null when it has gone (cannot happen while this handle holds it).
  SharedObject* Get() const {
    SharedObject& object = segment_->objects[index_];
    return object.serial == serial_ ? &object : nullptr;
  }

  void Drop();

 private:
  MachineNamespace* ns_;
  SharedSegment* segment_;
  std::size_t index_;
  std::uint64_t serial_;
};

void NamedSlot::Drop() {
  std::lock_guard sync(SyncMutex());
  ObjectNamespaceLock lock(ns_);
  SharedObject* object = Get();
  if (!object)
    return;
  bool held = false;
  for (auto& holder : object->holders) {
    if (holder.process == CurrentProcessKey() && holder.handles > 0 && --holder.handles == 0)
      holder = SharedHolder{};
    held = held || holder.handles > 0;
  }
  if (!held)
    *object = SharedObject{};
  PublishNamespaceChange(lock.segment());
}

bool AddHolder(SharedObject& object) {
  SharedHolder* free = nullptr;
  for (auto& holder : object.holders) {
    if (holder.handles > 0 && holder.process == CurrentProcessKey()) {
      ++holder.handles;
      return true;
    }
    if (holder.handles == 0 && !free)
      free = &holder;
  }
  if (!free)
    return false;
  free->process = CurrentProcessKey();
  free->handles = 1;
  return true;
}

bool OwnerAbandoned(const SharedObject& object) {
  if (object.owner.pid == 0)
    return false;
  if (object.owner == CurrentProcessKey())
    return !IsOwnThreadAlive(object.owner_thread);
  return !IsProcessAlive(object.owner);
}

class NamedEvent : public EventObject {
 public:
  explicit NamedEvent(NamedSlot slot) : slot_(slot) {}
  ~NamedEvent() override;

  bool IsSignaled(DWORD) override { return slot_.Get() && slot_.Get()->signaled; }
  bool Acquire(DWORD) override {
    SharedObject* object = slot_.Get();
    if (object && !object->manual_reset)
      object->signaled = 0;
    return false;
  }
  DWORD PollInterval() const override { return kSharedPollMs; }
  MachineNamespace* SharedNamespace() const override { return slot_.ns(); }
  DWORD Set() override { return Change(1); }
  DWORD Reset() override { return Change(0); }

 private:
  DWORD Change(std::uint32_t signaled) {
    ObjectNamespaceLock lock(slot_.ns());
    if (SharedObject* object = slot_.Get())
      object->signaled = signaled;
    PublishNamespaceChange(lock.segment());
    return ERROR_SUCCESS;
  }

  NamedSlot slot_;
};

class NamedMutex : public MutexObject {
 public:
  explicit NamedMutex(NamedSlot slot) : slot_(slot) {}
  ~NamedMutex() override;

  bool IsSignaled(DWORD thread_id) override {
    SharedObject* object = slot_.Get();
    if (!object)
      return false;
    return object->owner.pid == 0 || IsOwner(*object, thread_id) || OwnerAbandoned(*object);
  }
  bool Acquire(DWORD thread_id) override {
    SharedObject* object = slot_.Get();
    if (!object)
      return false;
    if (IsOwner(*object, thread_id)) {
      ++object->recursion;
      return false;
    }
    bool abandoned = OwnerAbandoned(*object);
    object->owner = CurrentProcessKey();
    object->owner_thread = thread_id;
    object->recursion = 1;
    return abandoned;
  }
  DWORD PollInterval() const override { return kSharedPollMs; }
  MachineNamespace* SharedNamespace() const override { return slot_.ns(); }
  DWORD Release(DWORD thread_id) override {
    ObjectNamespaceLock lock(slot_.ns());
    SharedObject* object = slot_.Get();
    if (!object || !IsOwner(*object, thread_id))
      return ERROR_NOT_OWNER;
    if (--object->recursion == 0) {
      object->owner = ProcessKey{};
      object->owner_thread = 0;
    }
    PublishNamespaceChange(lock.segment());
    return ERROR_SUCCESS;
  }

 private:
  static bool IsOwner(const SharedObject& object, DWORD thread_id) {
    return object.owner == CurrentProcessKey() && object.owner_thread == thread_id;
  }

  NamedSlot slot_;
};

class NamedSemaphore : public SemaphoreObject {
 public:
  explicit NamedSemaphore(NamedSlot slot) : slot_(slot) {}
  ~NamedSemaphore() override;

  bool IsSignaled(DWORD) override { return slot_.Get() && slot_.Get()->count > 0; }
  bool Acquire(DWORD) override {
    if (SharedObject* object = slot_.Get())
      --object->count;
    return false;
  }
  DWORD PollInterval() const override { return kSharedPollMs; }
  MachineNamespace* SharedNamespace() const override { return slot_.ns(); }
  DWORD Release(LONG count, LONG* previous) override {
    ObjectNamespaceLock lock(slot_.ns());
    SharedObject* object = slot_.Get();
    if (!object)
      return ERROR_INVALID_HANDLE;
    if (count <= 0 || count > object->maximum - object->count)
      return count <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS;
    if (previous)
      *previous = object->count;
    object->count += count;
    PublishNamespaceChange(lock.segment());
    return ERROR_SUCCESS;
  }

 private:
  NamedSlot slot_;
};

NamedEvent::~NamedEvent() {
  slot_.Drop();
}
NamedMutex::~NamedMutex() {
  slot_.Drop();
}
NamedSemaphore::~NamedSemaphore() {
  slot_.Drop();
}

// Finds or makes the object `name` of `kind`, and holds it for this process. `initialize` fills
// a new object. Nothing (with the last error set) on a kind clash, a missing name (kOpen) or a
// full namespace.
template <class Initialize>
std::optional<NamedSlot> HoldNamed(NamedKind kind,
                                   const std::string& name,
                                   OpenMode mode,
                                   bool* existed,
                                   Initialize initialize) {
  MachineNamespace* ns = CurrentMachineNamespace();
  ObjectNamespaceLock lock(ns);
  SharedSegment& segment = lock.segment();
  SharedObject* found = nullptr;
  SharedObject* free = nullptr;
  for (auto& object : segment.objects) {
    PruneObject(object);
    if (object.kind == NamedKind::kFree) {
      if (!free)
        free = &object;
    } else if (!found && name == object.name) {
      found = &object;
    }
  }
  if (found && found->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  if (!found && mode == OpenMode::kOpen) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  if (existed)
    *existed = found != nullptr;
  if (!found) {
    if (!free) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return std::nullopt;
    }
    found = free;
    *found = SharedObject{};
    found->kind = kind;
    found->serial = segment.next_serial++;
    CopyText(found->name, kNameCapacity, name);
    initialize(*found);
  }
  if (!AddHolder(*found)) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return std::nullopt;
  }
  PublishNamespaceChange(segment);
  return NamedSlot(ns, &segment, static_cast<std::size_t>(found - segment.objects), found->serial);
}

}  // namespace

std::optional<std::string> NamespaceName(const char* name) {
  std::string_view text(name);
  for (std::string_view prefix : {"Global\\", "Local\\"}) {
    if (text.substr(0, prefix.size()) == prefix) {
      text.remove_prefix(prefix.size());
      break;
    }
  }
  if (text.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  return std::string(text);
}

std::shared_ptr<EventObject> CreateNamedEvent(const std::string& name,
                                              bool manual_reset,
                                              bool initial_state,
                                              bool* existed) {
  auto slot =
      HoldNamed(NamedKind::kEvent, name, OpenMode::kCreate, existed, [&](SharedObject& object) {
        object.manual_reset = manual_reset;
        object.signaled = initial_state;
      });
  return slot ? std::make_shared<NamedEvent>(*slot) : nullptr;
}

std::shared_ptr<MutexObject> CreateNamedMutex(const std::string& name,
                                              bool initial_owner,
                                              bool* existed) {
  auto slot =
      HoldNamed(NamedKind::kMutex, name, OpenMode::kCreate, existed, [&](SharedObject& object) {
        if (initial_owner) {
          object.owner = CurrentProcessKey();
          object.owner_thread = GetCurrentThreadId();
          object.recursion = 1;
        }
      });
  return slot ? std::make_shared<NamedMutex>(*slot) : nullptr;
}

std::shared_ptr<SemaphoreObject> CreateNamedSemaphore(const std::string& name,
                                                      LONG initial_count,
                                                      LONG maximum_count,
                                                      bool* existed) {
  auto slot =
      HoldNamed(NamedKind::kSemaphore, name, OpenMode::kCreate, existed, [&](SharedObject& object) {
        object.count = initial_count;
        object.maximum = maximum_count;
      });
  return slot ? std::make_shared<NamedSemaphore>(*slot) : nullptr;
}

std::shared_ptr<EventObject> OpenNamedEvent(const std::string& name) {
  auto slot = HoldNamed(NamedKind::kEvent, name, OpenMode::kOpen, nullptr, [](SharedObject&) {});
  return slot ? std::make_shared<NamedEvent>(*slot) : nullptr;
}

std::shared_ptr<MutexObject> OpenNamedMutex(const std::string& name) {
  auto slot = HoldNamed(NamedKind::kMutex, name, OpenMode::kOpen, nullptr, [](SharedObject&) {});
  return slot ? std::make_shared<NamedMutex>(*slot) : nullptr;
}

std::shared_ptr<SemaphoreObject> OpenNamedSemaphore(const std::string& name) {
  auto slot =
      HoldNamed(NamedKind::kSemaphore, name, OpenMode::kOpen, nullptr, [](SharedObject&) {});
  return slot ? std::make_shared<NamedSemaphore>(*slot) : nullptr;
}

}  // namespace win

// Counted objects: the last holder to let go deletes the object. Objects start shareable; a
// shareable pointer copied to a non-shareable object takes a private copy instead of sharing it.
#ifndef SHARED_MEMORY_REFERENCE_COUNTER_H_
#define SHARED_MEMORY_REFERENCE_COUNTER_H_

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "shared/memory/exclusive_access.h"

template <class LockPolicy>
class ReferenceCounter {
 public:
  // The count is atomic whatever the lock policy: counted objects are routinely handed between
  // threads, and a lost update would free an object still in use.
  void AddReference() const { count_.fetch_add(1, std::memory_order_relaxed); }

  // Deletes the object when the last reference goes; the caller must not touch it afterwards.
  // A count that falls below zero never deletes.
  void RemoveReference() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete this;
  }

  bool IsShareable() const {
    AutoExclusiveAccess guard(lock_);
    return shareable_;
  }
  void SetShareable(bool shareable) {
    AutoExclusiveAccess guard(lock_);
    shareable_ = shareable;
  }

  int32_t GetReferenceCount() const { return count_.load(std::memory_order_acquire); }
  ExclusiveAccess& GetLock() const { return lock_; }

 protected:
  ReferenceCounter() = default;
  // A copy is a new object: no references, shareable, its own lock.
  ReferenceCounter(const ReferenceCounter&) {}
  ReferenceCounter& operator=(const ReferenceCounter&) { return *this; }
  virtual ~ReferenceCounter() = default;

 private:
  mutable std::atomic<int32_t> count_{0};
  bool shareable_ = true;
  mutable LockPolicy lock_;
};

// Owns one reference to its object while not null.
template <class T>
class ShareableReferenceCounterPtr {
 public:
  ShareableReferenceCounterPtr() = default;
  ShareableReferenceCounterPtr(T* object) : object_(object) { Acquire(); }
  ShareableReferenceCounterPtr(const ShareableReferenceCounterPtr& other) : object_(other.object_) {
    Acquire();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ShareableReferenceCounterPtr(const ShareableReferenceCounterPtr<U>& other)
      : object_(other.get()) {
    Acquire();
  }
  ShareableReferenceCounterPtr& operator=(const ShareableReferenceCounterPtr& other) {
    if (object_ != other.object_) {
      Release();
      object_ = other.object_;
      Acquire();
    }
    return *this;
  }
  ~ShareableReferenceCounterPtr() { Release(); }

  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  void Acquire() {
    if (!object_)
      return;
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) {
      if (!object_->IsShareable())
        object_ = new T(*object_);
    }
    object_->AddReference();
  }
  void Release() {
    if (object_)
      object_->RemoveReference();
  }

  T* object_ = nullptr;
};

// The same ownership without the shareable rule: copies always share the object.
template <class T>
class ReferenceCounterPtr {
 public:
  ReferenceCounterPtr() = default;
  ReferenceCounterPtr(T* object) : object_(object) { Acquire(); }
  ReferenceCounterPtr(const ReferenceCounterPtr& other) : object_(other.object_) { Acquire(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ReferenceCounterPtr(const ReferenceCounterPtr<U>& other) : object_(other.get()) {
    Acquire();
  }
  ReferenceCounterPtr& operator=(const ReferenceCounterPtr& other) {
    if (object_ != other.object_) {
      Release();
      object_ = other.object_;
      Acquire();
    }
    return *this;
  }
  ~ReferenceCounterPtr() { Release(); }

  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  void Acquire() {
    if (object_)
      object_->AddReference();
  }
  void Release() {
    if (object_)
      object_->RemoveReference();
  }

  T* object_ = nullptr;
};

template <class T, class U>
bool operator==(const ShareableReferenceCounterPtr<T>& a,
                const ShareableReferenceCounterPtr<U>& b) {
  return a.get() == b.get();
}
template <class T, class U>
bool operator==(const ReferenceCounterPtr<T>& a, const ReferenceCounterPtr<U>& b) {
  return a.get() == b.get();
}

#endif  // SHARED_MEMORY_REFERENCE_COUNTER_H_

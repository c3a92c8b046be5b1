// Locks of the shared library: an abstract lock, its two compile-time policies (none, or a
// recursive critical section) and the scoped guard every block takes them through.
#ifndef SHARED_MEMORY_EXCLUSIVE_ACCESS_H_
#define SHARED_MEMORY_EXCLUSIVE_ACCESS_H_

#include "platform/win/critical_section.h"

class ExclusiveAccess {
 public:
  ExclusiveAccess() = default;
  ExclusiveAccess(const ExclusiveAccess&) = default;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = default;
  virtual ~ExclusiveAccess() = default;

  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Locking does not change what the lock guards, so const holders may lock too.
  virtual void Lock() const { const_cast<ExclusiveAccess*>(this)->Lock(); }
  virtual void Unlock() const { const_cast<ExclusiveAccess*>(this)->Unlock(); }
};

// No locking: for objects used by one thread at a time.
class FreeAccess {
 public:
  void Lock() {}
  void Unlock() {}
};

// A Win32 critical section, recursive for its owner. A copy is a new, unlocked section.
class CriticalSection {
 public:
  CriticalSection() { win::InitializeCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) : CriticalSection() {}
  CriticalSection& operator=(const CriticalSection&) { return *this; }
  ~CriticalSection() { win::DeleteCriticalSection(&section_); }

  void Lock() { win::EnterCriticalSection(&section_); }
  void Unlock() { win::LeaveCriticalSection(&section_); }

 private:
  win::CRITICAL_SECTION section_;
};

template <class Policy>
class VirtualExclusiveAccess : public ExclusiveAccess {
 public:
  using ExclusiveAccess::Lock;
  using ExclusiveAccess::Unlock;
  void Lock() override { policy_.Lock(); }
  void Unlock() override { policy_.Unlock(); }

 private:
  Policy policy_;
};

// Holds a lock for the length of a block.
class AutoExclusiveAccess {
 public:
  explicit AutoExclusiveAccess(const ExclusiveAccess* access) : access_(access) { access_->Lock(); }
  explicit AutoExclusiveAccess(const ExclusiveAccess& access) : AutoExclusiveAccess(&access) {}
  AutoExclusiveAccess(const AutoExclusiveAccess&) = delete;
  AutoExclusiveAccess& operator=(const AutoExclusiveAccess&) = delete;
  ~AutoExclusiveAccess() { access_->Unlock(); }

 private:
  const ExclusiveAccess* access_;
};

#endif  // SHARED_MEMORY_EXCLUSIVE_ACCESS_H_

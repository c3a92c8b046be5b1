// Small counters: a plain one, one locked by its own critical section, a scoped increment, and
// the process-wide lock with its two locked counter functions.
#ifndef SHARED_MEMORY_COUNTER_H_
#define SHARED_MEMORY_COUNTER_H_

#include <cstdint>

#include "shared/memory/exclusive_access.h"

class Counter {
 public:
  explicit Counter(int32_t value = 0) : value_(value) {}
  Counter(const Counter& other) : value_(other.GetValue()) {}
  Counter& operator=(const Counter& other) {
    value_ = other.GetValue();
    return *this;
  }
  virtual ~Counter() = default;

  virtual int32_t GetValue() const { return value_; }
  virtual int32_t Decrement() { return --value_; }
  virtual int32_t Increment() { return ++value_; }

  int32_t operator++() { return Increment(); }
  int32_t operator--() { return Decrement(); }
  int32_t operator++(int) {
    const int32_t value = GetValue();
    Increment();
    return value;
  }
  int32_t operator--(int) {
    const int32_t value = GetValue();
    Decrement();
    return value;
  }

 private:
  int32_t value_;
};

template <class LockPolicy>
class TCounter : public Counter {
 public:
  explicit TCounter(int32_t value = 0) : Counter(value) {}
  TCounter(const TCounter& other) : Counter(other.GetValue()) {}
  TCounter& operator=(const TCounter& other) {
    const int32_t value = other.GetValue();
    AutoExclusiveAccess guard(lock_);
    Counter::operator=(Counter(value));
    return *this;
  }

  int32_t GetValue() const override {
    AutoExclusiveAccess guard(lock_);
    return Counter::GetValue();
  }
  int32_t Decrement() override {
    AutoExclusiveAccess guard(lock_);
    return Counter::Decrement();
  }
  int32_t Increment() override {
    AutoExclusiveAccess guard(lock_);
    return Counter::Increment();
  }
  virtual ExclusiveAccess& GetLock() const { return lock_; }

 private:
  mutable LockPolicy lock_;
};

// Increments a counter for the length of a block.
class AutoCounter {
 public:
  explicit AutoCounter(Counter* counter) : counter_(counter) { counter_->Increment(); }
  AutoCounter(const AutoCounter&) = delete;
  AutoCounter& operator=(const AutoCounter&) = delete;
  ~AutoCounter() { counter_->Decrement(); }

 private:
  Counter* counter_;
};

// The one lock of this module, made on first use.
VirtualExclusiveAccess<CriticalSection>& GetProcessLock();
int32_t LockedIncrement(int32_t& value);
int32_t LockedDecrement(int32_t& value);

#endif  // SHARED_MEMORY_COUNTER_H_

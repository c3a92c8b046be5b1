// A first-in first-out list of owned entries under its own lock.
#ifndef SHARED_PROCESS_PROCESS_QUEUE_H_
#define SHARED_PROCESS_PROCESS_QUEUE_H_

#include <deque>
#include <memory>

#include "shared/memory/exclusive_access.h"

template <class Entry>
class TQueue {
 public:
  TQueue() = default;
  TQueue(const TQueue&) = delete;
  TQueue& operator=(const TQueue&) = delete;
  virtual ~TQueue() = default;

  // Takes the entry; false (and the entry freed) for no entry.
  bool Push(std::unique_ptr<Entry> entry) {
    if (!entry)
      return false;
    AutoExclusiveAccess guard(lock_);
    entries_.push_back(std::move(entry));
    return true;
  }
  // Null when empty.
  std::unique_ptr<Entry> Pop() {
    AutoExclusiveAccess guard(lock_);
    if (entries_.empty())
      return nullptr;
    std::unique_ptr<Entry> entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
  }
  bool IsEmpty() const {
    AutoExclusiveAccess guard(lock_);
    return entries_.empty();
  }
  // Frees every entry without running it.
  void Clear() {
    AutoExclusiveAccess guard(lock_);
    entries_.clear();
  }

 private:
  mutable VirtualExclusiveAccess<CriticalSection> lock_;
  std::deque<std::unique_ptr<Entry>> entries_;
};

#endif  // SHARED_PROCESS_PROCESS_QUEUE_H_

// Base of every search predicate: accepts every object; subclasses narrow it.
#ifndef SHARED_MEMORY_FIND_H_
#define SHARED_MEMORY_FIND_H_

#include "shared/memory/reference_counter.h"

template <class T, class LockPolicy = VirtualExclusiveAccess<FreeAccess>>
class TFind : public ReferenceCounter<LockPolicy> {
 public:
  virtual bool Matches(const T&) const { return true; }
};

#endif  // SHARED_MEMORY_FIND_H_

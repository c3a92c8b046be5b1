// Bases of the counted predicates: TFind, a search predicate that accepts every object, and
// TCompare, a comparer that finds every two objects equal; subclasses narrow them.
#ifndef SHARED_MEMORY_FIND_H_
#define SHARED_MEMORY_FIND_H_

#include "shared/memory/reference_counter.h"

template <class T, class LockPolicy = VirtualExclusiveAccess<FreeAccess>>
class TFind : public ReferenceCounter<LockPolicy> {
 public:
  virtual bool Matches(const T&) const { return true; }
};

template <class T, class LockPolicy = VirtualExclusiveAccess<FreeAccess>>
class TCompare : public ReferenceCounter<LockPolicy> {
 public:
  // Negative, 0 or positive as `a` goes before, with or after `b`.
  virtual int Compare(const T& /*a*/, const T& /*b*/) const { return 0; }
};

#endif  // SHARED_MEMORY_FIND_H_

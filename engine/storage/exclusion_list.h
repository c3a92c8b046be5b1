// The lower-cased path texts that keep items out of a migration, kept sorted for lookups; one
// list is shared by a source list and its clones.
#ifndef ENGINE_STORAGE_EXCLUSION_LIST_H_
#define ENGINE_STORAGE_EXCLUSION_LIST_H_

#include <string>
#include <vector>

#include "shared/memory/reference_counter.h"

class ExclusionList;
using ExclusionListPtr = ShareableReferenceCounterPtr<ExclusionList>;

class ExclusionList : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // Adds the lower-cased text; the list is unsorted until Sort.
  void Add(const std::string& path);
  void Sort();
  bool IsSorted() const { return sorted_; }
  // Whether the (already lower-cased) text is listed; the list must be sorted.
  bool Contains(const std::string& lower_path) const;
  const std::vector<std::string>& GetPaths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
  bool sorted_ = true;
};

#endif  // ENGINE_STORAGE_EXCLUSION_LIST_H_

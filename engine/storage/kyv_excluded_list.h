// A source list with an exclusion list: the entries it lists are marked excluded when their path
// or any ancestor's is in the exclusion list, which its clones share.
#ifndef ENGINE_STORAGE_KYV_EXCLUDED_LIST_H_
#define ENGINE_STORAGE_KYV_EXCLUDED_LIST_H_

#include <string>

#include "engine/storage/exclusion_list.h"
#include "engine/storage/kyv_list.h"
#include "shared/errors/string_utility.h"

template <class ListT, class EntryT, class PathT>
class TKYVExcludedList : public TKYVList<ListT, EntryT, PathT> {
 public:
  TKYVExcludedList() : exclusions_(new ExclusionList) {}

  // The lower-cased text, then each ancestor down to its first component, looked up in turn.
  virtual bool IsExcluded(const std::string& path) const {
    if (exclusions_->GetPaths().empty())
      return false;
    PathT lower(StringUtility::ToLower(path));
    while (true) {
      if (exclusions_->Contains(lower.GetString()))
        return true;
      if (!lower.HasRemainder() || !lower.RemoveLastComponent())
        return false;
    }
  }

  const ExclusionListPtr& GetExclusions() const { return exclusions_; }
  // Takes the list to share, sorting it first.
  void SetExclusions(const ExclusionListPtr& exclusions) {
    if (!exclusions)
      return;
    if (!exclusions->IsSorted())
      exclusions->Sort();
    exclusions_ = exclusions;
  }
  void ShareExclusions(TKYVExcludedList& other) const { other.SetExclusions(exclusions_); }

 private:
  ExclusionListPtr exclusions_;
};

#endif  // ENGINE_STORAGE_KYV_EXCLUDED_LIST_H_

/*
 * Keeps lower-cased paths in a vector and finds them by binary search, so after the last Add a
 * Sort must come before Contains.
 */
#include "engine/storage/exclusion_list.h"

#include <algorithm>

#include "shared/errors/string_utility.h"

void ExclusionList::Add(const std::string& path) {
  paths_.push_back(StringUtility::ToLower(path));
  sorted_ = false;
}

void ExclusionList::Sort() {
  std::sort(paths_.begin(), paths_.end());
  sorted_ = true;
}

// Matches whole texts only; a path below a listed folder is not found.
bool ExclusionList::Contains(const std::string& lower_path) const {
  return std::binary_search(paths_.begin(), paths_.end(), lower_path);
}

/*
 * Maps a path in two stages, first through the storage and then, if the drive letter is unchanged,
 * through the inner map.
 */
#include "engine/accounts/storage_path_map.h"

#include <cctype>

#include "engine/storage/storage.h"

namespace {

// An empty path gives a zero character, which is no letter, so MapPath never hands it to the inner
// map.
char UpperFirst(const FilePath& path) {
  const std::string& text = path.GetString();
  return text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

}  // namespace

StoragePathMap::StoragePathMap(Storage& storage, const PathMapPtr& inner)
    : PathMap(storage.GetLog()), inner_(inner), storage_(storage) {}

PathMapPtr StoragePathMap::CreateEmpty() const {
  return PathMapPtr(new StoragePathMap(storage_, PathMapPtr()));
}

FilePath StoragePathMap::MapPath(const FilePath& path,
                                 bool check_and_shorten,
                                 bool use_reverse_list,
                                 bool /*expand_variables*/) {
  const FilePath resolved = storage_.ResolvePath(path);
  const char letter = UpperFirst(path);
  // With c:\a resolved to C:\b the inner map is asked; resolved to D:\b, or for a path starting
  // with a backslash, the storage's answer is final.
  if (!inner_ || !std::isalpha(static_cast<unsigned char>(letter)) ||
      letter != UpperFirst(resolved))
    return resolved;
  // The inner map always expands: what reaches the machine must name a real place.
  return inner_->MapPath(resolved, check_and_shorten, use_reverse_list, true);
}

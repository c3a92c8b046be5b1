// The lists behind the catalogs of a remote storage: each listing of a folder or key is asked of
// the other machine with one list request, and the caller waits while the replies fill the list.
#ifndef ENGINE_STORAGE_REMOTE_LISTS_H_
#define ENGINE_STORAGE_REMOTE_LISTS_H_

#include <memory>

#include "engine/storage/file_list.h"
#include "engine/storage/left_out_items.h"
#include "engine/storage/value_list.h"

class RemoteFileList : public FileList {
 public:
  // Entries whose names cannot be mapped here are left out of a listing and their paths added
  // to `left_out` (when given).
  explicit RemoteFileList(std::shared_ptr<LeftOutItems> left_out = nullptr);

  // A new empty list sharing this list's exclusions and left-out items.
  bool Clone(std::unique_ptr<FileList>& list) const override;
  // The entries of the other machine's folder (its drives for the empty path); those whose path
  // is excluded here are marked excluded.
  bool Load(ListStatus& status, const FilePath& path) override;

 private:
  std::shared_ptr<LeftOutItems> left_out_;
};

class RemoteValueList : public ValueList {
 public:
  bool Clone(std::unique_ptr<ValueList>& list) const override;
  // The subkeys and values of a registry key, or the entries of an INI or environment path, of
  // the other machine; false without asking for any other kind of path.
  bool Load(ListStatus& status, const ValuePath& path) override;
};

#endif  // ENGINE_STORAGE_REMOTE_LISTS_H_

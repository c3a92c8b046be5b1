// A path map in front of a storage: the storage resolves a path first (the live machine through
// its database access, most storages not at all), then the inner map maps it, as long as the
// resolution kept the path on its drive.
#ifndef ENGINE_ACCOUNTS_STORAGE_PATH_MAP_H_
#define ENGINE_ACCOUNTS_STORAGE_PATH_MAP_H_

#include "engine/accounts/path_map.h"

class Storage;

class StoragePathMap : public PathMap {
 public:
  // The storage is not counted: it outlives its maps. `inner` may be null.
  StoragePathMap(Storage& storage, const PathMapPtr& inner);

  PathMapPtr CreateEmpty() const override;
  // The inner map is asked with variables expanded, whatever `expand_variables` says.
  FilePath MapPath(const FilePath& path,
                   bool check_and_shorten,
                   bool use_reverse_list,
                   bool expand_variables) override;

  const PathMapPtr& GetInnerMap() const { return inner_; }

 private:
  PathMapPtr inner_;
  Storage& storage_;
};

#endif  // ENGINE_ACCOUNTS_STORAGE_PATH_MAP_H_

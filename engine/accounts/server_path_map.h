// The source machine's path map: it records the drives, the well-known folders and the shell
// folders of the source machine and leaves every destination empty. The map holds the
// machine-wide mappings (local drives, system folders, the all-users shell folders); its chained
// map those of one user (network drives, the user's shell folders).
#ifndef ENGINE_ACCOUNTS_SERVER_PATH_MAP_H_
#define ENGINE_ACCOUNTS_SERVER_PATH_MAP_H_

#include "engine/accounts/path_map.h"

class VolumeAccess;

class ServerPathMap : public PathMap {
 public:
  explicit ServerPathMap(Log* log = nullptr) : PathMap(log) {}

  PathMapPtr CreateEmpty() const override;
  // Folders 32 to 35 and the all-users shell folders.
  bool InitializeMachineFolders(const StatusPtr& status) override;
  // Both levels: the machine's drives and folders, then a new chained map with the logged-on
  // user's network drives and shell folders.
  bool Initialize(const StatusPtr& status) override;
  // Every drive that is not a network drive.
  bool InitializeMachineDrives(const StatusPtr& status) override;
  // The network drives of the user: the drives of the logged-on user (HKEY_CURRENT_USER), else
  // the remembered connections of the profile whose hive `user_root` is.
  bool InitializeUserDrives(const StatusPtr& status, win::HKEY user_root) override;
  // The shell folders that are not the all-users ones, read below `user_root`.
  bool InitializeUserFolders(const StatusPtr& status, win::HKEY user_root) override;
  // Refuses Application and FileDestination mappings (an invalid iterator); any other one loses
  // its destination before it is stored.
  Iterator Add(const PathMappingPtr& mapping) override;
  // The path with the long names found on disk; the flags are ignored.
  FilePath MapPath(const FilePath& path,
                   bool check_and_shorten,
                   bool use_reverse_list,
                   bool expand_variables) override;

  // A Folder mapping of `id` for `path`; true when it was stored.
  bool AddFolder(std::int32_t id, const FilePath& path);
  // A Drive mapping for a connected network drive; true when it was stored.
  bool AddNetworkDrive(VolumeAccess& volume);

 private:
  // The shell folders (ids 64 to 103) of one level: the all-users ones or the others.
  bool AddShellFolders(const StatusPtr& status, win::HKEY user_root, bool all_users);
};

#endif  // ENGINE_ACCOUNTS_SERVER_PATH_MAP_H_

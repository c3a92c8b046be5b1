// The registry of a machine root: its hives (system.reg as HKEY_LOCAL_MACHINE, user.reg as the
// logged-on user's HKEY_CURRENT_USER and HKEY_USERS\<SID>, userdef.reg as HKEY_USERS\.DEFAULT,
// hives loaded with LoadHive) and the views Windows gives of them (HKEY_CLASSES_ROOT merging
// HKLM\Software\Classes with HKCU\Software\Classes). Names are UTF-16; results are Win32 error
// numbers. Thread-safe; every process of the machine root sees every change at once (see hive.h).
#ifndef PLATFORM_MACHINE_MACHINE_REGISTRY_H_
#define PLATFORM_MACHINE_MACHINE_REGISTRY_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/os_version.h"
#include "platform/machine/reg_key.h"

namespace machine {

class FileLock;
class Hive;
class HiveMountTable;

enum class RootKey {
  kClassesRoot,
  kCurrentUser,
  kLocalMachine,
  kUsers,
  kPerformanceData,
  kCurrentConfig,
  kDynData,
};

struct KeyInfo {
  std::u16string class_name;
  std::uint32_t subkeys = 0;
  std::uint32_t max_subkey_name = 0;  // characters
  std::uint32_t max_class = 0;        // characters
  std::uint32_t values = 0;
  std::uint32_t max_value_name = 0;  // characters
  std::uint32_t max_value_data = 0;  // bytes as stored
  FileTime modified = 0;
};

struct SubkeyEntry {
  std::u16string name;
  std::u16string class_name;
  FileTime modified = 0;
};

class Registry {
 public:
  explicit Registry(std::filesystem::path root);
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  // Folds every hive into its file.
  ~Registry();
  // Folds every hive and gives up the hives this process loaded; at the end of the process.
  void Shutdown();

  // The registry of CurrentRoot(); when the current root changed, the previous registry is
  // folded and dropped first. Throws MachineError when there is no machine root.
  static Registry& Current();

  const std::filesystem::path& root() const { return root_; }
  OsVersion os();
  // The logged-on user's key under HKEY_USERS: the SID on NT, the user's name on 9x.
  std::u16string user_key_name() {
    std::lock_guard lock(mutex_);
    RefreshUserKey();
    return user_key_;
  }
  // What is wrong with the last hive that could not be read or written (file and line).
  std::string problem();
  // Records what is wrong with a file kept beside the hives, for problem().
  void ReportProblem(const std::string& text);

  std::uint32_t OpenKey(RootKey root, const KeyPath& path);
  // Opens the key at `path`, creating it and its missing parents when needed. The first
  // `opened_depth` names are the key the caller's handle is open on: when another handle deleted
  // it, the call fails with ERROR_KEY_DELETED. Without `may_create` (a handle without the right
  // to create subkeys) a missing key is refused with ERROR_ACCESS_DENIED. A key deeper than
  // kMaxKeyDepth is refused with ERROR_INVALID_PARAMETER.
  std::uint32_t CreateKey(RootKey root,
                          const KeyPath& path,
                          std::u16string_view class_name,
                          bool* created,
                          std::size_t opened_depth = 0,
                          bool may_create = true);
  std::uint32_t QueryInfo(RootKey root, const KeyPath& path, KeyInfo* info);
  std::uint32_t EnumKey(RootKey root, const KeyPath& path, std::size_t index, SubkeyEntry* entry);
  std::uint32_t EnumValue(RootKey root, const KeyPath& path, std::size_t index, RegValue* value);
  std::uint32_t QueryValue(RootKey root,
                           const KeyPath& path,
                           std::u16string_view name,
                           RegValue* value);
  std::uint32_t SetValue(RootKey root, const KeyPath& path, const RegValue& value);
  std::uint32_t DeleteValue(RootKey root, const KeyPath& path, std::u16string_view name);
  // Deletes the key at `path`. On NT a key with subkeys is refused (ERROR_ACCESS_DENIED); on 9x
  // the whole tree goes.
  std::uint32_t DeleteKey(RootKey root, const KeyPath& path);
  std::uint32_t Flush(RootKey root, const KeyPath& path);

  // Hives of other users, under HKEY_USERS or HKEY_LOCAL_MACHINE. A missing file becomes a new,
  // empty hive. A name or file already loaded gives ERROR_SHARING_VIOLATION. Every process of
  // the machine sees a loaded hive until it is unloaded or the process that loaded it ends
  // (hive_mounts.h).
  std::uint32_t LoadHive(RootKey root, std::u16string_view name, const std::filesystem::path& file);
  std::uint32_t UnloadHive(RootKey root, std::u16string_view name);
  // True when `name` under `root` is a hive loaded with LoadHive.
  bool IsLoadedHive(RootKey root, std::u16string_view name);
  // Writes the key and everything below it as a hive file; an existing file is refused
  // (ERROR_ALREADY_EXISTS).
  std::uint32_t SaveKey(RootKey root, const KeyPath& path, const std::filesystem::path& file);

  void FoldAll();

 private:
  struct Mount;
  struct Place {
    Hive* hive = nullptr;
    KeyPath path;
  };
  // A walk through the subkeys of a user's and the machine's class key in case-insensitive order,
  // the user's key standing for both where both have one.
  struct MergedWalk {
    std::size_t u = 0;
    std::size_t m = 0;
    const RegKey* Next(const RegKey& user, const RegKey& machine);
  };
  // Where the last enumeration of a merged HKEY_CLASSES_ROOT key stood: the next index, the walk
  // that gives it and the key answered last (asked again when a caller's buffer was too small).
  struct MergedCursor {
    const RegKey* user = nullptr;
    const RegKey* machine = nullptr;
    std::pair<std::uint64_t, std::uint64_t> generations;
    std::size_t index = 0;
    MergedWalk walk;
    const RegKey* last = nullptr;
  };
  struct Found {
    Place place;  // where values are read and written
    RegKey* key = nullptr;
    RegKey* other = nullptr;  // HKEY_CLASSES_ROOT: the machine's key when the user's wins
    bool mount_root = false;  // HKEY_LOCAL_MACHINE or HKEY_USERS itself: lists the mounts
  };

  std::uint32_t Find(RootKey root, const KeyPath& path, Found* found);
  // Find for the key of an open handle: a key no longer there was deleted under it.
  std::uint32_t FindOpen(RootKey root, const KeyPath& path, Found* found);
  Place Resolve(RootKey root, const KeyPath& path);
  // `path` below HKEY_LOCAL_MACHINE with Wine's symbolic-link keys followed.
  KeyPath FollowLinks(const KeyPath& path);
  Mount* FindMount(RootKey root, std::u16string_view name);
  void RefreshUserKey();
  // Takes in the hives other processes loaded or unloaded.
  void SyncMounts();
  bool PerUserClasses();
  std::vector<SubkeyEntry> Subkeys(RootKey root, const Found& found);
  std::uint32_t Commit(Hive& hive, const struct HiveChange& change);
  std::uint32_t Broken(Hive& hive);
  void FoldLocked();

  std::timed_mutex mutex_;
  std::filesystem::path root_;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<HiveMountTable> mount_table_;
  std::unique_ptr<Hive> system_;
  std::unique_ptr<Hive> user_;
  std::unique_ptr<Hive> userdef_;
  std::unique_ptr<Hive> users_base_;
  std::unique_ptr<Hive> config_;
  std::unique_ptr<Hive> dyn_data_;
  std::vector<std::unique_ptr<Mount>> mounts_;
  std::u16string user_key_;
  OsVersion os_ = OsVersion::kWinXp;
  std::string problem_;
  MergedCursor merged_cursor_;
};

}  // namespace machine

#endif  // PLATFORM_MACHINE_MACHINE_REGISTRY_H_

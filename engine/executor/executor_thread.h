// ExecutorThread: one migration on one machine. It binds the storage the migration reads or
// writes with its catalogs, the machine's operating-system information, the side flags the
// request policies read, and the script bookkeeping; commands reach all of it through their
// executor.
#ifndef ENGINE_EXECUTOR_EXECUTOR_THREAD_H_
#define ENGINE_EXECUTOR_EXECUTOR_THREAD_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/network/machine.h"
#include "shared/memory/reference_counter.h"
#include "shared/time/operating_system_info.h"

class AccountProfileManager;
class Connection;
class EnvironmentStorer;
class ExecutorCommand;
class ExecutorScriptState;
class FileCatalog;
class FileStorer;
class FileTreeManager;
class FilterResultsList;
class LogImageList;
class Machine;
class IniStorer;
class QuorFileImageList;
class RegistryStorer;
class SettingsTreeManager;
class PathMapManager;
class OptionCommand;
class Storage;
class UndoRecorder;
class UserImageList;
class ValueCatalog;

class ExecutorThread {
 public:
  // The executor's flags, each false at construction except kNetworkDrive.
  enum Flag {
    kDestinationSide = 0,  // reads captured data to write the machine
    kSourceSide,           // reads the machine to capture data
    kLocalStorage,         // the storage is on this machine
    kReadableLocal,        // the storage is open for reading and local
    kNetworkDrive,         // applying connects the captured network drives
    kUndoCapture,          // the prior state of changed items is being captured (into a
                           // path map of its own)
    kMigrating,            // a storing or applying migration runs
    kFlagCount
  };

  explicit ExecutorThread(std::int32_t number);
  ExecutorThread(const ExecutorThread&) = delete;
  ExecutorThread& operator=(const ExecutorThread&) = delete;
  virtual ~ExecutorThread();

  // True when a peer machine is connected; an executor without a peer is never connected.
  virtual bool IsConnected() const;

  // The other machine of a Real-Time migration (none: no peer); its operating-system
  // information becomes the executor's. What belonged to the previous peer goes first
  // (ResetPeerState).
  void SetMachine(const ReferenceCounterPtr<Machine>& machine);
  // Drops the peer machine; a destination clears its three settings trees, so that each is
  // detected again on its next use; the file-tree and account-profile managers start anew.
  void ResetPeerState();
  const ReferenceCounterPtr<Machine>& GetMachine() const { return peer_machine_; }
  void ClearMachine() { peer_machine_ = ReferenceCounterPtr<Machine>(); }
  // The peer machine's connection; null without a peer.
  Connection* GetConnection() const;

  // Takes the storage (null: none). A different storage replaces and deletes the current one,
  // its catalogs are taken, new storers work for it (the registry, INI and environment storers
  // over its cache when it has one) and the exclusion lists count as unread again.
  void SetStorage(std::unique_ptr<Storage> storage);
  Storage* GetStorage() const { return storage_.get(); }
  // The storer of files and folders over the current storage; null without a storage.
  FileStorer* GetFileStorer() const { return file_storer_.get(); }
  // The storer of registry keys and values; null without a storage.
  RegistryStorer* GetRegistryStorer() const { return registry_storer_.get(); }
  // The storers of INI entries and environment variables; null without a storage.
  IniStorer* GetIniStorer() const { return ini_storer_.get(); }
  EnvironmentStorer* GetEnvironmentStorer() const { return environment_storer_.get(); }
  const ShareableReferenceCounterPtr<FileCatalog>& GetFileCatalog() const { return file_catalog_; }
  const ShareableReferenceCounterPtr<ValueCatalog>& GetValueCatalog() const {
    return value_catalog_;
  }

  // With "Undo log enabled?" on, inserts the option into the undo recorder's tree, making the
  // recorder (after PrepareUndoLog agreed) on the first option; "Last undo Log" then names its
  // file. False with undo logging off, when the preparation is refused or recording fails.
  bool ExecuteWithUndo(OptionCommand& command);
  // Runs the settings-tree option of `path` through ExecuteWithUndo, in a run of its own.
  bool ApplyOption(const std::string& path);

  // Writes what the INI, registry, file and environment storers keep pending, after each script
  // function of a settings-tree walk. None keeps anything back: INI files, the registry, files
  // and the environment are written as each item is applied.
  void FlushStorers() {}

  // Connected, or a local storage on a destination or source side.
  bool IsMigratable() const;

  bool GetFlag(Flag flag) const { return flags_[flag]; }
  void SetFlag(Flag flag, bool on) { flags_[flag] = on; }

  std::int32_t GetNumber() const { return number_; }
  // The local machine's, or the peer machine's once a peer is set.
  const OperatingSystemInfo& GetOperatingSystemInfo() const { return os_info_; }
  void SetOperatingSystemInfo(const OperatingSystemInfo& info) { os_info_ = info; }
  ExecutorScriptState& GetScriptState() { return *script_state_; }
  SettingsTreeManager& GetSettingsTreeManager() { return *settings_tree_manager_; }
  FileTreeManager& GetFileTreeManager() { return *file_tree_manager_; }
  AccountProfileManager& GetAccountProfileManager() { return *account_profile_manager_; }
  // The icons of the files that items show, made on first use.
  QuorFileImageList& GetFileImageList();
  // The icons of the account-profile tree's items, made on first use.
  UserImageList& GetUserImageList();
  // The icons of the event levels that the validation messages show, made on first use.
  LogImageList& GetLogImageList();
  // Where the wizard's filter search leaves its results.
  FilterResultsList& GetFilterResultsList() { return *filter_results_; }
  // The path map of the executor's side.
  PathMapManager& GetPathMapManager() { return *path_map_manager_; }

  // The recorder of this executor's changes; null until the first option with undo logging on.
  UndoRecorder* GetUndoRecorder() const { return undo_recorder_.get(); }
  // Closes the undo file; the undo log path becomes empty.
  void CloseUndoRecorder();

  bool IsMultiUser() const { return multi_user_; }
  void SetMultiUser(bool multi_user) { multi_user_ = multi_user; }
  // The executor holds the account profiles of a multi-user migration.
  bool HasAccountData() const { return account_data_; }
  void SetAccountData(bool account_data) { account_data_ = account_data; }
  bool AreExclusionListsRead() const { return exclusion_lists_read_; }
  void SetExclusionListsRead(bool read) { exclusion_lists_read_ = read; }
  const std::string& GetUndoLogPath() const { return undo_log_path_; }
  void SetUndoLogPath(const std::string& path) { undo_log_path_ = path; }

  // The next number of the process's executors: 1001 first; a counter that wraps to 0 starts
  // again at 1000.
  static std::int32_t NextNumber();
  // Sets the counter that NextNumber increments (tests of the wrap).
  static void SetNumberCounter(std::int32_t value);

 private:
  void ResetStorers();

  ShareableReferenceCounterPtr<FileCatalog> file_catalog_;
  ShareableReferenceCounterPtr<ValueCatalog> value_catalog_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<RegistryStorer> registry_storer_;
  std::unique_ptr<FileStorer> file_storer_;
  std::unique_ptr<IniStorer> ini_storer_;
  std::unique_ptr<EnvironmentStorer> environment_storer_;
  std::unique_ptr<ExecutorScriptState> script_state_;
  std::unique_ptr<QuorFileImageList> file_image_list_;
  std::unique_ptr<UserImageList> user_image_list_;
  std::unique_ptr<LogImageList> log_image_list_;
  std::unique_ptr<FileTreeManager> file_tree_manager_;
  std::unique_ptr<SettingsTreeManager> settings_tree_manager_;
  std::unique_ptr<PathMapManager> path_map_manager_;
  std::unique_ptr<AccountProfileManager> account_profile_manager_;
  std::unique_ptr<FilterResultsList> filter_results_;
  std::unique_ptr<UndoRecorder> undo_recorder_;
  ReferenceCounterPtr<Machine> peer_machine_;
  std::array<bool, kFlagCount> flags_{};
  OperatingSystemInfo os_info_;
  std::string undo_log_path_;
  std::int32_t number_;
  bool multi_user_ = false;
  bool account_data_ = false;
  bool exclusion_lists_read_ = false;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_THREAD_H_

/*
 * Ties a migration's storage, peer machine, managers and undo recorder to one executor and keeps
 * their lifetimes in step. Replacing the storage rebuilds the storers and takes its catalogs,
 * while replacing the peer renews the managers whose content belonged to it. The undo recorder
 * comes into being with the first recorded option and lasts until it is closed. Executor numbers
 * come from one atomic counter that the whole process shares.
 */
#include "engine/executor/executor_thread.h"

#include <atomic>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/files/file_storer.h"
#include "engine/files/file_tree_manager.h"
#include "engine/files/filter_results_list.h"
#include "engine/kyvfile/log_image_list.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/connection.h"
#include "engine/network/machine.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/option_command.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/user_image_list.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/storage.h"
#include "engine/storage/undo_log.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/value_catalog.h"
#include "shared/files/default_file_names.h"

namespace {

constexpr std::int32_t kFirstNumberCounter = 1000;
std::atomic<std::int32_t> g_number_counter{kFirstNumberCounter};

}  // namespace

// Members are initialized in the order the class declares them, so these managers are built before
// flags_, os_info_ and number_. Their constructors may keep the executor they are given but must
// not read those members from it.
ExecutorThread::ExecutorThread(std::int32_t number)
    : script_state_(std::make_unique<ExecutorScriptState>(this)),
      file_tree_manager_(std::make_unique<FileTreeManager>(this)),
      settings_tree_manager_(std::make_unique<SettingsTreeManager>(*this)),
      path_map_manager_(std::make_unique<PathMapManager>(*this)),
      account_profile_manager_(std::make_unique<AccountProfileManager>(*this)),
      filter_results_(std::make_unique<FilterResultsList>()),
      number_(number) {
  flags_[kNetworkDrive] = true;
}

// The recorder is closed while the rest of the executor still exists, and the storers go before
// the storage because they were built over it.
ExecutorThread::~ExecutorThread() {
  CloseUndoRecorder();
  ResetStorers();
  storage_.reset();
}

// The list is never replaced once made, so the returned reference holds for the executor's life.
QuorFileImageList& ExecutorThread::GetFileImageList() {
  if (!file_image_list_) {
    file_image_list_ = std::make_unique<QuorFileImageList>(false, false);
    file_image_list_->Create();
  }
  return *file_image_list_;
}

UserImageList& ExecutorThread::GetUserImageList() {
  if (!user_image_list_) {
    user_image_list_ = std::make_unique<UserImageList>(false);
    user_image_list_->Create();
  }
  return *user_image_list_;
}

LogImageList& ExecutorThread::GetLogImageList() {
  if (!log_image_list_) {
    log_image_list_ = std::make_unique<LogImageList>(false);
    log_image_list_->Create();
  }
  return *log_image_list_;
}

void ExecutorThread::ResetStorers() {
  registry_storer_.reset();
  ini_storer_.reset();
  environment_storer_.reset();
  file_storer_.reset();
}

bool ExecutorThread::IsConnected() const {
  const Connection* connection = GetConnection();
  return connection && connection->IsConnected();
}

void ExecutorThread::SetMachine(const ReferenceCounterPtr<Machine>& machine) {
  // Must precede the assignment below, because it empties peer_machine_.
  ResetPeerState();
  peer_machine_ = machine;
  if (machine)
    os_info_ = machine->GetOperatingSystemInfo();
}

void ExecutorThread::ResetPeerState() {
  ClearMachine();
  if (flags_[kDestinationSide])
    settings_tree_manager_->ClearTrees();
  // References obtained earlier from GetFileTreeManager or GetAccountProfileManager end here and
  // must be fetched again. The settings-tree manager itself stays; at most its trees are cleared.
  file_tree_manager_ = std::make_unique<FileTreeManager>(this);
  account_profile_manager_ = std::make_unique<AccountProfileManager>(*this);
}

Connection* ExecutorThread::GetConnection() const {
  return peer_machine_ ? peer_machine_->GetConnection() : nullptr;
}

void ExecutorThread::SetStorage(std::unique_ptr<Storage> storage) {
  if (storage.get() == storage_.get()) {
    // The parameter owns the same object as storage_, so letting it go out of scope would delete
    // the storage still in use. Its ownership is dropped instead.
    storage.release();
    return;
  }
  ResetStorers();
  storage_ = std::move(storage);
  if (storage_) {
    Storage* cache = storage_->GetCache();
    // Values go through the cache when there is one, but the file storer below works on the
    // storage itself.
    Storage& values = cache ? *cache : *storage_;
    registry_storer_ = std::make_unique<RegistryStorer>(values);
    ini_storer_ = std::make_unique<IniStorer>(values);
    environment_storer_ = std::make_unique<EnvironmentStorer>(values);
    file_storer_ = std::make_unique<FileStorer>(*storage_);
  }
  file_catalog_ = storage_ ? storage_->GetFileCatalog() : nullptr;
  value_catalog_ = storage_ ? storage_->GetValueCatalog() : nullptr;
  exclusion_lists_read_ = false;
}

bool ExecutorThread::ExecuteWithUndo(OptionCommand& command) {
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options || !options->GetBoolOption(option_names::kUndoLogEnabled))
    return false;
  // Later options join the open recorder and skip the preparation and the naming of the file.
  if (undo_recorder_)
    return undo_recorder_->AddOption(command);
  if (!PrepareUndoLog(*this, true))
    return false;
  const bool self_extracting = options->GetBoolOption(option_names::kCreateSelfExtractingUndoFiles);
  // Passes the current undo_log_path_ through the file-naming step, so the member ends up holding
  // the path the recorder is given.
  undo_log_path_ =
      DefaultFileNames::GetInstance().MakeUndoFilePath(undo_log_path_, false, self_extracting);
  undo_recorder_ = std::make_unique<UndoRecorder>(undo_log_path_);
  undo_recorder_->SetExecutor(this);
  const bool added = undo_recorder_->AddOption(command);
  if (added)
    options->SetStringOption(option_names::kLastUndoLog, undo_recorder_->GetPath(), false);
  return added;
}

void ExecutorThread::CloseUndoRecorder() {
  undo_recorder_.reset();
  undo_log_path_.clear();
}

bool ExecutorThread::ApplyOption(const std::string& path) {
  CommandCountingScope run(StatusPtr(new Status(0, 100)), true, nullptr);
  OptionCommand command(this, path);
  return ExecuteWithUndo(command);
}

bool ExecutorThread::IsMigratable() const {
  // A connection is enough by itself. Without one, kLocalStorage must be joined by a side flag:
  // local storage with neither side set gives false.
  return IsConnected() ||
         (flags_[kLocalStorage] && (flags_[kDestinationSide] || flags_[kSourceSide]));
}

std::int32_t ExecutorThread::NextNumber() {
  std::int32_t current = g_number_counter.load();
  std::int32_t next;
  do {
    // Added as unsigned because signed overflow is undefined: 2147483647 becomes -2147483648, the
    // count goes on through the negative numbers, and after -1 the result 0 is replaced by 1000.
    next = static_cast<std::int32_t>(static_cast<std::uint32_t>(current) + 1);
    if (next == 0)
      next = kFirstNumberCounter;
  } while (!g_number_counter.compare_exchange_weak(current, next));
  return next;
}

void ExecutorThread::SetNumberCounter(std::int32_t value) {
  g_number_counter.store(value);
}

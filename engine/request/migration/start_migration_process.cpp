/*
 * Carries out the two directions of a migration as worker processes, one filling a storage and one
 * applying an opened storage to this machine. Each Execute() prepares the storage, leaves the
 * working steps to Store() or Apply(), and finishes through EndRun(), which settles the error, the
 * flag, the summary and the result. Inside the steps, Check() throws RunStop for a failed step and
 * for a cancelled status alike, so both leave by one path. Profiles that could not be entered do
 * not stop a run; they are noted on the way and turn into a failure in EndRun().
 */
#include "engine/request/migration/start_migration_process.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/apply_account_profile_tree_evaluator.h"
#include "engine/accounts/apply_special_folders_acc_profile_tree_eval.h"
#include "engine/accounts/connect_drive_account_profile_tree_evaluator.h"
#include "engine/accounts/explorer_shutdown.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/profile_path_map_chain.h"
#include "engine/accounts/store_account_profile_tree_evaluator.h"
#include "engine/accounts/store_special_folders_acc_profile_tree_eval.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/update_executor_thread_process.h"
#include "engine/files/do_exclusion_list_process.h"
#include "engine/files/file_tree_filter_search.h"
#include "engine/files/file_tree_manager.h"
#include "engine/files/skip_bad_shortcuts_scope.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_box_file.h"
#include "engine/network/network_command.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/settings_tree_protocol.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/machine_change_lock.h"
#include "engine/storage/storage.h"
#include "platform/mfc/exception.h"
#include "platform/ui/user.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/errors/system_error.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/process/auto_run_process.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr int kWorkerMode = 4;

constexpr win::UINT kCompletingString = 9502;
constexpr win::UINT kStoringFailedString = 9559;
constexpr win::UINT kReconcilingString = 9570;
constexpr win::UINT kApplyingFailedString = 9575;
constexpr win::UINT kConnectingDrivesString = 9576;
constexpr win::UINT kGeneralErrorsString = 9606;
constexpr win::UINT kFileNotAppliedString = 9693;
constexpr win::UINT kCompressionNamesString = 9756;
constexpr win::UINT kStartTimeString = 9848;
constexpr win::UINT kEndTimeString = 9849;
constexpr win::UINT kTotalTimeString = 9850;
constexpr win::UINT kFilesString = 9851;
constexpr win::UINT kRegistryValuesString = 9852;
constexpr win::UINT kCompressionSettingString = 9854;

// A step of a run that failed, or a cancelled status between steps.
struct RunStop {};

// Callers treat 0 as "no error", so a failure that left no last error is given as -1 and cannot be
// mistaken for success.
std::int32_t LastErrorOrMinusOne() {
  const win::DWORD error = win::GetLastError();
  return error ? static_cast<std::int32_t>(error) : -1;
}

// Uses local time; the result, such as "2024-03-05 14:07", is 16 characters long and fits the
// buffer.
std::string FormatTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The name of the compression that option "Compression usage" picks from "Compression: |None
// |Quickest |Smallest|".
std::string CompressionName() {
  // Cut at each '|', the string gives the label "Compression: " as piece 0 and the names as pieces
  // 1 to 3, each with its trailing space if the text has one.
  const std::string names = LoadEngineString(kCompressionNamesString);
  std::string pieces[4];
  std::size_t begin = 0;
  for (std::string& piece : pieces) {
    const std::size_t end = names.find('|', begin);
    piece = names.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Without a further separator begin moves to the end of the string, where substr() is still
    // valid and gives empty pieces; a position beyond the end would throw.
    begin = end == std::string::npos ? names.size() : end + 1;
  }
  OptionsManager* options = OptionsManager::GetInstance();
  const std::int32_t usage = options ? options->GetIntOption(option_names::kCompressionUsage) : -1;
  // The added 1 steps over the label: usage 1 picks pieces[2], "Quickest ". Without an options
  // manager the usage is -1 and the name stays empty.
  return usage >= 0 && usage <= 2 ? pieces[usage + 1] : std::string();
}

// After a stop: the logs write again and the event log's context is the general errors; a stop
// that the user did not ask for is logged with `text`.
void LogStop(const StatusPtr& status, win::UINT text) {
  // The logs are resumed before the lines below are written, since a step that stopped early may
  // have left them suspended.
  ExecutorLogs::ResumeLogs();
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log->SetContext(LoadEngineString(kGeneralErrorsString));
  if (!status->IsCancelled()) {
    const std::string line = LoadEngineString(text);
    ExecutorLogs::WriteDebug(line, 0);
    ExecutorLogs::WriteEvent(line, 0);
  }
}

// Logs each item the storage left out as not applied (unless it was logged with its reason), and
// the number of them; false when there was any.
bool ReportLeftOutItems(Storage& storage) {
  const std::vector<LeftOutItem> left_out = storage.TakeLeftOutItems();
  if (left_out.empty())
    return true;
  const std::string reason = SystemError(win::ERROR_INVALID_DATA).Message();
  for (const LeftOutItem& item : left_out) {
    if (item.reported)
      continue;
    const std::string line =
        FormatString(LoadEngineString(kFileNotAppliedString).c_str(), item.path.c_str()) + reason;
    ExecutorLogs::WriteDebug(line, 0);
    ExecutorLogs::WriteEvent(line, 0);
  }
  // The number includes items reported earlier, so it can exceed the lines written here: three
  // items, one of them already reported, give two lines and a count of 3.
  ExecutorLogs::WriteDebug("Items not applied: " + std::to_string(left_out.size()), 0);
  return false;
}

// Throwing lets a step inside Store(), Apply() or MapNetworkDrives() end the run from a single
// expression. RunStop does not derive from std::exception, so a caller needs a handler for it by
// name. The status is tested even when the step succeeded, which makes Check(true, status) a plain
// test for cancellation between steps.
void Check(bool step_succeeded, const StatusPtr& status) {
  if (!step_succeeded || status->IsCancelled())
    throw RunStop();
}

// The child status of a file-tree walk, one step per entry the walk counted.
StatusPtr FileWalkStatus(const StatusPtr& status, int steps) {
  const StatusPtr walk = status->CreateChildStatus(false);
  // The range has to be the number that CountFilesToStore() or CountFilesToApply() gave for the
  // same walk, or the progress would not end where the walk does.
  walk->SetRange(0, steps);
  return walk;
}

// Dereferences the instance without a test, so the options manager has to exist before a run
// starts.
OptionsManager& Options() {
  return *OptionsManager::GetInstance();
}

}  // namespace

StartMigrationProcess::StartMigrationProcess(ExecutorThread& executor, const StatusPtr& status)
    : WorkerProcess(status, &executor, kWorkerMode) {}

// Turns a search that reports its completion through an event into a blocking call, so the steps
// after it work on a finished selection.
bool StartMigrationProcess::SearchFiles(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  // The user's filters and the filters of the selected document types select files alike.
  FileTreeFilterList filters = executor.GetFileTreeManager().GetFilterList();
  // Comes before the emptiness test, so that selected document types lead to a search even when
  // the user set no filters.
  executor.GetSettingsTreeManager().SyncDocumentFilters(filters, false, false);
  // With nothing to select by, or no catalog to mark, the step counts as done; only a cancelled
  // status makes it fail.
  if (filters.IsEmpty() || !executor.GetFileCatalog())
    return !status->IsCancelled();
  status->SetStatusText(LoadEngineString(kProcessingFiltersString));
  FileTreeFilterSearch search(
      executor.GetFileTreeManager().GetDocumentTypeList(),
      executor.GetSettingsTreeManager().GetCurrentTree(SettingsTreeManager::kApplication),
      executor.GetPathMapManager().GetPathMap(StatusPtr(), false),
      ExecutorLogs::GetLog(ExecutorLogs::kDebugLog));
  const StatusPtr child = status->CreateChildStatus(true);
  // The event is manual-reset and starts unsignalled: a search that completes before the wait
  // begins leaves it set, and the wait then returns at once.
  win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  // The wait depends on a successful start, because otherwise nothing would set the event and the
  // infinite wait would not end.
  if (search.Start(executor.GetFileCatalog(), filters, nullptr, child, NetworkCommand(done), true))
    win::WaitForSingleObject(done, win::INFINITE);
  // The handle may go only after the wait, as the running search still needs it to signal
  // completion.
  win::CloseHandle(done);
  status->RemoveChildStatus();
  return !status->IsCancelled();
}

void StartMigrationProcess::LogRunSummary(std::time_t start_time) {
  const std::time_t now = std::time(nullptr);
  const long elapsed = static_cast<long>(now - start_time);
  char total[48] = {};
  // Seconds are dropped and hours do not wrap at 24: 3725 seconds give 1 hour and 125 / 60 = 2
  // minutes, "01:02", while 90000 seconds give "25:00".
  std::snprintf(total, sizeof total, "%02ld:%02ld", elapsed / 3600, (elapsed % 3600) / 60);
  Storage* storage = GetExecutor()->GetStorage();
  // Without a storage an empty summary stands in, so the lines of the log keep their number and
  // order.
  const StorageSummary summary = storage ? storage->GetSummary() : StorageSummary();
  const std::pair<win::UINT, std::string> lines[] = {
      {kStartTimeString, FormatTime(start_time)},
      {kEndTimeString, FormatTime(now)},
      {kTotalTimeString, total},
      {kFilesString, std::to_string(summary.files)},
      {kRegistryValuesString, std::to_string(summary.registry_values)},
      {kCompressionSettingString, CompressionName()},
  };
  for (const auto& [text, value] : lines)
    ExecutorLogs::WriteDebug(LoadEngineString(text) + " " + value, 2);
}

void StartMigrationProcess::NoteFailedProfiles(const AccountProfileTreeEvaluator& pass) {
  if (pass.GetFailedProfiles() == 0)
    return;
  // The first pass with failures supplies the error to report, and later passes leave it alone.
  if (failed_profiles_ == 0)
    profile_error_ = pass.GetFirstProfileError();
  // Keeps the larger count instead of the sum, since two passes can fail on the same profile: 2
  // failures followed by 3 give 3, not 5.
  failed_profiles_ = std::max(failed_profiles_, pass.GetFailedProfiles());
}

bool StartMigrationProcess::EndRun(std::time_t start_time, std::int32_t error) {
  const StatusPtr status = GetStatus();
  // The profile error is used only for a run that has no error of its own. Cancelling the status
  // is what makes the result below false.
  if (error == 0 && failed_profiles_ > 0) {
    error = profile_error_;
    status->SetCancelled(true);
  }
  // A code that a step has already put on the status is closer to the cause and is not
  // overwritten.
  if (!status->HasError())
    status->SetErrorCode(static_cast<win::DWORD>(error));
  GetExecutor()->SetFlag(ExecutorThread::kMigrating, false);
  LogRunSummary(start_time);
  if (failed_profiles_ > 0)
    ExecutorLogs::WriteDebug(FormatString("Account profiles not migrated: %d", failed_profiles_),
                             0);
  // The result rests on the cancelled state alone. A failing step therefore has to cancel the
  // status as well, because an error code by itself does not make the run fail.
  succeeded_ = !status->IsCancelled();
  // Finishing comes last: once the status reads as finished, the error code, the summary and
  // succeeded_ are already in place.
  status->SetFinished(true);
  return succeeded_;
}

bool StartStoringProcess::Execute() {
  WorkerProcess::Execute();
  ExecutorThread& executor = *GetExecutor();
  const StatusPtr status = GetStatus();
  Storage& storage = *executor.GetStorage();
  std::int32_t error = 0;

  // The file's extension follows the self-extracting option.
  LocalStorageParameters parameters(std::string(), 0, nullptr, LocalStorageParameters::kSegmented,
                                    EncryptedString(), std::string(), std::string());
  if (storage.GetParameters(&parameters)) {
    FilePath path(parameters.GetPath());
    const std::string extension =
        Options().GetBoolOption(option_names::kCreateSelfExtractingKYVFile) ? "exe" : "kyv";
    // The update runs only when the extension differs: with the option on, "data.kyv" becomes
    // "data.exe", and a path already ending in "exe" is left alone.
    if (path.GetExtension() != extension) {
      path.SetExtension(extension);
      UpdateExecutorThreadProcess update(executor, path.GetString(), parameters.GetMediaKind());
      RunProcessToEnd(update);
    }
  }

  const std::time_t start_time = std::time(nullptr);
  executor.SetFlag(ExecutorThread::kMigrating, true);
  status->SetRange(0, 100);
  {
    // The block ends before the file is removed and EndRun() reads the summary, so the counting is
    // over by then.
    CommandCountingScope counting(status->CreateChildStatus(false), true, executor.GetStorage());
    try {
      // Fetched again because the update above may have given the executor another storage; the
      // reference taken at the top is not used past that point.
      Storage& target = *executor.GetStorage();
      target.SetHeaderFlag1(executor.IsMultiUser());
      if (!target.Create()) {
        status->SetCancelled(true);
      } else {
        target.ClearFlag8();
        if (!Store(status) && !status->IsCancelled()) {
          // A step that failed without an exception still fails the run.
          error = status->HasError() ? static_cast<std::int32_t>(status->GetErrorCode()) : -1;
        }
        status->SetStatusText(LoadEngineString(kCompletingString));
        const StatusPtr boxes = status->CreateChildStatus(false);
        // Completion is also reached after a failed or cancelled Store(), so its child status is
        // made uninterruptable before WriteBoxes() gets it.
        boxes->SetUninterruptable(true);
        WriteBoxes(boxes);
        status->RemoveChildStatus();
        bool closed = false;
        try {
          // An exception while closing leaves closed at false and is handled like a refused close,
          // instead of reaching the outer handlers and replacing an earlier error.
          closed = target.Close();
        } catch (const mfc::CException&) {
        }
        if (!closed) {
          // A storage that did not close cannot count as complete. The disk-full code is only a
          // fallback: if Store() had already led to -1, then -1 is reported.
          status->SetCancelled(true);
          if (error == 0)
            error = win::ERROR_DISK_FULL;
        }
        status->SetPosition(100);
      }
    } catch (const mfc::CUserException&) {
      // CUserException derives from CException, so its handler has to stand first for a user's
      // abort to get its own code.
      error = win::ERROR_OPERATION_ABORTED;
    } catch (const mfc::CException&) {
      error = LastErrorOrMinusOne();
    }
  }
  if (error != 0)
    status->SetCancelled(true);
  // This test comes before EndRun() cancels the status for failed profiles, so a file that lacks
  // only those profiles is kept, while one from a failed or cancelled run is deleted.
  if (status->IsCancelled())
    RemoveUnfinishedFile();
  return EndRun(start_time, error);
}

void StartStoringProcess::RemoveUnfinishedFile() {
  ExecutorThread& executor = *GetExecutor();
  // A connected run without local storage is treated as having no file of its own, so nothing is
  // deleted.
  if (executor.IsConnected() && !executor.GetFlag(ExecutorThread::kLocalStorage))
    return;
  LocalStorageParameters parameters(std::string(), 0, nullptr, LocalStorageParameters::kSegmented,
                                    EncryptedString(), std::string(), std::string());
  if (executor.GetStorage()->GetParameters(&parameters) && !parameters.GetPath().empty())
    win::DeleteFile(parameters.GetPath().c_str());
}

// Returns false after a RunStop or a standard exception, both logged here, while MFC exceptions
// pass on to Execute(). The last quarter of the progress is left to the completion in Execute().
bool StartStoringProcess::Store(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  Storage& storage = *executor.GetStorage();
  try {
    // A live-machine storage without this capability skips both the exclusions and the search; the
    // progress moves on to 25 all the same.
    if (!storage.IsLiveMachine() || storage.HasCapability1()) {
      DoExclusionListProcess exclusions(executor, status->CreateChildStatus(false));
      Check(RunProcessToEnd(exclusions), status);
      Check(SearchFiles(status->CreateChildStatus(false)), status);
    }
    status->SetPosition(25);
    status->RemoveChildStatus();

    StoreAccountProfileTreeEvaluator settings(executor);
    settings.CountSteps();
    FileTreeManager& files = executor.GetFileTreeManager();
    // Counted after the exclusions and the search have run, and kept until the file walk at the
    // end needs it as its range.
    const int file_steps = files.CountFilesToStore();
    Check(settings.Evaluate(status->CreateChildStatus(false)), status);
    // Evaluate() can succeed although single profiles could not be entered, so these have to be
    // picked up separately.
    NoteFailedProfiles(settings);

    status->SetPosition(50);
    StoreSpecialFoldersAccProfileTreeEval special_folders(executor);
    Check(special_folders.Evaluate(status->CreateChildStatus(false)), status);
    Check(true, status);

    files.StoreFileTree(FileWalkStatus(status, file_steps));
    status->SetPosition(75);
    // The outcome of the file walk is read from the status alone, so only a cancellation stops the
    // run here.
    Check(true, status);
    return true;
  } catch (const RunStop&) {
    LogStop(status, kStoringFailedString);
  } catch (const mfc::CException&) {
    // Passed on so that Execute() can tell a user's abort from other MFC failures and choose the
    // code to report.
    throw;
  } catch (const std::exception& exception) {
    ExecutorLogs::WriteDebug(
        std::string("Exception caught in StartStoringProcess::Execute() : ") + exception.what(), 0);
    // Execute() reads the code back from the status, so one has to be there; a code that a step
    // set earlier stays.
    if (!status->HasError())
      status->SetErrorCode(static_cast<win::DWORD>(LastErrorOrMinusOne()));
  }
  return false;
}

bool StartStoringProcess::WriteBoxes(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  // The same condition as in RemoveUnfinishedFile(): without a local file there are no boxes to
  // write.
  if (executor.IsConnected() && !executor.GetFlag(ExecutorThread::kLocalStorage))
    return false;
  Storage& storage = *executor.GetStorage();
  if (!QuorBoxFile(storage).Write(executor, status))
    return false;
  LocalStorageParameters parameters(std::string(), 0, nullptr, LocalStorageParameters::kSegmented,
                                    EncryptedString(), std::string(), std::string());
  // Reached only when the boxes were written, so a failed write leaves the remembered path as it
  // was.
  if (storage.GetParameters(&parameters))
    Options().SetStringOption(option_names::kLastKYVFile, parameters.GetPath(), false);
  return true;
}

bool StartApplyingProcess::Execute() {
  WorkerProcess::Execute();
  ExecutorThread& executor = *GetExecutor();
  const StatusPtr status = GetStatus();
  std::int32_t error = 0;
  const std::time_t start_time = std::time(nullptr);
  status->SetRange(0, 100);
  // Declared outside the block below, so the lock is still held while the shell scope ends and
  // EndRun() runs.
  const MachineChangeLock lock;
  // Decided before the shell is stopped and the storage opened, so a refused run has touched
  // neither.
  if (!lock.HeldOrRefuse(*status))
    return EndRun(start_time, win::ERROR_BUSY);
  {
    // As the first object of the block it is destroyed last: the storage is closed, the counting
    // ended and the undo recorder closed before the shell scope ends.
    ExplorerShutdown shell(status);
    executor.SetFlag(ExecutorThread::kMigrating, true);
    CommandCountingScope counting(status->CreateChildStatus(false), true, executor.GetStorage());
    Storage& storage = *executor.GetStorage();
    if (storage.Open()) {
      storage.ClearFlag4();
      SkipBadShortcutsScope skip(Options().GetBoolOption(option_names::kSkipAllBadShortcuts));
      try {
        Check(Apply(status), status);
      } catch (const RunStop&) {
        // Has to run before the status is cancelled on the next line, because LogStop() writes the
        // failure only while the status is not cancelled.
        LogStop(status, kApplyingFailedString);
        status->SetCancelled(true);
      } catch (const mfc::CUserException&) {
      } catch (const mfc::CException& exception) {
        // Reported to the user without blocking an unattended run.
        ExecutorLogs::WriteDebug(exception.what(), 0);
        QuorMessageBox box(exception.what(), win::MB_OK | win::MB_ICONSTOP);
        error = LastErrorOrMinusOne();
        status->SetCancelled(true);
      } catch (const std::exception& exception) {
        ExecutorLogs::WriteDebug(
            std::string("Exception caught in StartApplyingProcess::Execute() : ") +
                exception.what(),
            0);
        error = LastErrorOrMinusOne();
        status->SetCancelled(true);
      }
      // What could be applied was; the run still fails for what was left out.
      if (!ReportLeftOutItems(storage) && !status->IsCancelled()) {
        // ReportLeftOutItems() stands first in the condition, so the items are logged in any case,
        // but an error from an earlier failure is not replaced.
        error = win::ERROR_INVALID_DATA;
        status->SetCancelled(true);
      }
      LocalStorageParameters parameters(std::string(), 0, nullptr,
                                        LocalStorageParameters::kSegmented, EncryptedString(),
                                        std::string(), std::string());
      if (storage.GetParameters(&parameters))
        Options().SetStringOption(option_names::kLastKYVFile, parameters.GetPath(), false);
      // The handlers above fall through to here, so the storage is closed after a failed run as
      // well.
      storage.Close();
      status->SetPosition(100);
    } else {
      status->SetCancelled(true);
    }
    status->RemoveChildStatus();
    executor.SetFlag(ExecutorThread::kMigrating, false);
    executor.CloseUndoRecorder();
  }
  return EndRun(start_time, error);
}

bool StartApplyingProcess::Apply(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  // The path map is requested with a status and true before SearchFiles() and later steps ask for
  // it with an empty status and false.
  executor.GetPathMapManager().GetPathMap(status->CreateChildStatus(false), true);
  executor.GetScriptState().GetShortcutMap(status->CreateChildStatus(false), true);
  executor.GetScriptState().MergeApplicationPaths(status->CreateChildStatus(false));
  Check(MapNetworkDrives(status->CreateChildStatus(false)), status);
  if (executor.IsConnected()) {
    status->SetStatusText(LoadEngineString(kReconcilingString));
    SettingsTreeProtocol protocol(executor, status->CreateChildStatus(false));
    win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    // The command lives on this stack frame and signals the event, so it must outlast the wait. As
    // in SearchFiles(), waiting makes sense only once the request is on its way.
    NetworkCommand completion(done);
    const bool sent = protocol.RequestReconciliation(&completion);
    if (sent)
      win::WaitForSingleObject(done, win::INFINITE);
    win::CloseHandle(done);
    // Checked only after the handle is closed, since Check() may throw and the handle has no owner
    // that would close it.
    Check(sent, status);
  }
  // Here the search runs ahead of the exclusions, the reverse of Store(). Both have to be done
  // before CountFilesToApply() below.
  Check(SearchFiles(status->CreateChildStatus(false)), status);
  DoExclusionListProcess exclusions(executor, status->CreateChildStatus(false));
  Check(RunProcessToEnd(exclusions), status);
  status->SetPosition(25);
  status->RemoveChildStatus();

  ApplyAccountProfileTreeEvaluator settings(executor);
  settings.CountSteps();
  FileTreeManager& files = executor.GetFileTreeManager();
  const int file_steps = files.CountFilesToApply();
  Check(settings.Evaluate(status->CreateChildStatus(false)), status);
  NoteFailedProfiles(settings);
  // The profile passes left the quick search list of the last script and profile: the files are
  // mapped with none.
  if (const PathMapPtr map = executor.GetPathMapManager().GetPathMap(StatusPtr(), false))
    map->SetScriptContext(FilePath());

  status->SetPosition(50);
  ApplySpecialFoldersAccProfileTreeEval special_folders(executor);
  Check(special_folders.Evaluate(status->CreateChildStatus(false)), status);
  Check(true, status);

  {
    // Files below another account's profile folders land below its destination profile.
    std::optional<ProfilePathMapChain> profiles;
    // The optional lets the chain exist for multi-user runs only and still last through the walk;
    // a plain local inside the if would be gone before ApplyFileTree() starts.
    if (executor.IsMultiUser())
      profiles.emplace(executor.GetPathMapManager().GetPathMap(StatusPtr(), false),
                       executor.GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), true));
    files.ApplyFileTree(FileWalkStatus(status, file_steps));
  }
  status->SetPosition(75);
  return !status->IsCancelled();
}

bool StartApplyingProcess::MapNetworkDrives(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  // Mapping needs the option and, besides, either a connection or a readable local storage.
  const bool map = (executor.IsConnected() || executor.GetFlag(ExecutorThread::kReadableLocal)) &&
                   Options().GetBoolOption(option_names::kMapNetworkDrives);
  // Written for both outcomes, so a value set earlier does not linger when drives are not mapped.
  executor.SetFlag(ExecutorThread::kNetworkDrive, map);
  // Having nothing to map is no failure: false would make Check() in Apply() stop the run.
  if (!map)
    return true;
  status->SetStatusText(LoadEngineString(kConnectingDrivesString));
  ConnectDriveAccountProfileTreeEvaluator drives(executor);
  drives.CountSteps();
  // A failed pass throws from here past Apply() to the RunStop handler in Execute().
  Check(drives.Evaluate(status), status);
  return true;
}

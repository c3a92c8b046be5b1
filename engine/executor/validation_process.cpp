/*
 * Runs a validation pass and turns whatever goes wrong in it into log lines and a status code.
 * Initialize makes the process status the commands' default and the storage's, Execute opens the
 * storage, prepares the path map, shortcuts and scripts and runs the evaluator, and Finish puts
 * the saved status back. That one status ties the steps together: it carries progress,
 * cancellation and the error code, and cancellation alone decides the result of Execute.
 */
#include "engine/executor/validation_process.h"

#include <cstdint>

#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/validate_account_profile_tree_evaluator.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/script_strings.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/storage.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/errors/com_exception.h"
#include "shared/logs/log.h"

namespace {

constexpr int kWorkerMode = 4;
constexpr win::UINT kUnknownExceptionString = 9804;

constexpr char kComponentExceptionText[] = "Exception caught in ValidationProcess::Execute() : ";

// Raised inside the pass when a profile pass failed.
struct ValidationFailure {};

// Gives a caught exception a code that is never 0, the value Execute starts from: a last error of
// 5 gives 5, a last error of 0 gives -1.
std::int32_t LastErrorOrMinusOne() {
  const win::DWORD error = win::GetLastError();
  return error ? static_cast<std::int32_t>(error) : -1;
}

// Closes the storage when the pass ends, however it ends.
class StorageCloser {
 public:
  explicit StorageCloser(Storage* storage) : storage_(storage) {}
  ~StorageCloser() {
    if (storage_)
      storage_->Close();
  }
  // A copy would close the same storage a second time.
  StorageCloser(const StorageCloser&) = delete;
  StorageCloser& operator=(const StorageCloser&) = delete;

 private:
  Storage* storage_;
};

}  // namespace

ValidationProcess::ValidationProcess(ExecutorThread& executor, const StatusPtr& status)
    : WorkerProcess(status, &executor, kWorkerMode) {}

bool ValidationProcess::Initialize() {
  SettingsTreeManager& trees = GetExecutor()->GetSettingsTreeManager();
  bool built = false;
  for (std::int32_t kind : {SettingsTreeManager::kSystem, SettingsTreeManager::kApplication,
                            SettingsTreeManager::kFavrik}) {
    // One built tree is enough: once true, the flag stays true whatever the remaining kinds hold.
    const ShareableReferenceCounterPtr<SettingsTree> tree = trees.GetCurrentTree(kind);
    built = built || (tree && tree->IsBuilt());
  }
  if (!built)
    return false;
  // Must be read before the default is replaced. The early return above leaves this field null,
  // and Finish then has nothing to restore.
  previous_default_status_ = ExecutorCommand::GetDefaultStatus();
  ExecutorCommand::SetDefaultStatus(GetStatus());
  if (Storage* storage = GetExecutor()->GetStorage())
    storage->SetStatus(GetStatus());
  return WorkerProcess::Initialize();
}

bool ValidationProcess::Execute() {
  WorkerProcess::Execute();
  const StatusPtr status = GetStatus();
  Storage* storage = GetExecutor()->GetStorage();
  const CommandCountingScope scope(status, true, storage);
  std::int32_t error = 0;
  try {
    Validate(status);
  } catch (const ComException& exception) {
    ExecutorLogs::WriteDebug(kComponentExceptionText + exception.GetName(), 0);
    error = LastErrorOrMinusOne();
  } catch (const mfc::CException&) {
    error = LastErrorOrMinusOne();
  } catch (...) {
    // ValidationFailure lands here as well, since it matches neither handler above, and error
    // stays 0 for it.
    if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
      log->SetContext(LoadEngineString(kGeneralErrorsString));
    if (!status->IsCancelled()) {
      const std::string text = LoadEngineString(kUnknownExceptionString);
      ExecutorLogs::WriteDebug(text, 0);
      ExecutorLogs::WriteEvent(text, 0);
    }
  }
  // An error code set during the pass wins over the one derived from the exception.
  if (!status->HasError())
    status->SetErrorCode(error);
  succeeded_ = !status->IsCancelled();
  status->SetFinished(true);
  return succeeded_;
}

void ValidationProcess::Validate(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  Storage* storage = executor.GetStorage();
  if (!storage || !storage->Open())
    return;
  // Created only after Open succeeded, so a storage that did not open is not closed here. Being
  // declared before the evaluator, it is destroyed after it, so the storage stays open for the
  // evaluator's whole life, also when the throw below leaves the function.
  const StorageCloser closer(storage);
  ExecutorScriptState& scripts = executor.GetScriptState();
  executor.GetPathMapManager().GetPathMap(status->CreateChildStatus(false), true);
  scripts.GetShortcutMap(status->CreateChildStatus(false), true);
  scripts.PrepareApplication(status->CreateChildStatus(false));
  ValidateAccountProfileTreeEvaluator evaluator(executor);
  // The evaluator counts its own steps, and the range is set before Evaluate starts because both
  // use this same status; the preparations above ran on child statuses.
  status->SetRange(0, evaluator.CountSteps());
  if (!evaluator.Evaluate(status))
    throw ValidationFailure();
}

void ValidationProcess::Finish() {
  if (previous_default_status_) {
    ExecutorCommand::SetDefaultStatus(previous_default_status_);
    if (Storage* storage = GetExecutor()->GetStorage())
      storage->SetStatus(previous_default_status_);
    // With the field cleared, a second Finish leaves the statuses alone.
    previous_default_status_ = StatusPtr();
  }
  WorkerProcess::Finish();
}

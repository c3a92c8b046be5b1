/*
 * Runs the detection scripts for one kind of settings tree as a worker process and reports the
 * outcome through the shared status. Execute wraps DetectScripts, turns failures into log entries
 * or an error code, and marks the status finished at the end. DetectScripts picks one of two
 * detections by the kind and tells whether it went through.
 */
#include "engine/request/tree/detect_script_process.h"

#include <exception>
#include <utility>

#include "engine/accounts/detect_account_profile_tree_evaluator.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/detect_favrik_migration.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "platform/win/error.h"
#include "shared/logs/log.h"

namespace {

constexpr int kWorkerMode = 4;
constexpr win::UINT kGeneralErrorsString = 9606;
constexpr win::UINT kDetectionFailedString = 9607;

// Raised inside the detection when the scripts could not all run.
struct DetectionFailure {};

// Falls back to -1 when the system holds no error, so a caught exception does not pass as code 0.
std::int32_t LastErrorOrMinusOne() {
  const win::DWORD error = win::GetLastError();
  return error ? static_cast<std::int32_t>(error) : -1;
}

}  // namespace

DetectScriptProcess::DetectScriptProcess(ExecutorThread& executor,
                                         const StatusPtr& status,
                                         std::int32_t kind,
                                         std::string folder)
    : WorkerProcess(status, &executor, kWorkerMode), kind_(kind), folder_(std::move(folder)) {}

std::unique_ptr<ExecStatusProcess> DetectScriptProcess::Make(ExecutorThread& executor,
                                                             std::int32_t kind,
                                                             const std::string& folder,
                                                             const StatusPtr& status) {
  return std::make_unique<DetectScriptProcess>(executor, status, kind, folder);
}

bool DetectScriptProcess::Execute() {
  WorkerProcess::Execute();
  const StatusPtr status = GetStatus();
  std::int32_t error = 0;
  try {
    // The scope lives inside the try block, so it has ended before a handler below runs.
    CommandCountingScope scope(status, true, GetExecutor()->GetStorage());
    if (!DetectScripts(status))
      throw DetectionFailure();
  } catch (const std::exception& exception) {
    // The last error is read before anything is logged, since further calls could overwrite it.
    error = LastErrorOrMinusOne();
    ExecutorLogs::WriteDebug(
        std::string("Exception caught in DetectScriptProcess::DetectThreadFunction() : ") +
            exception.what(),
        0);
  } catch (const DetectionFailure&) {
    ExecutorLogs::ResumeLogs();
    if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
      log->SetContext(LoadEngineString(kGeneralErrorsString));
    // A cancelled run is no failure to report, so it writes no failure text.
    if (!status->IsCancelled()) {
      const std::string text = LoadEngineString(kDetectionFailedString);
      ExecutorLogs::WriteDebug(text, 0);
      ExecutorLogs::WriteEvent(text, 0);
    }
  }
  // An error the status already carries is kept, as it came from closer to the cause.
  if (!status->HasError())
    status->SetErrorCode(error);
  // The error code is set first, so that whoever sees the status finished also finds its final
  // code.
  status->SetFinished(true);
  succeeded_ = !status->IsCancelled() && !status->HasError();
  return succeeded_;
}

bool DetectScriptProcess::DetectScripts(const StatusPtr& status) {
  ExecutorThread& executor = *GetExecutor();
  // The tree is dereferenced before the kind is looked at, so a current tree must exist for every
  // kind.
  SettingsTree& tree = *executor.GetSettingsTreeManager().GetCurrentTree(kind_);
  if (kind_ == SettingsTreeManager::kFavrik) {
    DetectFavrikMigration detection(executor, status);
    // An Initialize that returns false counts as success and skips Execute. Finish runs in both
    // cases.
    const bool listed = !detection.Initialize() || detection.Execute();
    detection.Finish();
    return listed;
  }
  // Once for the logged-on user, or once per selected account profile.
  DetectAccountProfileTreeEvaluator detection(executor, kind_, folder_);
  // The range is set from the counted steps before Evaluate starts, so that progress has its full
  // scale from the beginning.
  status->SetRange(0, detection.CountSteps());
  if (!detection.Evaluate(status))
    return false;
  // Reached after a full evaluation; a failed one returns earlier and does not mark the tree as
  // built here.
  tree.SetBuilt(true);
  return true;
}

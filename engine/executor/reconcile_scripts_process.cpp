/*
 * Runs the script comparison as a worker process and reduces its status to one result. The
 * differing scripts stay in the executor's script state, where HasDifferences looks them up, so
 * its answer reflects whatever comparison last filled that state.
 */
#include "engine/executor/reconcile_scripts_process.h"

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"

namespace {

// The worker mode of the process runner.
constexpr int kWorkerMode = 4;

}  // namespace

ReconcileScriptsProcess::ReconcileScriptsProcess(ExecutorThread* executor, const StatusPtr& status)
    : WorkerProcess(status, executor, kWorkerMode) {}

bool ReconcileScriptsProcess::Execute() {
  WorkerProcess::Execute();
  StatusPtr status = GetStatus();
  ExecutorScriptState& scripts = GetExecutor()->GetScriptState();
  status->SetRange(0, scripts.CountScriptFiles());
  scripts.CompareScripts(status);
  // Read before SetFinished, so the result reflects the comparison alone.
  const bool succeeded = !status->IsCancelled() && !status->HasError();
  status->SetFinished(true);
  succeeded_ = succeeded;
  return succeeded;
}

bool ReconcileScriptsProcess::HasDifferences() const {
  ExecutorScriptState& scripts = GetExecutor()->GetScriptState();
  return !scripts.GetServerScripts().empty() || !scripts.GetClientScripts().empty();
}

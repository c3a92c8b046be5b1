/*
 * Runs the detection script of each top-level item of the Application tree again, one after the
 * other. Execute fetches the tree, works out its scripts folder once, and gives each run a child
 * of the process's status. A cancellation during a run ends the loop, and the outcome is kept in
 * succeeded_ as well as returned.
 */
#include "engine/settings/merging_application_paths_process.h"

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr int kWorkerMode = 4;
constexpr win::UINT kDetectingString = 9605;

}  // namespace

MergingApplicationPathsProcess::MergingApplicationPathsProcess(ExecutorThread& executor,
                                                               const StatusPtr& status)
    : WorkerProcess(status, &executor, kWorkerMode) {}

MergingApplicationPathsProcess::~MergingApplicationPathsProcess() = default;

bool MergingApplicationPathsProcess::Execute() {
  ExecTalvoraProcess::Execute();
  ExecutorThread& executor = *GetExecutor();
  ExecutorScriptState& scripts = executor.GetScriptState();
  const StatusPtr status = GetStatus();
  SettingsTreePtr tree =
      executor.GetSettingsTreeManager().GetTree(SettingsTreeManager::kApplication, StatusPtr());
  // A reference into the tree; `tree` keeps it alive through the loop.
  const auto& applications = tree->GetRoot().children;
  // One step per application: with three items the status runs from 0 to 3.
  status->SetRange(0, static_cast<std::int32_t>(applications.size()));
  // An item's relative script path is relative to its tree's folder, as the evaluators take it.
  const std::string folder = scripts.GetTreeScriptsFolder(*tree);
  for (const auto& application : applications) {
    const std::string script = application->item.GetScriptPath();
    // The joined path is for display; the script run below takes the script and the folder
    // separately.
    const std::string shown =
        folder.empty() ? script : FilePath(FilePath(folder), script).GetString();
    status->SetStatusText(FormatString(LoadEngineString(kDetectingString).c_str(), shown.c_str()));
    scripts.RunDetectionScript(status->CreateChildStatus(true), script, folder);
    // Checked before the step is counted, so a cancelled application does not advance the
    // progress.
    if (status->IsCancelled())
      break;
    status->IncrementStatus();
  }
  status->SetFinished(true);
  succeeded_ = !status->IsCancelled() && !status->HasError();
  return succeeded_;
}

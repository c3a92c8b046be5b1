// The script state's part in a guided migration: the chosen applications' scripts made before a
// pass, and the applications' paths detected again before an apply.
#include <optional>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/making_favrik_scripts_process.h"
#include "engine/settings/merging_application_paths_process.h"
#include "engine/settings/settings_tree_manager.h"
#include "shared/errors/com_exception.h"
#include "shared/process/status_scopes.h"

void ExecutorScriptState::MakeGuidedScripts(const SettingsTree& tree) {
  if (guided_scripts_made_ || !executor_ || tree.GetKind() != SettingsTreeManager::kFavrik ||
      !tree.IsBuilt())
    return;
  const StatusPtr making_status(new Status(0, 100));
  std::optional<ChildStatusScope> child;
  if (status_)
    child.emplace(status_, making_status);
  try {
    DeleteFavrikScriptFiles();
    MakingFavrikScriptsProcess making(*executor_, making_status);
    if (making.Initialize()) {
      making.Execute();
      making.Finish();
    }
  } catch (const ComException& exception) {
    // The tree's items then find no scripts, as the walk reports for each.
    ExecutorLogs::WriteEvent(exception.what(), 0);
  }
  guided_scripts_made_ = true;
}

bool ExecutorScriptState::MergeApplicationPaths(const StatusPtr& status) {
  if (!executor_)
    return false;
  MergingApplicationPathsProcess merging(*executor_, status);
  if (!merging.Initialize())
    return false;
  if (merging.StartThread())
    merging.WaitPumpingMessages();
  merging.Finish();
  return merging.HasSucceeded();
}

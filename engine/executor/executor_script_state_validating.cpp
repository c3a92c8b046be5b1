// The validating run of the script state.
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/script_strings.h"
#include "engine/executor/validating_evaluator.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "shared/logs/log.h"

void ExecutorScriptState::RunValidating(const StatusPtr& status) {
  BeginRun(status);
  // Emptied before the walk, so that entries of an earlier validation do not mix with this one's.
  if (Log* tree_log = ExecutorLogs::GetLog(ExecutorLogs::kTreeLog))
    tree_log->Delete();
  validating_ = true;
  for (const ShareableReferenceCounterPtr<SettingsTree>& tree : GetStoredTrees()) {
    if (status_->IsCancelled())
      break;
    // Unlike the storing and applying runs, this one does not call MakeGuidedScripts, so
    // validating neither deletes nor makes script files.
    tree_scripts_ = tree->IsGuidedMigration();
    ValidatingEvaluator evaluator(*this, tree, status_);
    evaluator.SetScriptsFolder(GetTreeScriptsFolder(*tree));
    evaluator.Evaluate(status_);
  }
  // Both flags hold for the walk only; a break on cancellation also passes here and clears them.
  tree_scripts_ = false;
  validating_ = false;
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log->SetContext(LoadEngineString(kGeneralErrorsString));
}

// Needs no run in progress: each tree gets a temporary evaluator with a null status, and no
// selected tree gives 0.
std::int32_t ExecutorScriptState::CountValidateItems() {
  std::int32_t count = 0;
  for (const ShareableReferenceCounterPtr<SettingsTree>& tree : GetStoredTrees())
    count += ValidatingEvaluator(*this, tree, nullptr).CountItems();
  return count;
}

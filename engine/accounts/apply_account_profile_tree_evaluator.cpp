/*
 * Counts the items that applying the settings trees will take, and runs that applying for one
 * profile once its names are with the script state.
 */
#include "engine/accounts/apply_account_profile_tree_evaluator.h"

#include "engine/executor/applying_evaluator.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"

namespace {

// A null tree counts as not built.
bool IsBuilt(const SettingsTreePtr& tree) {
  return tree && tree->IsBuilt();
}

}  // namespace

ApplyAccountProfileTreeEvaluator::ApplyAccountProfileTreeEvaluator(ExecutorThread& executor)
    : AccountProfileTreeEvaluator(executor) {}

std::int32_t ApplyAccountProfileTreeEvaluator::CountOwnSteps() {
  SettingsTreeManager& trees = GetExecutor().GetSettingsTreeManager();
  std::int32_t count = 0;
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    if (!IsBuilt(trees.GetCurrentTree(kind)) && !IsBuilt(trees.GetTemplateTree(kind)))
      continue;
    // CountOwnSteps is given no status, so the evaluator made just for counting gets a throwaway
    // one.
    const StatusPtr counting(new Status(0, 100));
    count += ApplyingEvaluator(GetExecutor().GetScriptState(), trees.GetTree(kind, StatusPtr()),
                               counting)
                 .CountItems();
  }
  return count;
}

bool ApplyAccountProfileTreeEvaluator::EvaluateProfile(const StatusPtr& status,
                                                       const AccountProfileMap::Iterator&) {
  // In multi-user mode EvaluateMappedProfile has already handed over the same names; in
  // single-user mode this is the only call.
  HandOverProfile();
  GetExecutor().GetScriptState().RunApplying(status);
  return !status->IsCancelled();
}

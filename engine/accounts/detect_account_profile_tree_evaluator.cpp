/*
 * Runs one folder's detection scripts as a step of the profile walk, counting and running from the
 * same folder name so that progress fits the work.
 */
#include "engine/accounts/detect_account_profile_tree_evaluator.h"

#include <utility>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"

DetectAccountProfileTreeEvaluator::DetectAccountProfileTreeEvaluator(ExecutorThread& executor,
                                                                     std::int32_t tree_kind,
                                                                     std::string script_folder)
    : AccountProfileTreeEvaluator(executor),
      tree_kind_(tree_kind),
      script_folder_(std::move(script_folder)) {}

std::int32_t DetectAccountProfileTreeEvaluator::CountOwnSteps() {
  return GetExecutor().GetScriptState().CountApprovedScripts(script_folder_);
}

bool DetectAccountProfileTreeEvaluator::EvaluateProfile(const StatusPtr& status,
                                                        const AccountProfileMap::Iterator&) {
  // Must come first: DetectScripts is given no profile, so the script state has to hold it
  // already.
  HandOverProfile();
  GetExecutor().GetScriptState().DetectScripts(status, tree_kind_, script_folder_);
  // Only cancellation stops the walk; no script outcome is examined here.
  return !status->IsCancelled();
}

/*
 * Runs the script state's validating pass for one profile at a time, with the step count taken
 * from the same script state.
 */
#include "engine/accounts/validate_account_profile_tree_evaluator.h"

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"

ValidateAccountProfileTreeEvaluator::ValidateAccountProfileTreeEvaluator(ExecutorThread& executor)
    : AccountProfileTreeEvaluator(executor) {}

std::int32_t ValidateAccountProfileTreeEvaluator::CountOwnSteps() {
  return GetExecutor().GetScriptState().CountValidateItems();
}

bool ValidateAccountProfileTreeEvaluator::EvaluateProfile(const StatusPtr& status,
                                                          const AccountProfileMap::Iterator&) {
  ExecutorScriptState& scripts = GetExecutor().GetScriptState();
  // The path and account name must be set before the run, since the script state is shared by
  // successive profiles and would still hold the previous one's.
  scripts.SetProfilePath(GetProfilePath());
  scripts.SetProfileAccountName(GetAccountName());
  scripts.RunValidating(status);
  return !status->IsCancelled();
}

/*
 * Runs the script state's storing pass for a profile, unless the storage is a live machine that
 * needs none; the step count and the pass ask the same question, so they agree.
 */
#include "engine/accounts/store_account_profile_tree_evaluator.h"

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/storage/storage.h"

StoreAccountProfileTreeEvaluator::StoreAccountProfileTreeEvaluator(ExecutorThread& executor)
    : AccountProfileTreeEvaluator(executor) {}

bool StoreAccountProfileTreeEvaluator::IsStoredPerProfile() const {
  Storage* storage = GetExecutor().GetStorage();
  // False needs a storage that meets all five conditions; without a storage the answer is true.
  return !(storage && storage->IsLiveMachine() && !storage->HasCapability1() &&
           storage->HasCapability3() && storage->CanEnumerateFiles() &&
           storage->CanEnumerateRegistry());
}

std::int32_t StoreAccountProfileTreeEvaluator::CountOwnSteps() {
  return IsStoredPerProfile() ? GetExecutor().GetScriptState().CountStoreItems() : 0;
}

bool StoreAccountProfileTreeEvaluator::EvaluateProfile(const StatusPtr& status,
                                                       const AccountProfileMap::Iterator&) {
  if (!IsStoredPerProfile())
    return true;
  // Must come before RunStoring, which is given only the status and not the profile.
  HandOverProfile();
  GetExecutor().GetScriptState().RunStoring(status);
  return !status->IsCancelled();
}

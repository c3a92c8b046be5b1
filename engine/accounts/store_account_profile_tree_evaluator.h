// The storing passes of a migration, once for the logged-on user or once per selected profile:
// StoreAccountProfileTreeEvaluator walks the built settings trees with their store functions.
#ifndef ENGINE_ACCOUNTS_STORE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
#define ENGINE_ACCOUNTS_STORE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

#include "engine/accounts/account_profile_tree_evaluator.h"

class StoreAccountProfileTreeEvaluator : public AccountProfileTreeEvaluator {
 public:
  explicit StoreAccountProfileTreeEvaluator(ExecutorThread& executor);

  // The script state's storing steps; 0 when the storage is not stored per profile.
  std::int32_t CountOwnSteps() override;
  // Hands the profile to the script state and runs its storing pass.
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;

 private:
  // A live machine that keeps its files and registry where they are (enumerable in place, without
  // capability 1, with capability 3) is not stored per profile.
  bool IsStoredPerProfile() const;
};

#endif  // ENGINE_ACCOUNTS_STORE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

// The validating pass after an apply, once for the logged-on user or once per selected profile:
// ValidateAccountProfileTreeEvaluator walks the built settings trees with their validate
// functions.
#ifndef ENGINE_ACCOUNTS_VALIDATE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
#define ENGINE_ACCOUNTS_VALIDATE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

#include "engine/accounts/account_profile_tree_evaluator.h"

class ValidateAccountProfileTreeEvaluator : public AccountProfileTreeEvaluator {
 public:
  explicit ValidateAccountProfileTreeEvaluator(ExecutorThread& executor);

  // The script state's validating steps.
  std::int32_t CountOwnSteps() override;
  // Hands the profile to the script state and runs its validating pass.
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;
};

#endif  // ENGINE_ACCOUNTS_VALIDATE_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

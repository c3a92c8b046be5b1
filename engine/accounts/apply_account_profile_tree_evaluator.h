// ApplyAccountProfileTreeEvaluator: the applying pass of the settings trees, once for the
// logged-on user or once per selected profile.
#ifndef ENGINE_ACCOUNTS_APPLY_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
#define ENGINE_ACCOUNTS_APPLY_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

#include "engine/accounts/account_profile_tree_evaluator.h"

class ApplyAccountProfileTreeEvaluator : public AccountProfileTreeEvaluator {
 public:
  explicit ApplyAccountProfileTreeEvaluator(ExecutorThread& executor);

  // The items to apply of each settings tree that is built, or whose template is.
  std::int32_t CountOwnSteps() override;
  // Hands the profile to the script state and applies the settings trees.
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;
};

#endif  // ENGINE_ACCOUNTS_APPLY_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

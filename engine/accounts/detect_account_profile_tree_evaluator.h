// DetectAccountProfileTreeEvaluator: the detection scripts of one folder run into the settings
// tree of one kind, once for the logged-on user or once per selected profile.
#ifndef ENGINE_ACCOUNTS_DETECT_ACCOUNT_PROFILE_TREE_EVALUATOR_H_
#define ENGINE_ACCOUNTS_DETECT_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

#include <string>

#include "engine/accounts/account_profile_tree_evaluator.h"

class DetectAccountProfileTreeEvaluator : public AccountProfileTreeEvaluator {
 public:
  // `tree_kind` is the settings tree the scripts of `script_folder` fill.
  DetectAccountProfileTreeEvaluator(ExecutorThread& executor,
                                    std::int32_t tree_kind,
                                    std::string script_folder);

  // The approved detection scripts of the folder.
  std::int32_t CountOwnSteps() override;
  // Hands the profile to the script state and runs the folder's detection scripts.
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;

 private:
  std::int32_t tree_kind_;
  std::string script_folder_;
};

#endif  // ENGINE_ACCOUNTS_DETECT_ACCOUNT_PROFILE_TREE_EVALUATOR_H_

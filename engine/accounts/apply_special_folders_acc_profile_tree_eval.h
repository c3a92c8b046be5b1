// ApplySpecialFoldersAccProfileTreeEval: the applying pass of the special folders ("My Documents",
// "My Pictures", "My Music", "My Video") the user selected on the source, once for the logged-on
// user or once per selected profile. Each folder's captured content is copied to where the path
// map puts it; with the reset option the user's shell-folder values are pointed at the new place.
#ifndef ENGINE_ACCOUNTS_APPLY_SPECIAL_FOLDERS_ACC_PROFILE_TREE_EVAL_H_
#define ENGINE_ACCOUNTS_APPLY_SPECIAL_FOLDERS_ACC_PROFILE_TREE_EVAL_H_

#include <string>

#include "engine/accounts/account_profile_tree_evaluator.h"

class ApplySpecialFoldersAccProfileTreeEval : public AccountProfileTreeEvaluator {
 public:
  explicit ApplySpecialFoldersAccProfileTreeEval(ExecutorThread& executor);

  // One step per special folder.
  std::int32_t CountOwnSteps() override { return 4; }
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;

  // One folder (`key` also names its shell-folder value, `mapping_id` its path mapping). Skipped
  // silently without a complete mapping or a selected catalog entry; the copy reports itself.
  void ApplySpecialFolder(const std::string& key,
                          std::int32_t mapping_id,
                          const StatusPtr& status,
                          bool include_subfolders,
                          bool reset_location,
                          const AccountProfileMap::Iterator& position);
};

#endif  // ENGINE_ACCOUNTS_APPLY_SPECIAL_FOLDERS_ACC_PROFILE_TREE_EVAL_H_

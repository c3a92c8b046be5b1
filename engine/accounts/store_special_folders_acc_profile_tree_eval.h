// StoreSpecialFoldersAccProfileTreeEval: the storing pass of the special folders ("My Documents",
// "My Pictures", "My Music", "My Video") that the user selected, once for the logged-on user or
// once per selected profile; each stored folder's captured subtree is marked as a special
// folder's.
#ifndef ENGINE_ACCOUNTS_STORE_SPECIAL_FOLDERS_ACC_PROFILE_TREE_EVAL_H_
#define ENGINE_ACCOUNTS_STORE_SPECIAL_FOLDERS_ACC_PROFILE_TREE_EVAL_H_

#include "engine/accounts/account_profile_tree_evaluator.h"
#include "engine/storage/kyv_catalog.h"

class StoreSpecialFoldersAccProfileTreeEval : public AccountProfileTreeEvaluator {
 public:
  // The flag of the entries below a stored special folder.
  static constexpr std::uint32_t kSpecialFolderContent = 0x80000;

  explicit StoreSpecialFoldersAccProfileTreeEval(ExecutorThread& executor);

  // One step per special folder.
  std::int32_t CountOwnSteps() override { return 4; }
  bool EvaluateProfile(const StatusPtr& status,
                       const AccountProfileMap::Iterator& position) override;

 private:
  // Stores the folder of a selected special-folder entry, with its sub-folders or only its files.
  void StoreSpecialFolder(const StatusPtr& status,
                          const KYVConstIteratorPtr& entry,
                          bool sub_folders);
  // Sets kSpecialFolderContent on the catalog's entry of the folder and every entry below it.
  void MarkStoredFolder(const FileKYV& entry);
};

#endif  // ENGINE_ACCOUNTS_STORE_SPECIAL_FOLDERS_ACC_PROFILE_TREE_EVAL_H_

// The parameters of the user-tree requests: the tree parameters and the account-profile tree they
// are about. A Get writes the items of the executor's tree below ParentPath; a Set reads the
// wizard's selection into a private tree, below the node that ParentPath names.
#ifndef ENGINE_REQUEST_TREE_USER_PROFILE_TREE_PARAMETER_INFO_H_
#define ENGINE_REQUEST_TREE_USER_PROFILE_TREE_PARAMETER_INFO_H_

#include "engine/accounts/account_profile_tree.h"
#include "engine/request/tree_parameter_info.h"

class UserProfileTreeParameterInfo : public TreeParameterInfo {
 public:
  explicit UserProfileTreeParameterInfo(const AccountProfileTreePtr& tree);

  // The tree parameters, then the items of the node: written as the parameters ask (nothing
  // when the node does not exist), or read into it (the node made first when missing). A
  // ParentPath deeper than a tree may be is refused as unreadable.
  void Serialize(XMLArchive& archive) override;

  const AccountProfileTreePtr& GetTree() const { return tree_; }
  void SetTree(const AccountProfileTreePtr& tree) { tree_ = tree; }

 private:
  // The root for an empty ParentPath, else the node at that path; null when there is none.
  AccountProfileTree::Node* FindNode() const;

  AccountProfileTreePtr tree_;
};

#endif  // ENGINE_REQUEST_TREE_USER_PROFILE_TREE_PARAMETER_INFO_H_

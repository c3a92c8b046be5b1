// The parameters of the settings-tree requests: the tree parameters and the tree they are about.
// A Get writes the items of the engine's tree below ParentPath; a Set reads the wizard's
// selection into a private tree, below the node that ParentPath names.
#ifndef ENGINE_REQUEST_TREE_SETTINGS_TREE_PARAMETER_INFO_H_
#define ENGINE_REQUEST_TREE_SETTINGS_TREE_PARAMETER_INFO_H_

#include "engine/request/tree_parameter_info.h"
#include "engine/settings/settings_tree.h"

using SettingsTreePtr = ShareableReferenceCounterPtr<SettingsTree>;

class SettingsTreeParameterInfo : public TreeParameterInfo {
 public:
  explicit SettingsTreeParameterInfo(const SettingsTreePtr& tree);

  // The tree parameters, then the items of the node: written as the parameters ask (nothing
  // when the node does not exist), or read into it (the node made first when missing). A
  // ParentPath deeper than a settings tree may be is refused as unreadable.
  void Serialize(XMLArchive& archive) override;

  const SettingsTreePtr& GetTree() const { return tree_; }
  void SetTree(const SettingsTreePtr& tree) { tree_ = tree; }

 private:
  // The root for an empty ParentPath, else the node at that path; null when there is none.
  SettingsTree::Node* FindNode() const;

  SettingsTreePtr tree_;
};

#endif  // ENGINE_REQUEST_TREE_SETTINGS_TREE_PARAMETER_INFO_H_

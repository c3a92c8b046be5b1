/*
 * Adds a message tree to the tree parameters: ParentPath is resolved to a node, whose items are
 * written after them. A reader must call FindNode after Serialize, once ParentPath is known.
 */
#include "engine/request/validation/validation_tree_parameter_info.h"

#include "engine/request/message_tree.h"
#include "shared/paths/path.h"

void ValidationTreeParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  if (archive.IsLoading())
    return;
  if (MessageNode* node = FindNode())
    tree_->SerializeXML(archive, *node, *this);
}

MessageNode* ValidationTreeParameterInfo::FindNode() const {
  if (!tree_)
    return nullptr;
  if (GetParentPath().empty())
    return &tree_->GetRoot();
  return tree_->FindGroup(Path(GetParentPath()));
}

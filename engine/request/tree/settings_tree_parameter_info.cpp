/*
 * Joins the generic tree parameters with the items of one node. The base class goes first because
 * the parent path and the flags it reads decide which node is used and how its items are read or
 * written.
 */
#include "engine/request/tree/settings_tree_parameter_info.h"

#include <algorithm>
#include <string>

#include "platform/win/error.h"

namespace {

constexpr char kSeparator = '\\';

}  // namespace

SettingsTreeParameterInfo::SettingsTreeParameterInfo(const SettingsTreePtr& tree) : tree_(tree) {}

void SettingsTreeParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  const std::string& path = GetParentPath();
  // A path with n separators names n + 1 levels, so kMostDepth separators is already one level too
  // many. The check comes before the insertion below, so a refused path adds no nodes.
  if (archive.IsLoading() &&
      std::count(path.begin(), path.end(), kSeparator) >= SettingsTree::kMostDepth)
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                              win::ERROR_INVALID_PARAMETER);
  SettingsTree::Node* node = FindNode();
  if (!node) {
    if (archive.IsStoring())
      return;
    // "Desktop\Look" is inserted as "Look" below "Desktop"; a path without a separator goes
    // directly below the root.
    const std::size_t last = path.rfind(kSeparator);
    if (last == std::string::npos)
      tree_->InsertAtPath(SettingsObject(path), std::string());
    else
      tree_->InsertAtPath(SettingsObject(path.substr(last + 1)), path.substr(0, last));
    node = FindNode();
    if (!node)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_PARAMETER);
  }
  SettingsTree::XMLOptions options;
  options.parent_data_only = IsParentDataOnly();
  options.recurse = IsRecursive();
  options.selected_only = IsSelectedOnly();
  options.icons = this;
  tree_->SerializeNodeXML(archive, *node, options);
}

SettingsTree::Node* SettingsTreeParameterInfo::FindNode() const {
  if (GetParentPath().empty())
    return &tree_->GetRoot();
  return tree_->FindByPath(GetParentPath());
}

/*
 * Feeds a checked tree from tables keyed by item path. FillChildren inserts the scripted children
 * and marks the path as loaded; AreChildrenLoaded answers from those marks, and DeleteChildren
 * drops the item's mark so that it can be filled again.
 */
#include "controls/testing/scripted_tree.h"

#include "controls/window/checked_tree_item.h"

void ScriptedTree::Script(const std::string& path, std::vector<Child> children) {
  script_[path] = std::move(children);
}

bool ScriptedTree::AreChildrenLoaded(win::HTREEITEM item) {
  ++loaded_calls;
  return loaded_.count(GetItemPath(item)) != 0;
}

void ScriptedTree::SetChildrenLoaded(win::HTREEITEM item, bool loaded) {
  if (loaded)
    loaded_.insert(GetItemPath(item));
  else
    loaded_.erase(GetItemPath(item));
}

bool ScriptedTree::FillChildren(win::HTREEITEM item) {
  ++fill_calls;
  std::string path = GetItemPath(item);
  filled.push_back(path);
  auto found = script_.find(path);
  if (found != script_.end()) {
    for (const Child& child : found->second) {
      auto* data =
          new CheckedTreeItem(child.check, nullptr, 0, 0, 0, const_cast<char*>(child.name.c_str()),
                              0, child.branch ? 1 : 0);
      // Makes the tree view heed the item's child count, so a branch looks expandable while still
      // empty.
      data->Item().mask |= win::TVIF_CHILDREN;
      InsertItem(data, win::TVI_LAST, item);
    }
  }
  // A path without a script is marked as loaded too, with nothing inserted.
  loaded_.insert(path);
  return true;
}

bool ScriptedTree::HasChildItems(win::HTREEITEM item) {
  return GetChildItem(item) != nullptr;
}

bool ScriptedTree::DeleteChildren(win::HTREEITEM item) {
  loaded_.erase(GetItemPath(item));
  return CheckedTreeControl::DeleteChildren(item);
}

int ScriptedTree::CompareItems(win::LPARAM data1, win::LPARAM data2) {
  ++compare_calls;
  // Names without a rank get 0; ranks 1 and 3 give -2, which puts the first item before the
  // second.
  auto rank = [&](win::LPARAM data) {
    const char* text = reinterpret_cast<TreeItem*>(data)->Item().pszText;
    auto found = ranks_.find(text ? text : "");
    return found == ranks_.end() ? 0 : found->second;
  };
  return rank(data1) - rank(data2);
}

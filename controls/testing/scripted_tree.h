// ScriptedTree: a checked tree whose children come from a table instead of from the engine, and
// that counts how often the tree window asks it to fill, whether children are loaded and to
// compare items. The tests' stand-in for the XML tree.
#ifndef CONTROLS_TESTING_SCRIPTED_TREE_H_
#define CONTROLS_TESTING_SCRIPTED_TREE_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/window/checked_tree_control.h"

class ScriptedTree : public CheckedTreeControl {
 public:
  struct Child {
    std::string name;
    bool branch = false;  // declares children (they come when it is expanded)
    int check = 1;
  };

  explicit ScriptedTree(win::DWORD style_flags) : CheckedTreeControl(style_flags, 0) {}

  // The children that filling the item of `path` gives ("" for the top level).
  void Script(const std::string& path, std::vector<Child> children);
  // The sort rank of a name (CompareItems orders by it).
  void Rank(const std::string& name, int rank) { ranks_[name] = rank; }

  bool AreChildrenLoaded(win::HTREEITEM item) override;
  void SetChildrenLoaded(win::HTREEITEM item, bool loaded) override;
  bool FillChildren(win::HTREEITEM item) override;
  bool HasChildItems(win::HTREEITEM item) override;
  bool DeleteChildren(win::HTREEITEM item) override;
  int CompareItems(win::LPARAM data1, win::LPARAM data2) override;

  int fill_calls = 0;
  int loaded_calls = 0;
  int compare_calls = 0;
  // The paths filled, in order ("" for the top level).
  std::vector<std::string> filled;

 private:
  std::map<std::string, std::vector<Child>> script_;
  std::map<std::string, int> ranks_;
  std::set<std::string> loaded_;
};

#endif  // CONTROLS_TESTING_SCRIPTED_TREE_H_

// CheckedTreeItem: the data object of every item of a checked tree: its check state (0 checked,
// 1 unchecked, 2 partly checked, 3 no check box), whether it is enabled, and its own copy of the
// label. The state image follows both: 1 to 4 for the states, 5 for a disabled item.
#ifndef CONTROLS_WINDOW_CHECKED_TREE_ITEM_H_
#define CONTROLS_WINDOW_CHECKED_TREE_ITEM_H_

#include <string>

#include "controls/window/tree_item.h"

namespace check_state {
inline constexpr int kChecked = 0;
inline constexpr int kUnchecked = 1;
inline constexpr int kPartial = 2;
inline constexpr int kNoBox = 3;
inline constexpr int kDisabledImage = 5;
}  // namespace check_state

class CheckedTreeItem : public TreeItem {
 public:
  CheckedTreeItem(int check_state,
                  win::HTREEITEM item = nullptr,
                  win::UINT mask = 0,
                  int image = 0,
                  int selected_image = 0,
                  char* text = nullptr,
                  int text_capacity = 0,
                  int children = 0);
  CheckedTreeItem(const CheckedTreeItem&) = delete;
  CheckedTreeItem& operator=(const CheckedTreeItem&) = delete;
  ~CheckedTreeItem() override = default;

  virtual int GetCheckState() const { return check_state_; }
  virtual void SetCheckState(int state);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  // Keeps a copy of a text given with capacity 0 (not the callback marker).
  void SetText(char* text, int capacity);
  // The item's handle once inserted (adds TVIF_HANDLE).
  void SetHandle(win::HTREEITEM item);

 private:
  int check_state_ = check_state::kUnchecked;
  bool enabled_ = true;
  std::string text_;
};

#endif  // CONTROLS_WINDOW_CHECKED_TREE_ITEM_H_

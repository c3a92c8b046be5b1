/*
 * Holds a check state and an enabled flag and turns the pair into a state image number in the item
 * structure. Each change goes through SetCheckState, the one place that picks the image.
 */
#include "controls/window/checked_tree_item.h"

CheckedTreeItem::CheckedTreeItem(int check_state,
                                 win::HTREEITEM item,
                                 win::UINT mask,
                                 int image,
                                 int selected_image,
                                 char* text,
                                 int text_capacity,
                                 int children)
    : TreeItem(item, mask | win::TVIF_PARAM, image, selected_image, 0, 0, nullptr, 0, children, 0) {
  // The tree reads this back as a TreeItem pointer; the addresses agree because TreeItem is the
  // only base.
  Item().lParam = reinterpret_cast<win::LPARAM>(this);
  SetText(text, text_capacity);
  SetCheckState(check_state);
}

void CheckedTreeItem::SetCheckState(int state) {
  // Kept even while disabled, so SetEnabled can bring the right image back. Partial, 2, shows
  // image 3 when enabled.
  check_state_ = state;
  if (!enabled_)
    SetState(win::INDEXTOSTATEIMAGEMASK(check_state::kDisabledImage));
  else if (state >= check_state::kChecked && state <= check_state::kNoBox)
    SetState(win::INDEXTOSTATEIMAGEMASK(static_cast<win::UINT>(state) + 1));
}

void CheckedTreeItem::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  SetCheckState(check_state_);
}

void CheckedTreeItem::SetText(char* text, int capacity) {
  if (text && text != win::LPSTR_TEXTCALLBACK && capacity == 0) {
    text_ = text;
    TreeItem::SetText(text_.data(), 0);
  } else {
    TreeItem::SetText(text, capacity);
  }
}

void CheckedTreeItem::SetHandle(win::HTREEITEM item) {
  Item().hItem = item;
  Item().mask |= win::TVIF_HANDLE;
}

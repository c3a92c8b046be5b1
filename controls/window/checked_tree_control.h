// CheckedTreeControl: a tree window whose items carry check states (in CheckedTreeItem data
// objects): parents follow their children (partly checked when they differ), checking an item
// carries its descendants, and the user toggles items by their state icon or the space bar.
#ifndef CONTROLS_WINDOW_CHECKED_TREE_CONTROL_H_
#define CONTROLS_WINDOW_CHECKED_TREE_CONTROL_H_

#include "controls/window/checked_state_image_list.h"
#include "controls/window/talvora_tree_control.h"

class CheckedTreeItem;

class CheckedTreeControl : public TalvoraTreeControl {
 public:
  // Throws mfc::CResourceException when the state images cannot be made.
  CheckedTreeControl(win::DWORD style_flags, win::UINT empty_text_id);

  bool Initialize(mfc::CImageList* image_list) override;
  // Unchecks the item and its descendants, deletes it and brings its former parent and that
  // parent's ancestors up to date.
  bool DeleteItem(win::HTREEITEM item) override;
  void SelectWithSavedFlags(win::HTREEITEM item) override;

  // Inserts the object's item under `parent` after `insert_after`; the object learns its handle.
  virtual win::HTREEITEM InsertItem(CheckedTreeItem* item,
                                    win::HTREEITEM insert_after,
                                    win::HTREEITEM parent);
  virtual void SetItemCheck(win::HTREEITEM item, int state, bool with_children);
  virtual int GetItemCheck(win::HTREEITEM item);
  virtual void UpdateStateFromChildren(win::HTREEITEM item);
  virtual void RecomputeTopLevel();
  virtual void CheckAll(bool check);
  virtual void SetLeavesCheck(win::HTREEITEM item, int state);
  virtual void ToggleCheck(CheckedTreeItem* data);
  virtual void ToggleFromChecked(CheckedTreeItem* data);
  virtual void ToggleFromUnchecked(CheckedTreeItem* data);
  virtual void ToggleFromPartial(CheckedTreeItem* data);
  virtual void SetChildrenCheck(win::HTREEITEM item, int state);
  virtual void SetAncestorsCheck(win::HTREEITEM item, int state);

  // The item's data object, or null.
  CheckedTreeItem* GetData(win::HTREEITEM item);
  CheckedStateImageList& GetStateImages() { return state_images_; }

 protected:
  win::LRESULT Dispatch(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  // Toggles the item under the point when it is on its state icon; false otherwise.
  bool ToggleAt(win::LPARAM point);
  void SetWithDescendants(CheckedTreeItem* data, int state);

  CheckedStateImageList state_images_;
  bool scroll_repaint_pending_ = false;
};

#endif  // CONTROLS_WINDOW_CHECKED_TREE_CONTROL_H_

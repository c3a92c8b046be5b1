// TreeListControl: a report list whose first column is covered by a tree window, one list row
// per visible tree item, so that the other columns line up with the tree's items. Rows follow
// the tree as items expand and collapse; the selection and the vertical scroll position of list
// and tree are kept together; the tree's notifications reach the list, which hands them back to
// the tree first.
#ifndef CONTROLS_TREELIST_TREE_LIST_CONTROL_H_
#define CONTROLS_TREELIST_TREE_LIST_CONTROL_H_

#include <memory>

#include "controls/window/pane_list_control.h"
#include "platform/ui/tree_ctrl.h"

class TreeListControl : public PaneListControl {
 public:
  // Adds style bit 0x100000 (child notifications reach the message map).
  TreeListControl(win::DWORD style_flags, win::UINT empty_text_id);
  ~TreeListControl() override;

  // Creates the tree the first time and places it over its column; every time, the tree's item
  // height becomes the row height and the panes are laid out again.
  bool Initialize(mfc::CImageList* normal, mfc::CImageList* small, mfc::CImageList* state) override;
  // Deletes every row and every tree item.
  bool DeleteAllItems() override;
  // Collapses the row's item, deletes its row and its visible descendants' rows and deletes the
  // item from the tree; false without an item at the row.
  bool DeleteItem(int row) override;

  virtual int GetRowHeight() { return 14; }
  // Collapses the item (its descendants' rows go) and deletes its children from the tree.
  virtual bool RemoveChildren(win::HTREEITEM item);
  // As DeleteItem, for an item given directly (its row only when it is visible).
  virtual bool DeleteTreeItem(win::HTREEITEM item);
  virtual std::unique_ptr<mfc::CTreeCtrl> CreateTreeWindow();
  virtual void OnCollapsed(win::HTREEITEM, int) {}
  // Deletes, once per child of the item, the row at `row`.
  virtual void DeleteChildRows(win::HTREEITEM item, int row);
  // Inserts the rows of the item's children from `row` on; none here.
  virtual void InsertChildRows(win::HTREEITEM, int) {}
  virtual void OnExpanding(win::HTREEITEM, int) {}
  virtual void OnTreeKey(int) {}
  virtual void OnTreeDoubleClick() {}

  // The number of visible items before the item (the row it has); -1 when it is not visible.
  int RowOfItem(win::HTREEITEM item) const;
  // The item of a row; null beyond the last row.
  win::HTREEITEM ItemAtRow(int row) const;
  mfc::CTreeCtrl* GetTreeWindow() const { return tree_.get(); }

 protected:
  bool OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) override;
  bool OnChildNotify(win::UINT message,
                     win::WPARAM wparam,
                     win::LPARAM lparam,
                     win::LRESULT* result) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

  // Deletes every row and builds them again from the tree.
  void RebuildRows();
  // Inserts the rows of the item's children and of their expanded descendants from `row` on;
  // answers the row after them.
  int InsertSubtreeRows(win::HTREEITEM item, int row);
  // Deletes the rows of the item's visible descendants, which start at `row`.
  void DeleteSubtreeRows(win::HTREEITEM item, int row);
  bool IsItemExpanded(win::HTREEITEM item) const;
  // Scrolls the list to the tree's first visible item.
  void SynchronizeScroll();

 private:
  win::HTREEITEM NextVisible(win::HTREEITEM item) const;
  void OnTreeNotify(const win::NMHDR& header);

  std::unique_ptr<mfc::CTreeCtrl> tree_;
  int tree_column_ = 0;
};

#endif  // CONTROLS_TREELIST_TREE_LIST_CONTROL_H_

// TreeItem and TreeInsertItem: the tree view's item and insertion descriptions behind a virtual
// destructor. Tree item data objects derive from TreeItem, so a window that owns them can delete
// them without knowing their kind.
#ifndef CONTROLS_WINDOW_TREE_ITEM_H_
#define CONTROLS_WINDOW_TREE_ITEM_H_

#include "platform/ui/common_controls.h"

class TreeItem {
 public:
  TreeItem(win::HTREEITEM item = nullptr,
           win::UINT mask = 0,
           int image = 0,
           int selected_image = 0,
           win::UINT state = 0,
           win::UINT state_mask = 0,
           char* text = nullptr,
           int text_capacity = 0,
           int children = 0,
           win::LPARAM data = 0);
  TreeItem(const TreeItem& other) = default;
  TreeItem& operator=(const TreeItem& other) = default;
  virtual ~TreeItem() = default;

  // Adds TVIF_TEXT when the text is not null.
  void SetText(char* text, int capacity);
  // Adds TVIF_STATE to the mask and the state image bits to the state mask.
  void SetState(win::UINT state);
  win::TVITEM& Item() { return item_; }
  const win::TVITEM& Item() const { return item_; }

 private:
  win::TVITEM item_;
};

class TreeInsertItem {
 public:
  TreeInsertItem() : insert_{} {}
  explicit TreeInsertItem(const win::TVINSERTSTRUCT& insert) : insert_(insert) {}
  TreeInsertItem(const TreeItem& item, win::HTREEITEM parent, win::HTREEITEM insert_after)
      : insert_{parent, insert_after, item.Item()} {}
  virtual ~TreeInsertItem() = default;

  win::TVINSERTSTRUCT& Insert() { return insert_; }

 private:
  win::TVINSERTSTRUCT insert_;
};

#endif  // CONTROLS_WINDOW_TREE_ITEM_H_

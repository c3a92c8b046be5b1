// ListItem and ListColumn: the list view's item and column descriptions behind a virtual
// destructor, so that row data objects and column definitions can build on them.
#ifndef CONTROLS_WINDOW_LIST_ITEM_H_
#define CONTROLS_WINDOW_LIST_ITEM_H_

#include "platform/ui/common_controls.h"

namespace Talvora {

class ListItem {
 public:
  ListItem(win::UINT mask = 0,
           int item = 0,
           int sub_item = 0,
           win::UINT state = 0,
           win::UINT state_mask = 0,
           char* text = nullptr,
           int text_capacity = 0,
           int image = 0,
           win::LPARAM param = 0,
           int indent = 0);
  ListItem(const ListItem& other) = default;
  ListItem& operator=(const ListItem& other) = default;
  virtual ~ListItem() = default;

  // Adds LVIF_TEXT when the text is not null.
  void SetText(char* text, int capacity);
  win::LVITEM& Item() { return item_; }
  const win::LVITEM& Item() const { return item_; }

 private:
  win::LVITEM item_;
};

class ListColumn {
 public:
  ListColumn(win::UINT mask = 0,
             int format = 0,
             int width = 0,
             char* text = nullptr,
             int text_capacity = 0,
             int sub_item = 0,
             int image = 0,
             int order = 0);
  ListColumn(const ListColumn& other) = default;
  ListColumn& operator=(const ListColumn& other) = default;
  virtual ~ListColumn() = default;

  // The format's two low bits (LVCFMT_LEFT, RIGHT, CENTER); setting adds LVCF_FMT.
  int GetJustification() const { return column_.fmt & win::LVCFMT_JUSTIFYMASK; }
  void SetJustification(int justification);
  // Adds LVCF_TEXT.
  void SetText(char* text, int capacity);
  win::LVCOLUMN& Column() { return column_; }
  const win::LVCOLUMN& Column() const { return column_; }

 private:
  win::LVCOLUMN column_;
};

}  // namespace Talvora

#endif  // CONTROLS_WINDOW_LIST_ITEM_H_

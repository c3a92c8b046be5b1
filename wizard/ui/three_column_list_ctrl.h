// A report list of three text columns with one icon in front of every row; a click on a column
// header sorts by that column (ascending for a new column, the other way for the same one).
#ifndef WIZARD_UI_THREE_COLUMN_LIST_CTRL_H_
#define WIZARD_UI_THREE_COLUMN_LIST_CTRL_H_

#include <array>
#include <string>

#include "platform/ui/image_list.h"
#include "platform/ui/list_ctrl.h"

class ThreeColumnListCtrl : public mfc::CListCtrl {
 public:
  using Texts = std::array<std::string, 3>;

  // The icon and the three column titles are resource numbers. Raises the resource exception
  // when the image list cannot be made.
  ThreeColumnListCtrl(win::UINT icon_id, win::UINT title0, win::UINT title1, win::UINT title2);
  ~ThreeColumnListCtrl() override;

  // The icon, the three columns (a third of the width each) and full-row selection. Raises the
  // resource exception when the icon is missing.
  void InitializeColumns();
  // Appends a row, selected when asked; its index, or -1.
  virtual int InsertRow(const Texts& texts, bool select);
  // Orders the rows by `sortColumn` and `sortAscending`.
  virtual void Sort() {}
  // The first selected row, -1 when none is.
  int GetSelectedIndex() const;
  void AutoSizeColumns();

  bool IsSortAscending() const { return sort_ascending_; }
  int GetSortColumn() const { return sort_column_; }

 protected:
  bool OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) override;

 private:
  bool sort_ascending_ = false;
  int sort_column_ = 0;
  mfc::CImageList images_;
  win::UINT icon_id_;
  std::array<win::UINT, 3> title_ids_;
};

#endif  // WIZARD_UI_THREE_COLUMN_LIST_CTRL_H_

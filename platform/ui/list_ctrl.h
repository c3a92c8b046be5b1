// CListCtrl and CHeaderCtrl: the MFC-shaped objects over "SysListView32" and its header.
#ifndef PLATFORM_UI_LIST_CTRL_H_
#define PLATFORM_UI_LIST_CTRL_H_

#include <string>

#include "platform/ui/common_controls.h"
#include "platform/ui/wnd.h"

namespace mfc {

// Declares window wrappers through which a program drives a list and its column header. Both
// derive from CWnd and declare no data members, so rows, columns and selection are the control's
// to keep. Columns can be reached from the list's own methods or through the header object that
// GetHeaderCtrl returns.
class CImageList;

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)

 public:
  int GetItemCount() const;
  bool GetItemRect(int index, win::RECT* rect) const;
  bool GetItem(int index, win::HDITEM* item) const;
  bool SetItem(int index, win::HDITEM* item);
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  CListCtrl() = default;
  ~CListCtrl() override;

  virtual bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);

  int GetItemCount() const;
  // Use the returned index rather than item->iItem: the control clamps a position beyond the end,
  // so asking for row 999 of a list of 3 gives 3.
  int InsertItem(const win::LVITEM* item);
  int InsertItem(int index, const char* text);
  bool SetItem(const win::LVITEM* item);
  bool GetItem(win::LVITEM* item) const;
  bool SetItemText(int index, int sub_item, const char* text);
  std::string GetItemText(int index, int sub_item) const;
  bool SetItemData(int index, win::DWORD_PTR data);
  win::DWORD_PTR GetItemData(int index) const;
  // Only the bits in mask change. The control takes an index of -1 as a request for every row.
  bool SetItemState(int index, win::UINT state, win::UINT mask);
  win::UINT GetItemState(int index, win::UINT mask) const;
  bool DeleteItem(int index);
  bool DeleteAllItems();
  // The search begins after start, so -1 begins at row 0.
  int GetNextItem(int start, int flags) const;
  win::UINT GetSelectedCount() const;
  bool GetItemRect(int index, win::RECT* rect, win::UINT code) const;
  // Here code comes before rect, the reverse of GetItemRect.
  bool GetSubItemRect(int index, int sub_item, int code, win::RECT* rect) const;
  int HitTest(win::LVHITTESTINFO* info) const;
  int HitTest(win::POINT point, win::UINT* flags = nullptr) const;
  int SubItemHitTest(win::LVHITTESTINFO* info) const;
  bool EnsureVisible(int index, bool partial_ok);
  bool Scroll(win::SIZE size);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  // The control hands compare the item data of two rows, not their indexes.
  bool SortItems(win::PFNLVCOMPARE compare, win::DWORD_PTR data);

  int InsertColumn(int index, const win::LVCOLUMN* column);
  int InsertColumn(int index, const char* heading, int format = win::LVCFMT_LEFT, int width = -1);
  bool DeleteColumn(int index);
  bool GetColumn(int index, win::LVCOLUMN* column) const;
  bool SetColumn(int index, const win::LVCOLUMN* column);
  int GetColumnWidth(int index) const;
  bool SetColumnWidth(int index, int width);
  CHeaderCtrl* GetHeaderCtrl() const;

  // The previous list, as a temporary object.
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const;
  win::DWORD SetExtendedStyle(win::DWORD style);
  win::DWORD GetExtendedStyle() const;
  // The check box of a row of a list with LVS_EX_CHECKBOXES (state image 2 is checked).
  bool GetCheck(int index) const;
  bool SetCheck(int index, bool check = true);
};

}  // namespace mfc

#endif  // PLATFORM_UI_LIST_CTRL_H_

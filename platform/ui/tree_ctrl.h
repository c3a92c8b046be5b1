// CTreeCtrl: the MFC-shaped object over a "SysTreeView32" window.
#ifndef PLATFORM_UI_TREE_CTRL_H_
#define PLATFORM_UI_TREE_CTRL_H_

#include <string>

#include "platform/ui/common_controls.h"
#include "platform/ui/wnd.h"

namespace mfc {

// Declares an MFC-style tree control that adds no data members to CWnd: its interface names items
// by HTREEITEM handles, so callers never hold a node. The forward declaration is enough here
// because image lists appear only as pointers.
class CImageList;

class CTreeCtrl : public CWnd {
  // In MFC this macro pairs with IMPLEMENT_DYNAMIC in one source file, which supplies the run-time
  // class information declared here.
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  CTreeCtrl() = default;
  ~CTreeCtrl() override;

  virtual bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);

  win::HTREEITEM InsertItem(const win::TVINSERTSTRUCT* insert);
  // With just a text, the defaults append the item after the last one at the top level.
  win::HTREEITEM InsertItem(const char* text,
                            win::HTREEITEM parent = win::TVI_ROOT,
                            win::HTREEITEM after = win::TVI_LAST);
  bool DeleteItem(win::HTREEITEM item);
  bool DeleteAllItems();
  bool Expand(win::HTREEITEM item, win::UINT code);
  bool GetItem(win::TVITEM* item) const;
  // TVITEM's own mask says which of its fields carry a value, so set a bit for each field that is
  // meant to change.
  bool SetItem(win::TVITEM* item);
  bool SetItemState(win::HTREEITEM item, win::UINT state, win::UINT mask);
  win::UINT GetItemState(win::HTREEITEM item, win::UINT mask) const;
  std::string GetItemText(win::HTREEITEM item) const;
  bool SetItemText(win::HTREEITEM item, const char* text);
  // DWORD_PTR is as wide as a pointer, so a caller can keep an object's address here without
  // losing bits.
  win::DWORD_PTR GetItemData(win::HTREEITEM item) const;
  bool SetItemData(win::HTREEITEM item, win::DWORD_PTR data);
  bool ItemHasChildren(win::HTREEITEM item) const;
  bool GetItemRect(win::HTREEITEM item, win::RECT* rect, bool text_only) const;
  win::UINT GetCount() const;

  win::HTREEITEM GetNextItem(win::HTREEITEM item, win::UINT code) const;
  win::HTREEITEM GetChildItem(win::HTREEITEM item) const;
  win::HTREEITEM GetNextSiblingItem(win::HTREEITEM item) const;
  win::HTREEITEM GetPrevSiblingItem(win::HTREEITEM item) const;
  win::HTREEITEM GetParentItem(win::HTREEITEM item) const;
  win::HTREEITEM GetRootItem() const;
  win::HTREEITEM GetSelectedItem() const;
  win::HTREEITEM GetFirstVisibleItem() const;
  win::HTREEITEM GetNextVisibleItem(win::HTREEITEM item) const;

  bool Select(win::HTREEITEM item, win::UINT code);
  bool SelectItem(win::HTREEITEM item);
  bool SelectSetFirstVisible(win::HTREEITEM item);
  bool EnsureVisible(win::HTREEITEM item);
  bool SortChildrenCB(const win::TVSORTCB* sort);
  win::HTREEITEM HitTest(win::POINT point, win::UINT* flags = nullptr) const;
  // The structure goes both ways: pt is the input, while flags and hItem receive the answer.
  win::HTREEITEM HitTest(win::TVHITTESTINFO* info) const;

  // The previous list, as a temporary object.
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const;
  int SetItemHeight(int height);
  int GetItemHeight() const;
  CWnd* GetToolTips() const;
};

}  // namespace mfc

#endif  // PLATFORM_UI_TREE_CTRL_H_

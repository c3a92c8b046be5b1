// CComboBox and CComboBoxEx: the MFC-shaped objects over "ComboBox" and "ComboBoxEx32".
#ifndef PLATFORM_UI_COMBO_CTRL_H_
#define PLATFORM_UI_COMBO_CTRL_H_

#include <string>

#include "platform/ui/combo_box.h"
#include "platform/ui/wnd.h"

namespace mfc {

class CImageList;

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  CComboBox() = default;
  ~CComboBox() override;

  virtual bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);

  int GetCount() const;
  int GetCurSel() const;
  // No CBN_SELCHANGE follows.
  int SetCurSel(int index);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  // The number of items left, or CB_ERR.
  int DeleteString(win::UINT index);
  void ResetContent();
  std::string GetLBText(int index) const;
  win::DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, win::DWORD_PTR data);
  // The first item after `start` (-1: from the first) whose text equals `text` in any case.
  int FindStringExact(int start, const char* text) const;
};

class CComboBoxEx : public CComboBox {
  DECLARE_DYNAMIC(CComboBoxEx)

 public:
  bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) override;

  // The new item's index, or -1.
  int InsertItem(const win::COMBOBOXEXITEM* item);
  bool SetItem(const win::COMBOBOXEXITEM* item);
  bool GetItem(win::COMBOBOXEXITEM* item) const;
  int DeleteItem(int index);
  // The previous list, as a temporary object.
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const;
  // The inner combo box.
  CWnd* GetComboBoxCtrl() const;
  // The previous extended style; `mask` 0 changes every bit.
  win::DWORD SetExtendedStyle(win::DWORD mask, win::DWORD styles);
  win::DWORD GetExtendedStyle() const;
};

}  // namespace mfc

#endif  // PLATFORM_UI_COMBO_CTRL_H_

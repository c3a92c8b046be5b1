/*
 * Wraps the two combo box window classes in objects whose methods each send a message to the
 * window and convert its answer. The objects keep no copy of the items, so the control is the only
 * holder of the list's state, and a window has to be created before the other methods mean
 * anything. CComboBoxEx inherits the plain calls, which then go to the outer extended window, not
 * to the combo box inside it.
 */
#include "platform/ui/combo_ctrl.h"

#include "platform/ui/image_list.h"

namespace mfc {

IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

CComboBox::~CComboBox() {
  // Done here, while the object is still a CComboBox; in the base destructor, virtual calls would
  // no longer reach this class. The part that belongs to CComboBoxEx is already gone by now.
  DestroyWindow();
}

bool CComboBox::Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CreateEx(0, win::WC_COMBOBOX, "", style, rect, parent, id);
}

int CComboBox::GetCount() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::CB_GETCOUNT, 0, 0));
}

int CComboBox::GetCurSel() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::CB_GETCURSEL, 0, 0));
}

int CComboBox::SetCurSel(int index) {
  // An index of -1 widens to all ones and, by Win32's convention, clears the selection.
  return static_cast<int>(SendMessage(win::CB_SETCURSEL, static_cast<win::WPARAM>(index), 0));
}

int CComboBox::AddString(const char* text) {
  return static_cast<int>(SendMessage(win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text)));
}

int CComboBox::InsertString(int index, const char* text) {
  return static_cast<int>(SendMessage(win::CB_INSERTSTRING, static_cast<win::WPARAM>(index),
                                      reinterpret_cast<win::LPARAM>(text)));
}

int CComboBox::DeleteString(win::UINT index) {
  return static_cast<int>(SendMessage(win::CB_DELETESTRING, index, 0));
}

void CComboBox::ResetContent() {
  SendMessage(win::CB_RESETCONTENT, 0, 0);
}

// Asks for the length first, then has the text copied into a buffer of that size. A bad index
// gives "", the same as an item without text.
std::string CComboBox::GetLBText(int index) const {
  const auto length =
      win::SendMessage(m_hWnd, win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(index), 0);
  if (length < 0)
    return {};
  // One byte more for the terminating NUL, which the resize below drops again: "Red" needs 4 bytes
  // and ends as 3.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  win::SendMessage(m_hWnd, win::CB_GETLBTEXT, static_cast<win::WPARAM>(index),
                   reinterpret_cast<win::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Win32 reports a bad index as CB_ERR, which looks the same here as an item whose data has all
// bits set.
win::DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<win::DWORD_PTR>(
      win::SendMessage(m_hWnd, win::CB_GETITEMDATA, static_cast<win::WPARAM>(index), 0));
}

int CComboBox::SetItemData(int index, win::DWORD_PTR data) {
  return static_cast<int>(SendMessage(win::CB_SETITEMDATA, static_cast<win::WPARAM>(index),
                                      static_cast<win::LPARAM>(data)));
}

int CComboBox::FindStringExact(int start, const char* text) const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::CB_FINDSTRINGEXACT,
                                           static_cast<win::WPARAM>(start),
                                           reinterpret_cast<win::LPARAM>(text)));
}

// Overrides the base version, so a call through a CComboBox pointer still creates the extended
// window class.
bool CComboBoxEx::Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CreateEx(0, win::WC_COMBOBOXEX, "", style, rect, parent, id);
}

int CComboBoxEx::InsertItem(const win::COMBOBOXEXITEM* item) {
  return static_cast<int>(
      SendMessage(win::CBEM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(item)));
}

bool CComboBoxEx::SetItem(const win::COMBOBOXEXITEM* item) {
  return SendMessage(win::CBEM_SETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
}

// The caller fills in `mask` and `iItem` beforehand, and a buffer as well if it wants the text.
bool CComboBoxEx::GetItem(win::COMBOBOXEXITEM* item) const {
  return win::SendMessage(m_hWnd, win::CBEM_GETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
}

// The same message as DeleteString, so both remove an item in the same way.
int CComboBoxEx::DeleteItem(int index) {
  return static_cast<int>(SendMessage(win::CBEM_DELETEITEM, static_cast<win::WPARAM>(index), 0));
}

CImageList* CComboBoxEx::SetImageList(CImageList* list) {
  // A null `list` is sent as a null handle, which leaves the control without images.
  return TemporaryImageList(reinterpret_cast<win::HIMAGELIST>(
      SendMessage(win::CBEM_SETIMAGELIST, 0,
                  reinterpret_cast<win::LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CComboBoxEx::GetImageList() const {
  return TemporaryImageList(
      reinterpret_cast<win::HIMAGELIST>(win::SendMessage(m_hWnd, win::CBEM_GETIMAGELIST, 0, 0)));
}

CWnd* CComboBoxEx::GetComboBoxCtrl() const {
  auto inner =
      reinterpret_cast<win::HWND>(win::SendMessage(m_hWnd, win::CBEM_GETCOMBOCONTROL, 0, 0));
  // Checked so that a window without an inner combo box gives null, not an object around a null
  // handle.
  return inner ? CWnd::FromHandle(inner) : nullptr;
}

// Only the bits in `mask` change: with mask 0x0001 and styles 0x0001, CBES_EX_NOEDITIMAGE is set
// and CBES_EX_NOEDITIMAGEINDENT keeps its value.
win::DWORD CComboBoxEx::SetExtendedStyle(win::DWORD mask, win::DWORD styles) {
  return static_cast<win::DWORD>(SendMessage(win::CBEM_SETEXTENDEDSTYLE, mask, styles));
}

win::DWORD CComboBoxEx::GetExtendedStyle() const {
  return static_cast<win::DWORD>(win::SendMessage(m_hWnd, win::CBEM_GETEXTENDEDSTYLE, 0, 0));
}

}  // namespace mfc

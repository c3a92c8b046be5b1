/*
 * Wraps the tree view control: each method packs its arguments into a TVM_ message and unpacks the
 * answer. The items live in the control, so the object keeps no copy and a handle is good only
 * while its item exists. Item properties go through GetItem and SetItem with a TVITEM whose mask
 * names the fields in use, and moving about the tree goes through GetNextItem with a code for the
 * direction. The const methods send to m_hWnd directly.
 */
#include "platform/ui/tree_ctrl.h"

#include "platform/ui/image_list.h"

namespace mfc {
namespace {

win::LPARAM Handle(win::HTREEITEM item) {
  return reinterpret_cast<win::LPARAM>(item);
}

}  // namespace

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

CTreeCtrl::~CTreeCtrl() {
  // Destroys the window while the object is still a CTreeCtrl; in the base destructor, virtual
  // calls would no longer reach this class.
  DestroyWindow();
}

bool CTreeCtrl::Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CreateEx(0, win::WC_TREEVIEW, "", style, rect, parent, id);
}

win::HTREEITEM CTreeCtrl::InsertItem(const win::TVINSERTSTRUCT* insert) {
  return reinterpret_cast<win::HTREEITEM>(
      SendMessage(win::TVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(insert)));
}

win::HTREEITEM CTreeCtrl::InsertItem(const char* text,
                                     win::HTREEITEM parent,
                                     win::HTREEITEM after) {
  win::TVINSERTSTRUCT insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  // The control looks only at the fields named in the mask, so the zeros in the others are not
  // taken as values.
  insert.item.mask = win::TVIF_TEXT;
  // The structure serves reading and writing and so has a writable pointer; an insert only reads
  // the text.
  insert.item.pszText = const_cast<char*>(text);
  return InsertItem(&insert);
}

bool CTreeCtrl::DeleteItem(win::HTREEITEM item) {
  return SendMessage(win::TVM_DELETEITEM, 0, Handle(item)) != 0;
}

bool CTreeCtrl::DeleteAllItems() {
  // TVI_ROOT stands for the invisible parent of the top-level items, so deleting it empties the
  // tree.
  return DeleteItem(win::TVI_ROOT);
}

bool CTreeCtrl::Expand(win::HTREEITEM item, win::UINT code) {
  return SendMessage(win::TVM_EXPAND, code, Handle(item)) != 0;
}

bool CTreeCtrl::GetItem(win::TVITEM* item) const {
  return win::SendMessage(m_hWnd, win::TVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
}

bool CTreeCtrl::SetItem(win::TVITEM* item) {
  return SendMessage(win::TVM_SETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
}

// Only the bits in mask change. State 0 with mask TVIS_BOLD clears bold and leaves the rest, such
// as selection and expansion, as it was.
bool CTreeCtrl::SetItemState(win::HTREEITEM item, win::UINT state, win::UINT mask) {
  win::TVITEM change{};
  change.mask = win::TVIF_HANDLE | win::TVIF_STATE;
  change.hItem = item;
  change.state = state;
  change.stateMask = mask;
  return SetItem(&change);
}

// This message takes the item in wparam and the mask in lparam, unlike most here, which take the
// item in lparam.
win::UINT CTreeCtrl::GetItemState(win::HTREEITEM item, win::UINT mask) const {
  return static_cast<win::UINT>(
      win::SendMessage(m_hWnd, win::TVM_GETITEMSTATE, reinterpret_cast<win::WPARAM>(item), mask));
}

std::string CTreeCtrl::GetItemText(win::HTREEITEM item) const {
  // Room for 1023 characters and the terminating zero; a longer text comes back cut. A failed read
  // also gives an empty string, so the result alone doesn't tell the two apart.
  char buffer[1024] = {};
  win::TVITEM get{};
  get.mask = win::TVIF_HANDLE | win::TVIF_TEXT;
  get.hItem = item;
  get.pszText = buffer;
  get.cchTextMax = sizeof buffer;
  return GetItem(&get) ? std::string(buffer) : std::string();
}

bool CTreeCtrl::SetItemText(win::HTREEITEM item, const char* text) {
  win::TVITEM change{};
  change.mask = win::TVIF_HANDLE | win::TVIF_TEXT;
  change.hItem = item;
  change.pszText = const_cast<char*>(text);
  return SetItem(&change);
}

// Returns 0 both for an item whose data is 0 and when the item can't be read.
win::DWORD_PTR CTreeCtrl::GetItemData(win::HTREEITEM item) const {
  win::TVITEM get{};
  get.mask = win::TVIF_HANDLE | win::TVIF_PARAM;
  get.hItem = item;
  return GetItem(&get) ? static_cast<win::DWORD_PTR>(get.lParam) : 0;
}

bool CTreeCtrl::SetItemData(win::HTREEITEM item, win::DWORD_PTR data) {
  win::TVITEM change{};
  change.mask = win::TVIF_HANDLE | win::TVIF_PARAM;
  change.hItem = item;
  change.lParam = static_cast<win::LPARAM>(data);
  return SetItem(&change);
}

// Reads the item's child flag instead of looking for a child. A failed read counts as no children.
bool CTreeCtrl::ItemHasChildren(win::HTREEITEM item) const {
  win::TVITEM get{};
  get.mask = win::TVIF_HANDLE | win::TVIF_CHILDREN;
  get.hItem = item;
  return GetItem(&get) && get.cChildren != 0;
}

// The rectangle is input and output at once: the message expects the item handle in its first
// bytes and writes the result over it. With 64-bit handles that covers left and top, so the
// caller's old values are lost even when the call fails.
bool CTreeCtrl::GetItemRect(win::HTREEITEM item, win::RECT* rect, bool text_only) const {
  if (!rect)
    return false;
  *reinterpret_cast<win::HTREEITEM*>(rect) = item;
  return win::SendMessage(m_hWnd, win::TVM_GETITEMRECT, text_only ? 1 : 0,
                          reinterpret_cast<win::LPARAM>(rect)) != 0;
}

win::UINT CTreeCtrl::GetCount() const {
  return static_cast<win::UINT>(win::SendMessage(m_hWnd, win::TVM_GETCOUNT, 0, 0));
}

// The code goes in wparam and the starting item in lparam. A null result means there is no item in
// that direction, which is how loops over siblings end.
win::HTREEITEM CTreeCtrl::GetNextItem(win::HTREEITEM item, win::UINT code) const {
  return reinterpret_cast<win::HTREEITEM>(
      win::SendMessage(m_hWnd, win::TVM_GETNEXTITEM, code, Handle(item)));
}

win::HTREEITEM CTreeCtrl::GetChildItem(win::HTREEITEM item) const {
  return GetNextItem(item, win::TVGN_CHILD);
}

win::HTREEITEM CTreeCtrl::GetNextSiblingItem(win::HTREEITEM item) const {
  return GetNextItem(item, win::TVGN_NEXT);
}

win::HTREEITEM CTreeCtrl::GetPrevSiblingItem(win::HTREEITEM item) const {
  return GetNextItem(item, win::TVGN_PREVIOUS);
}

win::HTREEITEM CTreeCtrl::GetParentItem(win::HTREEITEM item) const {
  return GetNextItem(item, win::TVGN_PARENT);
}

win::HTREEITEM CTreeCtrl::GetRootItem() const {
  // The root, the selection and the first visible item belong to the whole tree, so these lookups
  // need no starting item.
  return GetNextItem(nullptr, win::TVGN_ROOT);
}

win::HTREEITEM CTreeCtrl::GetSelectedItem() const {
  return GetNextItem(nullptr, win::TVGN_CARET);
}

win::HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
  return GetNextItem(nullptr, win::TVGN_FIRSTVISIBLE);
}

win::HTREEITEM CTreeCtrl::GetNextVisibleItem(win::HTREEITEM item) const {
  return GetNextItem(item, win::TVGN_NEXTVISIBLE);
}

// The code decides what is selected: TVGN_CARET moves the selection, while TVGN_FIRSTVISIBLE
// scrolls the item to the top and leaves the selection alone.
bool CTreeCtrl::Select(win::HTREEITEM item, win::UINT code) {
  return SendMessage(win::TVM_SELECTITEM, code, Handle(item)) != 0;
}

bool CTreeCtrl::SelectItem(win::HTREEITEM item) {
  return Select(item, win::TVGN_CARET);
}

bool CTreeCtrl::SelectSetFirstVisible(win::HTREEITEM item) {
  return Select(item, win::TVGN_FIRSTVISIBLE);
}

bool CTreeCtrl::EnsureVisible(win::HTREEITEM item) {
  return SendMessage(win::TVM_ENSUREVISIBLE, 0, Handle(item)) != 0;
}

// The structure carries the parent whose children are sorted, the comparison function and a value
// passed on to it.
bool CTreeCtrl::SortChildrenCB(const win::TVSORTCB* sort) {
  return SendMessage(win::TVM_SORTCHILDRENCB, 0, reinterpret_cast<win::LPARAM>(sort)) != 0;
}

// The point is in client coordinates. The flags are filled in even when no item is hit, so a null
// result can still be told apart as above, below or beside the items.
win::HTREEITEM CTreeCtrl::HitTest(win::POINT point, win::UINT* flags) const {
  win::TVHITTESTINFO info{};
  info.pt = point;
  win::HTREEITEM item = HitTest(&info);
  // Read after the call, because the control writes the flags into info.
  if (flags)
    *flags = info.flags;
  return item;
}

win::HTREEITEM CTreeCtrl::HitTest(win::TVHITTESTINFO* info) const {
  return reinterpret_cast<win::HTREEITEM>(
      win::SendMessage(m_hWnd, win::TVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(info)));
}

// Returns the list used before, wrapped in a temporary object that shouldn't be kept. A null list
// removes the current one. The control gets just the handle, so the caller's list must outlive its
// use here.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
  return TemporaryImageList(reinterpret_cast<win::HIMAGELIST>(
      SendMessage(win::TVM_SETIMAGELIST, static_cast<win::WPARAM>(kind),
                  reinterpret_cast<win::LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CTreeCtrl::GetImageList(int kind) const {
  return TemporaryImageList(reinterpret_cast<win::HIMAGELIST>(
      win::SendMessage(m_hWnd, win::TVM_GETIMAGELIST, static_cast<win::WPARAM>(kind), 0)));
}

// Returns the previous height. Going through short keeps the sign, so -1, which asks for the
// default height, arrives as -1. Values beyond 16 bits wrap: 70000 becomes 4464.
int CTreeCtrl::SetItemHeight(int height) {
  return static_cast<int>(
      SendMessage(win::TVM_SETITEMHEIGHT, static_cast<win::WPARAM>(static_cast<short>(height)), 0));
}

int CTreeCtrl::GetItemHeight() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::TVM_GETITEMHEIGHT, 0, 0));
}

CWnd* CTreeCtrl::GetToolTips() const {
  return FromHandle(
      reinterpret_cast<win::HWND>(win::SendMessage(m_hWnd, win::TVM_GETTOOLTIPS, 0, 0)));
}

}  // namespace mfc

/*
 * Turns the list and header control methods into window messages sent to m_hWnd, so the control
 * holds the data and these objects hold little more than its handle. Shorter overloads fill an
 * item or column structure and pass it to the general form; const methods use the free
 * win::SendMessage, the others the window object's own. Handles that come back are wrapped for the
 * caller: a header in an object kept for the window's life, an image list in a short-lived
 * temporary. The window must exist before these calls mean anything.
 */
#include "platform/ui/list_ctrl.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/image_list.h"
#include "platform/ui/input.h"

namespace mfc {
namespace {

// The header objects handed out by GetHeaderCtrl, one per header window, kept while it lives.
CHeaderCtrl* HeaderObject(win::HWND header) {
  if (!header)
    return nullptr;
  // An object the program attached itself takes precedence. One of another class fails the cast
  // and falls through to the map below.
  if (auto* existing = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header)))
    return existing;
  static std::mutex lock;
  // Allocated and never freed, so the map is not torn down among the other statics at program
  // exit.
  static auto* objects = new std::map<win::HWND, std::unique_ptr<CHeaderCtrl>>;
  std::lock_guard guard(lock);
  // Purges objects whose header window is gone. A pointer obtained earlier for such a header
  // dangles after this, so callers should not keep it beyond the window.
  std::erase_if(*objects, [](const auto& entry) { return !win::IsWindow(entry.first); });
  auto& object = (*objects)[header];
  if (!object) {
    object = std::make_unique<CHeaderCtrl>();
    // Sets the handle alone and registers nothing, so later calls find the object through this
    // map.
    object->m_hWnd = header;
  }
  return object.get();
}

}  // namespace

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

int CHeaderCtrl::GetItemCount() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::HDM_GETITEMCOUNT, 0, 0));
}

bool CHeaderCtrl::GetItemRect(int index, win::RECT* rect) const {
  return win::SendMessage(m_hWnd, win::HDM_GETITEMRECT, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(rect)) != 0;
}

// As with the Win32 message, the caller sets item->mask first to say which fields it wants, and
// supplies a buffer if it asks for text.
bool CHeaderCtrl::GetItem(int index, win::HDITEM* item) const {
  return win::SendMessage(m_hWnd, win::HDM_GETITEM, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(item)) != 0;
}

bool CHeaderCtrl::SetItem(int index, win::HDITEM* item) {
  return SendMessage(win::HDM_SETITEM, static_cast<win::WPARAM>(index),
                     reinterpret_cast<win::LPARAM>(item)) != 0;
}

// Destroys the window here and not in the base destructor, because a virtual call made there would
// no longer reach CListCtrl.
CListCtrl::~CListCtrl() {
  DestroyWindow();
}

bool CListCtrl::Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CreateEx(0, win::WC_LISTVIEW, "", style, rect, parent, id);
}

int CListCtrl::GetItemCount() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETITEMCOUNT, 0, 0));
}

int CListCtrl::InsertItem(const win::LVITEM* item) {
  return static_cast<int>(SendMessage(win::LVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(item)));
}

// The const_cast is needed because the same structure also carries text out, as in GetItemText, so
// its pointer is not const. Returns the index reported by the control, which can differ from the
// one asked for in a sorted list.
int CListCtrl::InsertItem(int index, const char* text) {
  win::LVITEM item{};
  item.mask = win::LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  return InsertItem(&item);
}

bool CListCtrl::SetItem(const win::LVITEM* item) {
  return SendMessage(win::LVM_SETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
}

bool CListCtrl::GetItem(win::LVITEM* item) const {
  return win::SendMessage(m_hWnd, win::LVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
}

// The row travels in wParam and the column in the structure: row 3, column 2 is sent as wParam 3
// with iSubItem 2, while iItem stays 0.
bool CListCtrl::SetItemText(int index, int sub_item, const char* text) {
  win::LVITEM item{};
  item.iSubItem = sub_item;
  item.pszText = const_cast<char*>(text);
  return SendMessage(win::LVM_SETITEMTEXT, static_cast<win::WPARAM>(index),
                     reinterpret_cast<win::LPARAM>(&item)) != 0;
}

// The buffer starts zeroed, so a message that fills in nothing yields an empty string. Its 1024
// bytes include the terminator, so longer text is cut to 1023 characters.
std::string CListCtrl::GetItemText(int index, int sub_item) const {
  char buffer[1024] = {};
  win::LVITEM item{};
  item.iSubItem = sub_item;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  win::SendMessage(m_hWnd, win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(index),
                   reinterpret_cast<win::LPARAM>(&item));
  return buffer;
}

bool CListCtrl::SetItemData(int index, win::DWORD_PTR data) {
  win::LVITEM item{};
  // The mask limits the change to lParam, leaving the row's text, image and state alone.
  item.mask = win::LVIF_PARAM;
  item.iItem = index;
  item.lParam = static_cast<win::LPARAM>(data);
  return SetItem(&item);
}

// A result of 0 is ambiguous: either the item could not be read or its data is 0.
win::DWORD_PTR CListCtrl::GetItemData(int index) const {
  win::LVITEM item{};
  item.mask = win::LVIF_PARAM;
  item.iItem = index;
  return GetItem(&item) ? static_cast<win::DWORD_PTR>(item.lParam) : 0;
}

// `mask` names the bits to change and `state` their new values, so a state of 0 clears the masked
// bits and leaves the rest.
bool CListCtrl::SetItemState(int index, win::UINT state, win::UINT mask) {
  win::LVITEM item{};
  item.state = state;
  item.stateMask = mask;
  return SendMessage(win::LVM_SETITEMSTATE, static_cast<win::WPARAM>(index),
                     reinterpret_cast<win::LPARAM>(&item)) != 0;
}

win::UINT CListCtrl::GetItemState(int index, win::UINT mask) const {
  return static_cast<win::UINT>(
      win::SendMessage(m_hWnd, win::LVM_GETITEMSTATE, static_cast<win::WPARAM>(index), mask));
}

bool CListCtrl::DeleteItem(int index) {
  return SendMessage(win::LVM_DELETEITEM, static_cast<win::WPARAM>(index), 0) != 0;
}

bool CListCtrl::DeleteAllItems() {
  return SendMessage(win::LVM_DELETEALLITEMS, 0, 0) != 0;
}

// The search begins after `start`, so -1 covers the list from its first item. To walk the selected
// items, pass each result back in until -1 comes out.
int CListCtrl::GetNextItem(int start, int flags) const {
  return static_cast<int>(
      win::SendMessage(m_hWnd, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(start), flags));
}

win::UINT CListCtrl::GetSelectedCount() const {
  return static_cast<win::UINT>(win::SendMessage(m_hWnd, win::LVM_GETSELECTEDCOUNT, 0, 0));
}

bool CListCtrl::GetItemRect(int index, win::RECT* rect, win::UINT code) const {
  if (!rect)
    return false;
  // The rectangle is input as well as output: `left` carries the code for the wanted part until
  // the control overwrites it with the answer.
  rect->left = static_cast<win::LONG>(code);
  return win::SendMessage(m_hWnd, win::LVM_GETITEMRECT, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(rect)) != 0;
}

bool CListCtrl::GetSubItemRect(int index, int sub_item, int code, win::RECT* rect) const {
  if (!rect)
    return false;
  // Two inputs share the rectangle here, the column in `top` and the part code in `left`; both are
  // overwritten on success.
  rect->top = sub_item;
  rect->left = code;
  return win::SendMessage(m_hWnd, win::LVM_GETSUBITEMRECT, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(rect)) != 0;
}

int CListCtrl::HitTest(win::LVHITTESTINFO* info) const {
  return static_cast<int>(
      win::SendMessage(m_hWnd, win::LVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(info)));
}

// Wraps the structure form for callers who have just a point; `flags` may be null when the kind of
// hit does not matter.
int CListCtrl::HitTest(win::POINT point, win::UINT* flags) const {
  win::LVHITTESTINFO info{};
  info.pt = point;
  int index = HitTest(&info);
  if (flags)
    *flags = info.flags;
  return index;
}

int CListCtrl::SubItemHitTest(win::LVHITTESTINFO* info) const {
  return static_cast<int>(
      win::SendMessage(m_hWnd, win::LVM_SUBITEMHITTEST, 0, reinterpret_cast<win::LPARAM>(info)));
}

bool CListCtrl::EnsureVisible(int index, bool partial_ok) {
  return SendMessage(win::LVM_ENSUREVISIBLE, static_cast<win::WPARAM>(index), partial_ok) != 0;
}

bool CListCtrl::Scroll(win::SIZE size) {
  return SendMessage(win::LVM_SCROLL, static_cast<win::WPARAM>(size.cx), size.cy) != 0;
}

int CListCtrl::GetTopIndex() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETTOPINDEX, 0, 0));
}

int CListCtrl::GetCountPerPage() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETCOUNTPERPAGE, 0, 0));
}

// The context value goes in wParam and the function in lParam. As with Win32's message, the
// callback receives the items' data values and not their indexes, so SetItemData must come first.
bool CListCtrl::SortItems(win::PFNLVCOMPARE compare, win::DWORD_PTR data) {
  return SendMessage(win::LVM_SORTITEMS, static_cast<win::WPARAM>(data),
                     reinterpret_cast<win::LPARAM>(compare)) != 0;
}

int CListCtrl::InsertColumn(int index, const win::LVCOLUMN* column) {
  return static_cast<int>(SendMessage(win::LVM_INSERTCOLUMN, static_cast<win::WPARAM>(index),
                                      reinterpret_cast<win::LPARAM>(column)));
}

int CListCtrl::InsertColumn(int index, const char* heading, int format, int width) {
  win::LVCOLUMN column{};
  // A negative width leaves LVCF_WIDTH out of the mask, so the -1 in cx is not taken as a width
  // and the control uses its own default.
  column.mask = win::LVCF_TEXT | win::LVCF_FMT | (width >= 0 ? win::LVCF_WIDTH : 0);
  column.pszText = const_cast<char*>(heading);
  column.fmt = format;
  column.cx = width;
  return InsertColumn(index, &column);
}

bool CListCtrl::DeleteColumn(int index) {
  return SendMessage(win::LVM_DELETECOLUMN, static_cast<win::WPARAM>(index), 0) != 0;
}

bool CListCtrl::GetColumn(int index, win::LVCOLUMN* column) const {
  return win::SendMessage(m_hWnd, win::LVM_GETCOLUMN, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(column)) != 0;
}

bool CListCtrl::SetColumn(int index, const win::LVCOLUMN* column) {
  return SendMessage(win::LVM_SETCOLUMN, static_cast<win::WPARAM>(index),
                     reinterpret_cast<win::LPARAM>(column)) != 0;
}

int CListCtrl::GetColumnWidth(int index) const {
  return static_cast<int>(
      win::SendMessage(m_hWnd, win::LVM_GETCOLUMNWIDTH, static_cast<win::WPARAM>(index), 0));
}

bool CListCtrl::SetColumnWidth(int index, int width) {
  // The width is packed into the low word: 120 becomes 0x78 and -1 becomes 0xFFFF, so special
  // negative widths depend on the receiver reading 16 signed bits.
  return SendMessage(win::LVM_SETCOLUMNWIDTH, static_cast<win::WPARAM>(index),
                     win::MAKELPARAM(width, 0)) != 0;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  return HeaderObject(
      reinterpret_cast<win::HWND>(win::SendMessage(m_hWnd, win::LVM_GETHEADER, 0, 0)));
}

// A null `list` removes the current one. The returned object wraps the previous list's handle
// without owning it, and the next SetImageList or GetImageList on this thread may invalidate it,
// so take the handle out first if it is needed longer.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  return TemporaryImageList(reinterpret_cast<win::HIMAGELIST>(
      SendMessage(win::LVM_SETIMAGELIST, static_cast<win::WPARAM>(kind),
                  reinterpret_cast<win::LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CListCtrl::GetImageList(int kind) const {
  return TemporaryImageList(reinterpret_cast<win::HIMAGELIST>(
      win::SendMessage(m_hWnd, win::LVM_GETIMAGELIST, static_cast<win::WPARAM>(kind), 0)));
}

// With a wParam mask of 0 the whole extended style is replaced, as in Win32. To add one bit,
// combine it with GetExtendedStyle first. Returns the previous style.
win::DWORD CListCtrl::SetExtendedStyle(win::DWORD style) {
  return static_cast<win::DWORD>(SendMessage(win::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
}

win::DWORD CListCtrl::GetExtendedStyle() const {
  return static_cast<win::DWORD>(win::SendMessage(m_hWnd, win::LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

// The check box is the state image number held from bit 12 up: 0x2000 gives 2 - 1 = 1, checked,
// and 0x1000 gives 1 - 1 = 0, unchecked.
bool CListCtrl::GetCheck(int index) const {
  return ((GetItemState(index, win::LVIS_STATEIMAGEMASK) >> 12) - 1) != 0;
}

// Writes the numbers GetCheck reads, image 2 for checked and 1 for unchecked. The mask confines
// the change to the state image, so selection and focus stay as they were.
bool CListCtrl::SetCheck(int index, bool check) {
  return SetItemState(index, win::INDEXTOSTATEIMAGEMASK(check ? 2 : 1), win::LVIS_STATEIMAGEMASK);
}

}  // namespace mfc

/*
 * Implements a list control that fills itself and deletes selected rows through messages to its
 * own window. Refresh and Refill record a pending operation and send or post one message, whose
 * handler runs the virtual Fill under a BusyGuard; the guard's end clears the operation. The empty
 * text is held back while an operation is pending, so a list still waiting for its rows does not
 * look empty. Rows can carry a heap object as item data, deleted when the control announces the
 * row's removal. Style flags switch the optional behaviour, and derived classes supply the
 * filling, the comparing and the image lists.
 */
#include "controls/window/talvora_list_control.h"

#include <algorithm>

#include "controls/window/busy_state.h"
#include "controls/window/control_messages.h"
#include "controls/window/empty_text.h"
#include "controls/window/list_item.h"
#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/ui/dc.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "shared/errors/string_utility.h"

namespace {

// The control's sort callback is a plain function, so Sort passes the list itself as the third
// argument.
int CompareThroughList(win::LPARAM a, win::LPARAM b, win::LPARAM list) {
  return reinterpret_cast<TalvoraListControl*>(list)->CompareItems(a, b);
}

}  // namespace

// Lists handed to Initialize are wrapped as not owned and stay with the caller; those made by
// CreateImageList are deleted here.
TalvoraListControl::ImageListInfo::~ImageListInfo() {
  if (owned_)
    delete list_;
}

TalvoraListControl::TalvoraListControl(win::DWORD style_flags, win::UINT empty_text_id)
    : style_flags_(style_flags) {
  // An id of 0 or a string that cannot be loaded leaves the text empty, and ShowsEmptyText then
  // stays false until SetEmptyText supplies one.
  if (empty_text_id)
    empty_text_ = win::LoadStringText(mfc::AfxGetResourceHandle(), empty_text_id).value_or("");
}

TalvoraListControl::~TalvoraListControl() {
  // The rows' data objects go while this object can still delete them.
  DestroyWindow();
}

bool TalvoraListControl::Initialize(mfc::CImageList* normal,
                                    mfc::CImageList* small,
                                    mfc::CImageList* state) {
  win::DWORD extended = GetExtendedStyle();
  extended = style_flags_ & talvora_style::kColumnIcons ? extended | win::LVS_EX_SUBITEMIMAGES
                                                        : extended & ~win::LVS_EX_SUBITEMIMAGES;
  // The mask names just the sub-item image style, so the control leaves its other extended styles
  // as they are.
  win::SendMessage(m_hWnd, win::LVM_SETEXTENDEDLISTVIEWSTYLE, win::LVS_EX_SUBITEMIMAGES,
                   static_cast<win::LPARAM>(extended));
  if (mfc::CHeaderCtrl* header = GetHeaderCtrl()) {
    // A header without HDS_BUTTONS sends no item clicks, so OnHeaderClick does not sort a list
    // that has LVS_NOSORTHEADER.
    if (GetStyle() & win::LVS_NOSORTHEADER)
      header->ModifyStyle(win::HDS_BUTTONS, 0);
    else
      header->ModifyStyle(0, win::HDS_BUTTONS);
  }
  SetImageList(win::LVSIL_NORMAL, normal);
  SetImageList(win::LVSIL_SMALL, small);
  SetImageList(win::LVSIL_STATE, state);
  // The answer of CanFill picks the route: true sends the message, so it is handled before
  // Initialize returns, and false posts it. A fill that runs within this call still sees
  // IsInitialized() as false.
  if (style_flags_ & talvora_style::kFillsItself)
    Refresh(CanFill());
  initialized_ = true;
  return true;
}

// A given list replaces the held one. Null keeps a list that is already held, and otherwise asks
// CreateImageList if the icon flag is set. The holder can therefore exist and still hold null,
// which is why both are tested.
void TalvoraListControl::SetImageList(int kind, mfc::CImageList* given) {
  auto& holder = image_lists_[kind];
  if (given) {
    holder = new ImageListInfo(given, false);
  } else if (!holder || !holder->GetList()) {
    mfc::CImageList* made = style_flags_ & talvora_style::kIcons ? CreateImageList(kind) : nullptr;
    holder = new ImageListInfo(made, made != nullptr);
  }
  // Without the icon flag a given list is held but not attached to the window; GetHeldImageList
  // still returns it.
  if (style_flags_ & talvora_style::kIcons)
    CListCtrl::SetImageList(holder->GetList(), kind);
}

Talvora::ListItem* TalvoraListControl::GetItemData(int index) {
  return reinterpret_cast<Talvora::ListItem*>(CListCtrl::GetItemData(index));
}

bool TalvoraListControl::DeleteAllItems() {
  return CListCtrl::DeleteAllItems();
}

// The filled mark must go first, because OnDeferredFill returns at once while it is set.
void TalvoraListControl::Reload() {
  SetFilled(false);
  Refill(false);
}

// With multiple selection the rows are deleted one per posted message, so true then means that the
// deletion has been requested, not that it is done. A single-selection list deletes its row before
// returning.
bool TalvoraListControl::DeleteSelectedItems() {
  int selected = GetFirstSelectedRow();
  if (selected < 0)
    return false;
  if (!(GetStyle() & win::LVS_SINGLESEL)) {
    PostMessage(talvora_message::kDeleteNextRow);
    return true;
  }
  // The neighbour is highlighted while the indexes still hold: of 5 rows, deleting row 4
  // highlights row 3, and deleting row 2 highlights row 3, which then becomes row 2.
  int count = GetItemCount();
  if (count > 1)
    HighlightRow(selected == count - 1 ? selected - 1 : selected + 1);
  return DeleteItem(selected);
}

bool TalvoraListControl::DeleteItem(int index) {
  CListCtrl::DeleteItem(index);
  return true;
}

std::string TalvoraListControl::GetItemText(int index) {
  return CListCtrl::GetItemText(index, 0);
}

// Compares whole texts row by row through the virtual GetItemText, so an override of that method
// also changes what is found here.
int TalvoraListControl::FindItem(const std::string& text) {
  std::string wanted = StringUtility::ToLower(text);
  for (int i = 0; i < GetItemCount(); ++i) {
    if (StringUtility::ToLower(GetItemText(i)) == wanted)
      return i;
  }
  return -1;
}

// The callback receives the rows' item data, not their indexes. The order comes from an override
// of CompareItems; the one here treats rows as equal.
void TalvoraListControl::Sort() {
  SortItems(CompareThroughList, reinterpret_cast<win::DWORD_PTR>(this));
}

int TalvoraListControl::CompareItems(win::LPARAM, win::LPARAM) {
  return 0;
}

// The operation is recorded before the message goes out, so the empty text is already held back
// while a posted fill waits in the queue.
void TalvoraListControl::Refresh(bool synchronous) {
  SetPendingOperation(kFill);
  if (synchronous)
    SendMessage(talvora_message::kDeferredFill);
  else
    PostMessage(talvora_message::kDeferredFill);
}

// Uses the same message as Refresh. The recorded operation is the difference, and an override of
// Fill can read it through GetPendingOperation.
void TalvoraListControl::Refill(bool synchronous) {
  SetPendingOperation(kRefill);
  if (synchronous)
    SendMessage(talvora_message::kDeferredFill);
  else
    PostMessage(talvora_message::kDeferredFill);
}

mfc::CImageList* TalvoraListControl::CreateImageList(int) {
  return nullptr;
}

mfc::CImageList* TalvoraListControl::GetHeldImageList(int kind) const {
  const auto& holder = image_lists_[kind];
  return holder ? holder->GetList() : nullptr;
}

// The mask holds the image alone, so the cell's text stays as it is.
bool TalvoraListControl::SetCellImage(int index, int sub_item, int image) {
  win::LVITEM item{};
  item.mask = win::LVIF_IMAGE;
  item.iItem = index;
  item.iSubItem = sub_item;
  item.iImage = image;
  return SetItem(&item);
}

// Starting from -1 includes row 0 in the search; -1 comes back when no row is selected.
int TalvoraListControl::GetFirstSelectedRow() const {
  return GetNextItem(-1, win::LVNI_SELECTED);
}

void TalvoraListControl::HighlightRow(int index) {
  SetItemState(index, win::LVIS_SELECTED, win::LVIS_SELECTED);
}

int TalvoraListControl::GetColumnCount() const {
  mfc::CHeaderCtrl* header = GetHeaderCtrl();
  return header ? header->GetItemCount() : 1;
}

bool TalvoraListControl::ShowsEmptyText() const {
  return GetItemCount() == 0 && !empty_text_.empty() && pending_ == kNone;
}

// The stored rectangle belonged to the old text, so it is reset. No repaint is requested here.
void TalvoraListControl::SetEmptyText(const std::string& text) {
  empty_text_ = text;
  empty_text_rect_ = win::RECT{};
}

// Guards can nest: the counter lets the first one alone enter the busy state, and the last one to
// end leaves it.
TalvoraListControl::BusyGuard::BusyGuard(TalvoraListControl* list) : list_(list) {
  if (list_->busy_.Increment() != 1)
    return;
  EnterBusyState(list_);
}

// The operation is cleared before ShowsEmptyText is asked, since that answers false while one is
// pending. A fill that brought no rows then repaints with the empty text.
TalvoraListControl::BusyGuard::~BusyGuard() {
  if (list_->busy_.Decrement() != 0)
    return;
  LeaveBusyState(list_);
  list_->SetPendingOperation(kNone);
  if (list_->ShowsEmptyText())
    list_->Invalidate();
}

// Several fill messages can be queued; once one has succeeded, the later ones stop at the filled
// mark. A Fill that returns false leaves the mark unset, so a later request tries again.
void TalvoraListControl::OnDeferredFill() {
  if (IsFilled())
    return;
  BusyGuard busy(this);
  if (Fill())
    SetFilled(true);
}

// Deletes one row per message and posts the next while more are selected. With rows 1 and 3 of
// five selected, the first pass deletes row 1, the old row 3 becomes row 2, and the second pass
// highlights row 3, deletes row 2 and stops.
void TalvoraListControl::OnDeleteNextRow() {
  int row = GetFirstSelectedRow();
  if (row < 0)
    return;
  // The row highlighted after the last one is not one to delete.
  bool more = GetNextItem(row, win::LVNI_SELECTED) >= 0;
  if (!more && GetItemCount() > 1)
    HighlightRow(row == GetItemCount() - 1 ? row - 1 : row + 1);
  if (DeleteItem(row) && more)
    PostMessage(talvora_message::kDeleteNextRow);
}

// A first click on column 2 sorts ascending and a second one descending. Column 0 starts out as
// the ascending sort column, so its first click already reverses the direction.
void TalvoraListControl::OnHeaderClick(int column) {
  if (win::GetFocus() != m_hWnd)
    SetFocus();
  if (column == sort_column_) {
    ascending_ = !ascending_;
  } else {
    sort_column_ = column;
    ascending_ = true;
  }
  Sort();
}

bool TalvoraListControl::OnEraseBackground(win::HDC dc) {
  if (!Default(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0))
    return false;
  if (!ShowsEmptyText())
    return true;
  // In report view the text starts below a visible header; in other views, or with the header
  // hidden, it starts at 0.
  int top = 0;
  if ((GetStyle() & win::LVS_TYPEMASK) == win::LVS_REPORT) {
    if (mfc::CHeaderCtrl* header = GetHeaderCtrl(); header && header->IsWindowVisible()) {
      win::RECT area{};
      header->GetWindowRect(&area);
      top = area.bottom - area.top;
    }
  }
  bool underline = (style_flags_ & talvora_style::kUnderlineEmptyText) && win::GetFocus() == m_hWnd;
  DrawEmptyText(mfc::CDC::FromHandle(dc), empty_text_, &empty_text_rect_,
                GetScrollPos(win::SB_HORZ), top, underline);
  return true;
}

// Shifts the header left by the scroll offset and widens it by the same amount, so its right edge
// stays at the window's edge: width 200 with scroll 30 gives x -30 and width 230.
void TalvoraListControl::OnSize(int width) {
  if ((GetStyle() & win::LVS_TYPEMASK) != win::LVS_REPORT || width <= 0)
    return;
  if (mfc::CHeaderCtrl* header = GetHeaderCtrl()) {
    win::RECT area{};
    header->GetWindowRect(&area);
    int scroll = GetScrollPos(win::SB_HORZ);
    header->SetWindowPos(nullptr, -scroll, 0, width + scroll, area.bottom - area.top,
                         win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }
}

// The underline depends on the focus, so the text needs repainting only if that style is set and
// the text is showing.
void TalvoraListControl::OnFocusChange() {
  if (!(style_flags_ & talvora_style::kUnderlineEmptyText) || !ShowsEmptyText())
    return;
  InvalidateEmptyText(this, empty_text_rect_);
}

win::LRESULT TalvoraListControl::WindowProc(win::UINT message,
                                            win::WPARAM wparam,
                                            win::LPARAM lparam) {
  switch (message) {
    case win::WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<win::HDC>(wparam)) ? 1 : 0;
    case win::WM_SIZE: {
      // The control handles the new size first, so that the header position set by OnSize is the
      // one that stays.
      win::LRESULT result = Default(message, wparam, lparam);
      OnSize(win::LOWORD(static_cast<win::DWORD>(lparam)));
      return result;
    }
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      OnFocusChange();
      return Default(message, wparam, lparam);
    // Delete and F5 end here whether or not their style flag is set; other keys go on to the
    // control.
    case win::WM_KEYDOWN:
      if (wparam == static_cast<win::WPARAM>(win::VK_DELETE)) {
        if (style_flags_ & talvora_style::kDeleteKey)
          DeleteSelectedItems();
        return 0;
      }
      if (wparam == static_cast<win::WPARAM>(win::VK_F5)) {
        if (style_flags_ & talvora_style::kFillsItself)
          Reload();
        return 0;
      }
      break;
    case talvora_message::kDeferredFill:
      OnDeferredFill();
      return 0;
    case talvora_message::kDeleteNextRow:
      OnDeleteNextRow();
      return 0;
    default:
      break;
  }
  return CListCtrl::WindowProc(message, wparam, lparam);
}

// The header is a child of the list, so its clicks arrive here. Both the ANSI and the Unicode code
// are accepted, as either may be sent.
bool TalvoraListControl::OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  mfc::CHeaderCtrl* own_header = GetHeaderCtrl();
  if (own_header && header->hwndFrom == own_header->m_hWnd &&
      (header->code == win::HDN_ITEMCLICKA || header->code == win::HDN_ITEMCLICKW)) {
    OnHeaderClick(reinterpret_cast<const win::NMHEADER*>(lparam)->iItem);
    *result = 0;
    return true;
  }
  return CListCtrl::OnNotify(wparam, lparam, result);
}

// Receives the notification the list sent to its parent, reflected back. The control announces
// each removed row this way, also when the window is destroyed, so this is where the data objects
// are freed.
bool TalvoraListControl::OnChildNotify(win::UINT message,
                                       win::WPARAM wparam,
                                       win::LPARAM lparam,
                                       win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  if (message != win::WM_NOTIFY || header->code != win::LVN_DELETEITEM)
    return CListCtrl::OnChildNotify(message, wparam, lparam, result);
  // With this flag each row needs its own heap object: one shared by two rows would be deleted
  // twice.
  if (style_flags_ & talvora_style::kOwnsItemData)
    delete reinterpret_cast<Talvora::ListItem*>(
        reinterpret_cast<const win::NMLISTVIEW*>(lparam)->lParam);
  if (mfc::CWnd* parent = GetParent())
    parent->SendMessage(talvora_message::kRowDeleted, static_cast<win::WPARAM>(GetDlgCtrlID()), 0);
  *result = 0;
  return true;
}

/*
 * Runs an extended combo box along two paths: filling it on request, and painting a text in place
 * of an empty list. Refresh marks a fill as pending and sends or posts a message; the handler
 * calls the virtual Fill unless the box is already filled, then clears the mark. Erasing the
 * background reads the item count, the text and that mark to decide whether to draw the text and
 * lay the cover over the inner box. Notifications reflected by the parent hide the cover, delete
 * owned item data and pass focus changes on.
 */
#include "controls/combo/talvora_combo_control.h"

#include "controls/window/control_messages.h"
#include "controls/window/empty_text.h"
#include "controls/xml/xml_combo_item.h"
#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/ui/dc.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "platform/win/display.h"
#include "shared/errors/string_utility.h"
#include "shared/memory/counter.h"

namespace {

constexpr win::DWORD kNoEditImage = win::CBES_EX_NOEDITIMAGE | win::CBES_EX_NOEDITIMAGEINDENT;
constexpr int kLongestItemText = 1024;

// Fills nested in one another, in every combo window of the process: the outermost one holds
// the mouse.
Counter& NestedFills() {
  // Allocated once and not deleted, so the count stays usable until the process ends.
  static auto* counter = new Counter;
  return *counter;
}

}  // namespace

TalvoraComboControl::TalvoraComboControl(win::DWORD style_flags, win::UINT empty_text_id)
    : style_flags_(style_flags) {
  if (empty_text_id)
    empty_text_ = win::LoadStringText(mfc::AfxGetResourceHandle(), empty_text_id).value_or("");
}

TalvoraComboControl::~TalvoraComboControl() {
  // The items' data objects go while this object can still delete them.
  DestroyWindow();
  DeleteOwnedImages();
}

bool TalvoraComboControl::Initialize(mfc::CImageList* images) {
  if (images) {
    // Passing the current list again must not delete it, because it goes back to the window below.
    if (images != images_)
      DeleteOwnedImages();
    images_ = images;
  } else if (!images_ && (style_flags_ & talvora_style::kIcons)) {
    images_ = CreateImageList();
    // Only a list made by CreateImageList is owned; one that was passed in stays the caller's to
    // delete.
    owns_images_ = images_ != nullptr;
  }
  SetImageList(images_);
  // The first argument is a mask, so just the two image bits change: a value of 0 turns images on.
  SetExtendedStyle(kNoEditImage, style_flags_ & talvora_style::kIcons ? 0 : kNoEditImage);
  // Item text is passed as char strings, so the control must not expect Unicode.
  if (SendMessage(win::CCM_GETUNICODEFORMAT, 0, 0))
    SendMessage(win::CCM_SETUNICODEFORMAT, 0, 0);
  // A synchronous fill completes inside this call, while IsInitialized() is still false.
  if (style_flags_ & talvora_style::kFillsItself)
    Refresh(CanFill());
  initialized_ = true;
  return true;
}

void TalvoraComboControl::Clear() {
  ResetContent();
}

bool TalvoraComboControl::DeleteItemAt(int index) {
  return DeleteString(static_cast<win::UINT>(index)) != win::CB_ERR;
}

std::string TalvoraComboControl::GetItemText(int index) {
  char text[kLongestItemText] = {};
  win::COMBOBOXEXITEM item{};
  item.mask = win::CBEIF_TEXT;
  item.iItem = index;
  item.pszText = text;
  item.cchTextMax = kLongestItemText;
  return GetItem(&item) ? std::string(text) : std::string();
}

// Compares through the virtual GetItemText, so a subclass that returns another text there also
// changes what is matched.
int TalvoraComboControl::FindItem(const std::string& text) {
  const std::string wanted = StringUtility::ToLower(text);
  for (int index = 0; index < GetCount(); ++index) {
    if (StringUtility::ToLower(GetItemText(index)) == wanted)
      return index;
  }
  return -1;
}

bool TalvoraComboControl::IsFilled() const {
  return GetCount() > 0;
}

void TalvoraComboControl::OnFocusGained() {
  RepaintEmptyText();
}

void TalvoraComboControl::OnFocusLost() {
  RepaintEmptyText();
}

void TalvoraComboControl::Refresh(bool synchronous) {
  // Set before the message goes out, so the empty text stays away while a posted fill waits in the
  // queue.
  SetFilling(1);
  if (synchronous)
    SendMessage(talvora_message::kDeferredComboFill);
  else
    PostMessage(talvora_message::kDeferredComboFill);
}

bool TalvoraComboControl::ShowsEmptyText() const {
  return GetCount() == 0 && !empty_text_.empty() && filling_ == 0;
}

void TalvoraComboControl::SetEmptyText(const std::string& text) {
  empty_text_ = text;
  // An empty rectangle makes the next erase measure the new text.
  empty_text_rect_ = win::RECT{};
  if (m_hWnd)
    Invalidate();
}

win::LRESULT TalvoraComboControl::WindowProc(win::UINT message,
                                             win::WPARAM wparam,
                                             win::LPARAM lparam) {
  switch (message) {
    case win::WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<win::HDC>(wparam)) ? 1 : 0;
    case talvora_message::kDeferredComboFill:
      OnDeferredFill();
      return 0;
    default:
      return CComboBoxEx::WindowProc(message, wparam, lparam);
  }
}

bool TalvoraComboControl::OnChildNotify(win::UINT message,
                                        win::WPARAM wparam,
                                        win::LPARAM lparam,
                                        win::LRESULT* result) {
  if (message == win::WM_NOTIFY) {
    const auto* info = reinterpret_cast<const win::NMCOMBOBOXEX*>(lparam);
    if (info->hdr.code == win::CBEN_INSERTITEM) {
      if (cover_)
        win::ShowWindow(cover_, win::SW_HIDE);
    } else if (info->hdr.code == win::CBEN_DELETEITEM) {
      // Removing the last item may bring the empty text back, which takes a repaint.
      if (!empty_text_.empty())
        Invalidate();
      // Deleting the object here covers single deletions, a reset and the destruction of the
      // window alike.
      if (style_flags_ & talvora_style::kOwnsItemData)
        delete reinterpret_cast<Talvora::ComboItem*>(info->ceItem.lParam);
    } else {
      return CComboBoxEx::OnChildNotify(message, wparam, lparam, result);
    }
    *result = 0;
    return true;
  }
  if (message != win::WM_COMMAND)
    return CComboBoxEx::OnChildNotify(message, wparam, lparam, result);
  // While the focus notification is passed on, its reflection is the parent's to handle.
  if (notification_marker_)
    return false;
  const win::WORD code = win::HIWORD(static_cast<win::DWORD>(wparam));
  if (code != win::CBN_SETFOCUS && code != win::CBN_KILLFOCUS)
    return OnComboCommand(code);
  if (code == win::CBN_SETFOCUS)
    OnFocusGained();
  else
    OnFocusLost();
  // The parent hears of the focus change after this control has reacted to it.
  if (mfc::CWnd* parent = GetParent()) {
    ++notification_marker_;
    parent->SendMessage(win::WM_COMMAND, wparam, lparam);
    --notification_marker_;
  }
  *result = 0;
  return true;
}

bool TalvoraComboControl::OnEraseBackground(win::HDC dc) {
  if (!Default(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0))
    return false;
  if (!ShowsEmptyText()) {
    if (cover_)
      win::ShowWindow(cover_, win::SW_HIDE);
    return true;
  }
  PlaceCover();
  mfc::CDC* canvas = mfc::CDC::FromHandle(dc);
  // Measured once per text and kept. With 2-pixel edges the margins are 2 * 2 = 4 pixels.
  if (empty_text_rect_.right <= empty_text_rect_.left ||
      empty_text_rect_.bottom <= empty_text_rect_.top)
    MeasureEmptyText(canvas, empty_text_, 2 * win::GetSystemMetrics(win::SM_CYEDGE),
                     2 * win::GetSystemMetrics(win::SM_CXEDGE), &empty_text_rect_);
  const win::HWND focus = win::GetFocus();
  // The focus sits on a window inside this one, hence IsChild rather than a comparison with
  // m_hWnd.
  const bool underline =
      (style_flags_ & talvora_style::kUnderlineEmptyText) && focus && win::IsChild(m_hWnd, focus);
  DrawEmptyText(canvas, empty_text_, &empty_text_rect_, 0, 0, underline);
  return true;
}

// Fits the cover inside the box's edges and clear of the drop-down arrow. With 2-pixel edges and a
// 16-pixel thumb, a box from 0 to 200 gets a cover from 2 to 182.
void TalvoraComboControl::PlaceCover() {
  mfc::CWnd* combo = GetComboBoxCtrl();
  if (!combo)
    return;
  win::RECT area{};
  combo->GetWindowRect(&area);
  ScreenToClient(&area);
  area.left += win::GetSystemMetrics(win::SM_CXEDGE);
  area.right -= win::GetSystemMetrics(win::SM_CXEDGE) + win::GetSystemMetrics(win::SM_CXHTHUMB);
  area.top += win::GetSystemMetrics(win::SM_CYEDGE);
  area.bottom -= win::GetSystemMetrics(win::SM_CYEDGE);
  if (!cover_) {
    cover_ = win::CreateWindowEx(
        0, "Static", "", win::WS_CHILD | win::WS_VISIBLE | win::SS_BITMAP, area.left, area.top,
        area.right - area.left, area.bottom - area.top, m_hWnd,
        reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(kCoverId)), nullptr, nullptr);
    // cover_ stays null on failure, so the next erase tries again.
    if (!cover_)
      return;
    win::SendMessage(cover_, win::WM_SETFONT, combo->SendMessage(win::WM_GETFONT), 0);
  } else {
    win::ShowWindow(cover_, win::SW_SHOW);
  }
  win::SetWindowPos(cover_, win::HWND_TOP, area.left, area.top, area.right - area.left,
                    area.bottom - area.top, win::SWP_NOACTIVATE);
}

void TalvoraComboControl::OnDeferredFill() {
  // A second request for a filled box does no work beyond clearing the pending mark.
  if (!IsFilled()) {
    BeginWaitCursor();
    if (NestedFills().Increment() == 1)
      SetCapture();
    // A failed fill leaves the box unfilled, so a later Refresh asks again.
    if (Fill())
      SetFilled(true);
    if (NestedFills().Decrement() == 0) {
      win::ReleaseCapture();
      // A drop-down list that the fill left without a selection shows its first item.
      if (GetCount() > 0 && (GetStyle() & win::CBS_TYPEMASK) == win::CBS_DROPDOWNLIST &&
          GetCurSel() < 0)
        SetCurSel(0);
    }
    EndWaitCursor();
  }
  SetFilling(0);
  if (ShowsEmptyText())
    Invalidate();
}

void TalvoraComboControl::RepaintEmptyText() {
  // Focus changes nothing but the underline, so without that flag there is nothing to repaint.
  if (!(style_flags_ & talvora_style::kUnderlineEmptyText) || !ShowsEmptyText())
    return;
  // The text lies beneath the cover; the erase that follows shows the cover again.
  if (cover_)
    win::ShowWindow(cover_, win::SW_HIDE);
  InvalidateEmptyText(this, empty_text_rect_);
}

void TalvoraComboControl::DeleteOwnedImages() {
  if (owns_images_)
    delete images_;
  images_ = nullptr;
  owns_images_ = false;
}

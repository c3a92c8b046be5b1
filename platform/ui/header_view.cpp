// "SysHeader32": the column titles over a report list. Items are laid out from the left edge in
// order; a press within 4 pixels of an item's right edge drags that divider (the width follows
// the mouse, HDN_ENDTRACK tells the end), any other press and release on one item clicks it
// (HDN_ITEMCLICK, with HDS_BUTTONS only).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gdi_draw.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"

namespace ui {
namespace {

constexpr int kDividerGrip = 4;

// Width is in pixels and never negative: Apply and OnMove both clamp it at 0, so the edges that
// ItemRect adds up never run backwards.
struct HeaderItem {
  std::string text;
  int width = 0;
  int format = 0;
  win::LPARAM param = 0;
  int image = 0;
};

// A left press starts either a drag (tracking_) or a possible click (pressed_), and the release
// ends it. Item positions are not stored but summed from the widths, so a changed width moves the
// items after it without more bookkeeping.
class HeaderView : public NativeControl {
 public:
  using NativeControl::NativeControl;

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void Paint(win::HDC dc) override;

 private:
  // The index must be valid, as it is not checked here. Widths 60, 40 and 80 put item 2 at left
  // 100 and right 180; the right edge itself belongs to the next item.
  win::RECT ItemRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i)
      left += items_[static_cast<std::size_t>(i)].width;
    return win::RECT{left, 0, left + items_[static_cast<std::size_t>(index)].width, ClientHeight()};
  }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  void Apply(HeaderItem& item, const win::HDITEM& given);
  win::LRESULT NotifyItem(win::UINT code, int index, int button = 0);
  void OnPress(int x, int y);
  void OnMove(int x);
  void OnRelease(int x, int y);

  std::vector<HeaderItem> items_;
  int tracking_ = -1;  // the divider being dragged
  int track_offset_ = 0;
  int pressed_ = -1;
};

// Takes over only the fields named in the mask, so HDM_SETITEM can change a width and leave the
// title alone.
void HeaderView::Apply(HeaderItem& item, const win::HDITEM& given) {
  if (given.mask & win::HDI_WIDTH)
    item.width = std::max(given.cxy, 0);
  // LPSTR_TEXTCALLBACK is a marker and not a readable address, so it is compared before any text
  // is read; it and null both give an empty title.
  if (given.mask & win::HDI_TEXT)
    item.text = given.pszText && given.pszText != win::LPSTR_TEXTCALLBACK ? given.pszText : "";
  if (given.mask & win::HDI_FORMAT)
    item.format = given.fmt;
  if (given.mask & win::HDI_LPARAM)
    item.param = given.lParam;
  if (given.mask & win::HDI_IMAGE)
    item.image = given.iImage;
}

// The item lives on this stack frame, so pitem is good only during the call. The mask names width,
// format and lParam; the title is not sent. Only OnPress uses the answer, taking nonzero as a
// refusal.
win::LRESULT HeaderView::NotifyItem(win::UINT code, int index, int button) {
  win::HDITEM item{};
  if (Valid(index)) {
    item.mask = win::HDI_WIDTH | win::HDI_FORMAT | win::HDI_LPARAM;
    item.cxy = items_[static_cast<std::size_t>(index)].width;
    item.fmt = items_[static_cast<std::size_t>(index)].format;
    item.lParam = items_[static_cast<std::size_t>(index)].param;
  }
  win::NMHEADER header{};
  header.iItem = index;
  header.iButton = button;
  header.pitem = &item;
  return SendNotify(hwnd(), &header.hdr, code);
}

// Dividers are tried before item bodies, since the grip reaches into the items on both sides.
// Where two dividers are within reach, the left one wins.
void HeaderView::OnPress(int x, int) {
  for (int i = 0; i < Count(); ++i) {
    win::RECT rect = ItemRect(i);
    if (std::abs(x - rect.right) <= kDividerGrip) {
      // A nonzero answer forbids the drag, and the press is then not kept as a click either.
      if (NotifyItem(win::HDN_BEGINTRACKA, i))
        return;
      tracking_ = i;
      track_offset_ = x - rect.right;
      // With the capture, moves and the release arrive even when the mouse leaves the header.
      win::SetCapture(hwnd());
      return;
    }
  }
  for (int i = 0; i < Count(); ++i) {
    win::RECT rect = ItemRect(i);
    if (x >= rect.left && x < rect.right) {
      pressed_ = i;
      return;
    }
  }
}

void HeaderView::OnMove(int x) {
  if (tracking_ < 0)
    return;
  win::RECT rect = ItemRect(tracking_);
  // An item from 100 to 150 pressed at 152 has offset 2; with the mouse at 180 its width becomes
  // 180 - 2 - 100 = 78. Without the offset the divider would jump by 2 at the first move.
  items_[static_cast<std::size_t>(tracking_)].width = std::max(0, x - track_offset_ - rect.left);
  NotifyItem(win::HDN_TRACKA, tracking_);
  NotifyItem(win::HDN_ITEMCHANGEDA, tracking_);
  Repaint();
}

void HeaderView::OnRelease(int x, int y) {
  if (tracking_ >= 0) {
    // The release point may differ from the last move, so it sets the final width before the end
    // is told.
    OnMove(x);
    // Cleared before the notification, so a mouse message handled during it finds no drag.
    int index = std::exchange(tracking_, -1);
    win::ReleaseCapture();
    NotifyItem(win::HDN_ENDTRACKA, index);
    return;
  }
  int pressed = std::exchange(pressed_, -1);
  if (!Valid(pressed) || !(Style() & win::HDS_BUTTONS))
    return;
  win::RECT rect = ItemRect(pressed);
  if (x >= rect.left && x < rect.right && y >= 0 && y < ClientHeight())
    NotifyItem(win::HDN_ITEMCLICKA, pressed);
}

void HeaderView::Paint(win::HDC dc) {
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  win::SetTextColor(dc, win::GetSysColor(win::COLOR_WINDOWTEXT));
  win::HBRUSH face = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNFACE));
  win::RECT all{0, 0, ClientWidth(), ClientHeight()};
  win::FillRect(dc, &all, face);
  win::DeleteObject(face);
  win::HPEN shadow = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNSHADOW));
  win::HGDIOBJ previous = win::SelectObject(dc, shadow);
  win::MoveToEx(dc, 0, all.bottom - 1, nullptr);
  win::LineTo(dc, all.right, all.bottom - 1);
  for (int i = 0; i < Count(); ++i) {
    win::RECT rect = ItemRect(i);
    win::MoveToEx(dc, rect.right - 1, 0, nullptr);
    win::LineTo(dc, rect.right - 1, rect.bottom);
    // Six pixels of margin on each side keep the title off the divider line, which is the item's
    // last pixel column.
    win::RECT text{rect.left + 6, 0, rect.right - 6, rect.bottom};
    const HeaderItem& item = items_[static_cast<std::size_t>(i)];
    win::UINT align = (item.format & win::LVCFMT_JUSTIFYMASK) == win::LVCFMT_RIGHT ? win::DT_RIGHT
                      : (item.format & win::LVCFMT_JUSTIFYMASK) == win::LVCFMT_CENTER
                          ? win::DT_CENTER
                          : win::DT_LEFT;
    win::DrawText(dc, item.text.c_str(), -1, &text,
                  align | win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
  }
  // The pen has to leave the DC before it is deleted.
  win::SelectObject(dc, previous);
  win::DeleteObject(shadow);
}

win::LRESULT HeaderView::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  int index = static_cast<int>(wparam);
  switch (message) {
    case win::HDM_GETITEMCOUNT:
      return Count();
    case win::HDM_INSERTITEM: {
      const auto* given = reinterpret_cast<const win::HDITEM*>(lparam);
      if (!given)
        return -1;
      HeaderItem item;
      Apply(item, *given);
      // Any position is accepted: with three items, 10 becomes 3 and appends, and a negative one
      // inserts at the front. The caller gets the position really used.
      index = std::clamp(index, 0, Count());
      items_.insert(items_.begin() + index, item);
      Repaint();
      return index;
    }
    case win::HDM_DELETEITEM:
      if (!Valid(index))
        return win::FALSE;
      items_.erase(items_.begin() + index);
      Repaint();
      return win::TRUE;
    case win::HDM_GETITEM: {
      auto* wanted = reinterpret_cast<win::HDITEM*>(lparam);
      if (!wanted || !Valid(index))
        return win::FALSE;
      const HeaderItem& item = items_[static_cast<std::size_t>(index)];
      if (wanted->mask & win::HDI_WIDTH)
        wanted->cxy = item.width;
      if (wanted->mask & win::HDI_FORMAT)
        wanted->fmt = item.format;
      if (wanted->mask & win::HDI_LPARAM)
        wanted->lParam = item.param;
      if (wanted->mask & win::HDI_IMAGE)
        wanted->iImage = item.image;
      if ((wanted->mask & win::HDI_TEXT) && wanted->pszText && wanted->cchTextMax > 0) {
        // Cut to the caller's buffer with room for the final zero: cchTextMax 5 turns "Status"
        // into "Stat". The test for > 0 keeps cchTextMax - 1 from becoming a huge unsigned length.
        std::size_t length = std::min<std::size_t>(item.text.size(), wanted->cchTextMax - 1);
        std::memcpy(wanted->pszText, item.text.data(), length);
        wanted->pszText[length] = '\0';
      }
      return win::TRUE;
    }
    case win::HDM_SETITEM: {
      const auto* given = reinterpret_cast<const win::HDITEM*>(lparam);
      if (!given || !Valid(index))
        return win::FALSE;
      Apply(items_[static_cast<std::size_t>(index)], *given);
      NotifyItem(win::HDN_ITEMCHANGEDA, index);
      Repaint();
      return win::TRUE;
    }
    case win::HDM_GETITEMRECT: {
      auto* rect = reinterpret_cast<win::RECT*>(lparam);
      if (!rect || !Valid(index))
        return win::FALSE;
      *rect = ItemRect(index);
      return win::TRUE;
    }
    case win::WM_LBUTTONDOWN:
      OnPress(win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam));
      return 0;
    case win::WM_MOUSEMOVE:
      OnMove(win::GET_X_LPARAM(lparam));
      return 0;
    case win::WM_LBUTTONUP:
      OnRelease(win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam));
      return 0;
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

}  // namespace

void RegisterHeaderClass() {
  RegisterControlClass(win::WC_HEADER, ControlWindowProc<HeaderView>);
}

}  // namespace ui

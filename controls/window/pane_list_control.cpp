/*
 * Lays child windows over the columns of a report list and keeps them in place when dividers,
 * scroll position or size change. SetPane stores each pane under its column index, and LayoutPanes
 * takes the pane's horizontal extent from the header item of the same index. For scrolling and
 * sizing the base list runs first, so the layout reads the new state. OnNotify and OnCmdMsg share
 * a flag that tells whether a notification has already taken the command route.
 */
#include "controls/window/pane_list_control.h"

#include "controls/window/control_messages.h"
#include "platform/ui/input.h"

// A negative index is ignored, and one past the end grows the vector with null slots: index 3 on
// an empty control gives four slots, the first three null. The panes are plain pointers that are
// not deleted here, so a slot must be set to null before its pane goes away.
void PaneListControl::SetPane(int index, mfc::CWnd* pane) {
  if (index < 0)
    return;
  if (static_cast<int>(panes_.size()) < index + 1)
    panes_.resize(static_cast<std::size_t>(index) + 1, nullptr);
  // NF_REQUERY makes the pane ask again whether its parent takes ANSI or Unicode notifications.
  if (pane)
    pane->SendMessage(win::WM_NOTIFYFORMAT, reinterpret_cast<win::WPARAM>(m_hWnd), win::NF_REQUERY);
  panes_[static_cast<std::size_t>(index)] = pane;
  LayoutPanes();
}

void PaneListControl::LayoutPanes() {
  win::RECT client{};
  GetClientRect(&client);
  if (client.right <= client.left || client.bottom <= client.top)
    return;
  mfc::CHeaderCtrl* header = GetHeaderCtrl();
  win::RECT header_area{};
  if (header && header->IsWindowVisible())
    header->GetClientRect(&header_area);
  int scroll = GetScrollPos(win::SB_HORZ);
  for (std::size_t index = 0; index < panes_.size(); ++index) {
    win::RECT area{};
    if (header)
      header->GetItemRect(static_cast<int>(index), &area);
    // Header item rectangles are relative to the header, so the scroll offset is taken off: with a
    // scroll of 40, a column at 100 to 200 puts its pane at 60 to 160.
    area.left -= scroll;
    area.right -= scroll;
    // The header rectangle stays zero when the header is hidden, and the panes then start at the
    // top edge.
    area.top = header_area.bottom;
    area.bottom = client.bottom;
    if (mfc::CWnd* pane = panes_[index]) {
      pane->MoveWindow(area, false);
      pane->Invalidate();
      pane->UpdateWindow();
      pane->ShowScrollBar(win::SB_BOTH, false);
    } else {
      InvalidateRect(&area);
      UpdateWindow();
    }
  }
}

bool PaneListControl::OnCmdMsg(win::UINT id, int code, void* extra) {
  command_ = true;
  return TalvoraListControl::OnCmdMsg(id, code, extra);
}

bool PaneListControl::OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  mfc::CHeaderCtrl* own_header = GetHeaderCtrl();
  if (own_header && header->hwndFrom == own_header->m_hWnd &&
      (header->code == win::HDN_ENDTRACKA || header->code == win::HDN_ENDTRACKW)) {
    // Default handling comes before the layout, because LayoutPanes reads the column widths back
    // from the header.
    SetRedraw(true);
    *result = Default(win::WM_NOTIFY, wparam, lparam);
    LayoutPanes();
    return true;
  }
  // Cleared before the base class runs; OnCmdMsg sets it if the notification is routed there. If
  // it is still false afterwards, the style flag makes this method route the notification itself,
  // so it is not routed twice.
  command_ = false;
  bool handled = TalvoraListControl::OnNotify(wparam, lparam, result);
  if (!command_ && (GetStyleFlags() & talvora_style::kPaneNotifyCommands))
    handled = OnCmdMsg(static_cast<win::UINT>(header->idFrom),
                       static_cast<int>(win::MAKEWPARAM(static_cast<win::WORD>(header->code),
                                                        static_cast<win::WORD>(win::WM_NOTIFY))),
                       const_cast<win::NMHDR*>(header)) ||
              handled;
  return handled;
}

win::LRESULT PaneListControl::WindowProc(win::UINT message,
                                         win::WPARAM wparam,
                                         win::LPARAM lparam) {
  switch (message) {
    case win::WM_VSCROLL: {
      win::LRESULT result = TalvoraListControl::WindowProc(message, wparam, lparam);
      for (mfc::CWnd* pane : panes_) {
        if (pane)
          pane->SendMessage(message, wparam, 0);
      }
      LayoutPanes();
      return result;
    }
    case win::WM_HSCROLL:
    case win::WM_SIZE: {
      win::LRESULT result = TalvoraListControl::WindowProc(message, wparam, lparam);
      LayoutPanes();
      return result;
    }
    case win::WM_MOUSEWHEEL:
      return 0;
    case win::WM_SETFOCUS: {
      win::LRESULT result = TalvoraListControl::WindowProc(message, wparam, lparam);
      // The list handles the focus change itself first, then passes the focus on to the pane of
      // column 0.
      if (!panes_.empty() && panes_.front())
        panes_.front()->SetFocus();
      return result;
    }
    default:
      return TalvoraListControl::WindowProc(message, wparam, lparam);
  }
}

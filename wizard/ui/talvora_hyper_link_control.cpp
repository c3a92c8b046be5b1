/*
 * Runs a link on top of the base static control. WindowProc turns mouse, key and focus messages
 * into the focused_, hovering_ and visited_ flags, and at the next painting DrawText picks a
 * colour from those flags before the base class draws the text. PreSubclassWindow does the setup
 * that needs a window: font, size, cursor and tooltip. Styles, texts and colours set earlier wait
 * in members until then. The hand cursor is one handle shared by all links, while the other state
 * belongs to each control.
 */
#include "wizard/ui/talvora_hyper_link_control.h"

#include "platform/res/afx_resource.h"
#include "platform/ui/input.h"
#include "platform/ui/window_dc.h"
#include "shared/ui/window_helpers.h"

namespace {

constexpr win::UINT kLinkCursor = 3129;
// The tooltip holds a single tool, the client area, so adding, updating and deleting must all use
// this id.
constexpr win::UINT_PTR kToolId = 1;

// Null until SetLinkCursor runs, at the latest when the first link without kStandardCursor is
// attached.
win::HCURSOR link_cursor = nullptr;

win::HCURSOR LoadLinkCursor() {
  return win::LoadCursor(mfc::AfxGetResourceHandle(),
                         win::MAKEINTRESOURCE(static_cast<win::WORD>(kLinkCursor)));
}

}  // namespace

TalvoraHyperLinkControl::TalvoraHyperLinkControl() = default;

TalvoraHyperLinkControl::~TalvoraHyperLinkControl() = default;

void TalvoraHyperLinkControl::SetColours(win::COLORREF link,
                                         win::COLORREF focus,
                                         win::COLORREF visited,
                                         win::COLORREF hover) {
  // The -1 is resolved here, once, so a later change of the system colour is not followed. Nothing
  // is invalidated: the new colours show at the next drawing.
  colours_ = Colours{
      link, focus, visited,
      hover == static_cast<win::COLORREF>(-1) ? win::GetSysColor(win::COLOR_HIGHLIGHT) : hover};
}

void TalvoraHyperLinkControl::SetColours(const Colours& colours) {
  // Goes through the other overload so that a hover colour of -1 in the struct is resolved too.
  SetColours(colours.link, colours.focus, colours.visited, colours.hover);
}

bool TalvoraHyperLinkControl::ModifyLinkStyle(win::DWORD remove, win::DWORD add, bool redraw) {
  if (remove & add)
    return false;
  // Removal comes first, then addition. From the default 0x55, removing kUnderline (0x01) and
  // adding kHoverColour (0x02) gives 0x54, then 0x56.
  link_style_ = (link_style_ & ~remove) | add;
  // Without a window the bits are only stored; PreSubclassWindow applies the underline and the
  // size later.
  if (redraw && m_hWnd) {
    SetUnderline(link_style_ & kUnderline);
    // The underline flag enters the font only when the font is built. The three -1 values keep
    // colour, size and weight. SizeToText has to follow, since it measures with the new font.
    RecreateFont(static_cast<win::COLORREF>(-1), -1, -1);
    if (add & kSizeToText)
      SizeToText();
    if (remove & kHoverColour)
      Invalidate(true);
  }
  return true;
}

void TalvoraHyperLinkControl::SetTooltip(bool show, const std::string& text) {
  if (show) {
    // Style bit and text are stored even before the tooltip window exists; PreSubclassWindow then
    // adds the tool from them.
    link_style_ |= kShowTooltip;
    tooltip_text_ = text;
    if (!tooltip_.m_hWnd)
      return;
    // A repeated call changes the text of the existing tool instead of adding a second one.
    if (tooltip_.GetToolCount() > 0) {
      tooltip_.UpdateTipText(text, this, kToolId);
    } else {
      win::RECT client{};
      GetClientRect(&client);
      tooltip_.AddTool(this, text, client, kToolId);
    }
  } else {
    link_style_ &= ~kShowTooltip;
    if (tooltip_.m_hWnd && tooltip_.GetToolCount() > 0)
      tooltip_.DelTool(this, kToolId);
  }
}

void TalvoraHyperLinkControl::SetLinkCursor(win::HCURSOR cursor) {
  link_cursor = cursor ? cursor : LoadLinkCursor();
}

win::HCURSOR TalvoraHyperLinkControl::GetLinkCursor() {
  return link_cursor;
}

void TalvoraHyperLinkControl::Activate() {
  mfc::CWnd* parent = GetParent();
  if (!parent)
    return;
  // Posted, not sent: the parent handles the command only after this method has returned, when the
  // link is already marked visited. Without a parent the link is not marked at all.
  parent->PostMessage(win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(GetDlgCtrlID()), 0),
                      0);
  visited_ = true;
  Invalidate(true);
}

void TalvoraHyperLinkControl::SetText(const std::string& text) {
  if (!m_hWnd) {
    TalvoraStaticControl::SetText(text);
    return;
  }
  // Hidden while text and size change, so the new text is not seen in the old rectangle. The text
  // must be replaced before SizeToText, which measures GetText().
  ShowWindow(win::SW_HIDE);
  TalvoraStaticControl::SetText(text);
  SizeToText();
  ShowWindow(win::SW_SHOW);
}

// Hovering wins over focus, and focus over visited or plain link. Under the default style, which
// has kNoFocusColour and lacks kHoverColour, only the visited and link colours are used.
void TalvoraHyperLinkControl::ChooseColour() {
  win::COLORREF colour;
  if (hovering_ && (link_style_ & kHoverColour))
    colour = colours_.hover;
  else if ((link_style_ & kNoFocusColour) || !focused_)
    colour = visited_ ? colours_.visited : colours_.link;
  else
    colour = colours_.focus;
  // This also rebuilds the font, so it has to happen before the base DrawText selects that font
  // into the device context.
  SetTextColour(colour);
}

void TalvoraHyperLinkControl::DrawText(mfc::CDC* dc, const std::string& text) {
  win::RECT client{};
  GetClientRect(&client);
  bool rects = !(link_style_ & kNoFocusRect);
  if (focus_rect_drawn_ && !focused_ && rects) {
    dc->DrawFocusRect(client);
    focus_rect_drawn_ = false;
  }
  ChooseColour();
  TalvoraStaticControl::DrawText(dc, text);
  if (focused_ && !focus_rect_drawn_ && rects) {
    dc->DrawFocusRect(client);
    focus_rect_drawn_ = true;
  }
}

// WM_GETFONT answers 0 while a control uses the system font, that is, when no font was assigned to
// it.
bool TalvoraHyperLinkControl::HasFont() {
  return SendMessage(win::WM_GETFONT) != 0;
}

void TalvoraHyperLinkControl::SizeToText() {
  if (!(link_style_ & kSizeToText) || !m_hWnd)
    return;
  win::SIZE text{};
  {
    mfc::CClientDC dc(this);
    // A fresh device context holds the system font, so the control's own must be selected to
    // measure what will really be drawn.
    win::HGDIOBJ previous = dc.SelectObject(font());
    text = dc.GetTextExtent(GetText());
    dc.SelectObject(previous);
  }
  win::RECT rect = GetWindowRectInParent(m_hWnd);
  win::DWORD style = GetStyle();
  // The text is centred vertically, so the top moves down by half the spare height. With a window
  // from 100 to 140 and a text 16 high, spare is 24 and the result runs from 112 to 128.
  if (style & win::SS_CENTERIMAGE) {
    win::LONG spare = (rect.bottom - rect.top) - text.cy;
    rect.top += spare / 2;
  }
  rect.bottom = rect.top + text.cy;
  // The edge the text is aligned to stays in place. For a window from 10 to 110 and a text 60
  // wide, centring gives 30 to 90, right alignment 50 to 110 and the default 10 to 70.
  switch (style & win::SS_TYPEMASK) {
    case win::SS_CENTER:
      rect.left += ((rect.right - rect.left) - text.cx) / 2;
      rect.right = rect.left + text.cx;
      break;
    case win::SS_RIGHT:
      rect.left = rect.right - text.cx;
      break;
    default:
      rect.right = rect.left + text.cx;
      break;
  }
  win::RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  // So far the rectangle fits the text alone. The difference between window and client size is the
  // border, added so that the client area, not the whole window, ends up as large as the text.
  rect.right += (window.right - window.left) - client.right;
  rect.bottom += (window.bottom - window.top) - client.bottom;
  MoveWindowRect(m_hWnd, rect, false);
}

void TalvoraHyperLinkControl::PreSubclassWindow() {
  TalvoraStaticControl::PreSubclassWindow();
  // The window text, unless a text was set before.
  GetText();
  if (HasFont()) {
    SetUnderline(link_style_ & kUnderline);
    RecreateFont(static_cast<win::COLORREF>(-1), -1, -1);
    SizeToText();
  } else {
    // With no font assigned the control keeps the template's size. Clearing the bit also stops
    // later SetText calls from resizing it.
    link_style_ &= ~kSizeToText;
  }
  if (!(link_style_ & kStandardCursor) && !link_cursor)
    SetLinkCursor(nullptr);
  // Created even when no tooltip is wanted yet, so that SetTooltip can add the tool later.
  tooltip_.Create(this, win::TTS_ALWAYSTIP);
  if (link_style_ & kShowTooltip) {
    win::RECT client{};
    GetClientRect(&client);
    tooltip_.AddTool(this, tooltip_text_, client, kToolId);
  }
}

bool TalvoraHyperLinkControl::PreTranslateMessage(win::MSG* message) {
  // The tooltip sees the mouse only through the messages relayed to it here.
  tooltip_.RelayEvent(message);
  // Enter is dispatched straight to this window. Left to the dialog's own key handling, it would
  // press the default button instead of reaching WM_KEYDOWN below.
  if (message->message == win::WM_KEYDOWN && message->wParam == win::VK_RETURN) {
    win::TranslateMessage(message);
    win::DispatchMessage(message);
    return true;
  }
  return TalvoraStaticControl::PreTranslateMessage(message);
}

// The first move over the link starts hovering and captures the mouse. The capture keeps moves
// coming after the pointer has left, and the first one outside ends hovering and gives the mouse
// back.
void TalvoraHyperLinkControl::OnMouseMove(win::POINT at) {
  win::RECT client{};
  GetClientRect(&client);
  // Right and bottom edges are exclusive: in a client area 150 wide, x 149 is inside and 150
  // outside.
  bool inside =
      at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom;
  if (!hovering_) {
    hovering_ = true;
    Invalidate(true);
    SetCapture();
  } else if (!inside) {
    hovering_ = false;
    win::ReleaseCapture();
    Invalidate(true);
  }
}

win::LRESULT TalvoraHyperLinkControl::WindowProc(win::UINT message,
                                                 win::WPARAM wparam,
                                                 win::LPARAM lparam) {
  switch (message) {
    case win::WM_NCHITTEST:
      // A plain static answers HTTRANSPARENT, which would pass the mouse messages to the window
      // beneath it.
      return win::HTCLIENT;
    case win::WM_SETCURSOR:
      if (!link_cursor)
        return win::FALSE;
      win::SetCursor(link_cursor);
      return win::TRUE;
    case win::WM_MOUSEMOVE:
      // The signed macros matter: under capture, positions left of or above the client area are
      // negative.
      OnMouseMove(win::POINT{win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam)});
      return 0;
    case win::WM_LBUTTONDOWN:
      if (link_style_ & kFocusOnClick)
        SetFocus();
      if (link_style_ & kActivateOnButtonDown)
        Activate();
      // Set even without kFocusOnClick, because WM_LBUTTONUP activates the link only when this
      // flag is set.
      focused_ = true;
      return 0;
    case win::WM_LBUTTONUP:
      // With kActivateOnButtonDown the press has already activated the link; doing it again would
      // post the command twice.
      if (focused_ && !(link_style_ & kActivateOnButtonDown))
        Activate();
      return 0;
    case win::WM_KEYDOWN:
      if (wparam == win::VK_SPACE || wparam == win::VK_RETURN) {
        Activate();
        return 0;
      }
      break;
    case win::WM_SETFOCUS:
      focused_ = true;
      Invalidate(true);
      return 0;
    case win::WM_KILLFOCUS:
      hovering_ = false;
      focused_ = false;
      Invalidate(true);
      return 0;
    default:
      break;
  }
  return TalvoraStaticControl::WindowProc(message, wparam, lparam);
}

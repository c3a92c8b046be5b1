// "tooltips_class32": see tooltip_ctrl.h. The popup is sized to its text in DEFAULT_GUI_FONT with
// a 3-pixel margin and shown 20 pixels under the mouse.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/ui/fonts.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/tooltip_ctrl.h"
#include "platform/ui/user.h"
#include "platform/win/window.h"

namespace ui {
namespace {

constexpr int kMargin = 3;
constexpr int kBelowMouse = 20;

// Climbs to the outermost window, since GetActiveWindow reports a top-level window and the tool
// may sit in a child.
win::HWND RootOf(win::HWND hwnd) {
  while (win::HWND parent = win::GetParent(hwnd))
    hwnd = parent;
  return hwnd;
}

// Holds its own copy of the text, so the sender's buffer is free once TTM_ADDTOOL returns.
struct ToolEntry {
  win::HWND window;
  win::UINT_PTR id;
  win::RECT rect;
  std::string text;
};

class ToolTipView : public NativeControl {
 public:
  using NativeControl::NativeControl;

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void Paint(win::HDC dc) override;

 private:
  // Window and id together identify a tool. False without a tool, so callers may use tool_ after a
  // true result.
  bool Matches(const win::TOOLINFO& info) const {
    return tool_ && tool_->window == info.hwnd && tool_->id == info.uId;
  }
  void Relay(const win::MSG& message);
  void Show(win::HWND over, win::POINT at);
  void Hide();

  // Empty until TTM_ADDTOOL and again after TTM_DELTOOL; while it is empty, relayed messages have
  // no effect.
  std::optional<ToolEntry> tool_;
  // Set by TTM_ACTIVATE. Turning it off stops the tip from showing but keeps the tool.
  bool active_ = true;
};

void ToolTipView::Paint(win::HDC dc) {
  win::RECT all{0, 0, ClientWidth(), ClientHeight()};
  win::HBRUSH fill = win::CreateSolidBrush(win::GetSysColor(win::COLOR_INFOBK));
  win::FillRect(dc, &all, fill);
  win::DeleteObject(fill);
  if (!tool_)
    return;
  win::SetBkMode(dc, win::TRANSPARENT);
  // Has to be the font Show measures with, or the text would not fit the popup.
  win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  win::SetTextColor(dc, win::GetSysColor(win::COLOR_INFOTEXT));
  win::RECT text{kMargin, kMargin, all.right - kMargin, all.bottom - kMargin};
  // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
  win::DrawText(dc, tool_->text.c_str(), -1, &text, win::DT_SINGLELINE | win::DT_NOPREFIX);
}

void ToolTipView::Relay(const win::MSG& message) {
  // Messages of other windows neither show nor hide the tip.
  if (!tool_ || message.hwnd != tool_->window)
    return;
  switch (message.message) {
    case win::WM_MOUSEMOVE: {
      // The coordinates are signed: with the mouse captured they can be negative, left of or above
      // the window.
      win::POINT at{win::GET_X_LPARAM(message.lParam), win::GET_Y_LPARAM(message.lParam)};
      // The right and bottom edges are outside: a rectangle from 0 to 20 contains 19 but not 20.
      bool inside = at.x >= tool_->rect.left && at.x < tool_->rect.right &&
                    at.y >= tool_->rect.top && at.y < tool_->rect.bottom;
      bool allowed =
          (Style() & win::TTS_ALWAYSTIP) || win::GetActiveWindow() == RootOf(tool_->window);
      // A move that fails any of the three conditions also takes down a tip that is already
      // showing.
      if (inside && allowed && active_)
        Show(message.hwnd, at);
      else
        Hide();
      break;
    }
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
      Hide();
      break;
    default:
      break;
  }
}

// Called again for every move inside the rectangle, so the tip follows the mouse. A text 60 pixels
// wide gives a popup of 60 + 2 * 3 = 66, and a mouse at screen y 100 puts its top at 120.
void ToolTipView::Show(win::HWND over, win::POINT at) {
  win::ClientToScreen(over, &at);
  int width = TextWidth(StockLogFont(), tool_->text) + 2 * kMargin;
  // Neither this call nor SW_SHOWNA activates the popup. If it became active, Relay would no
  // longer find the tool's window active and would hide the tip on the next move.
  win::SetWindowPos(hwnd(), nullptr, at.x, at.y + kBelowMouse, width,
                    MetricsOf(StockLogFont()).height + 2 * kMargin,
                    win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::ShowWindow(hwnd(), win::SW_SHOWNA);
  Repaint();
}

void ToolTipView::Hide() {
  win::ShowWindow(hwnd(), win::SW_HIDE);
}

win::LRESULT ToolTipView::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // The meaning of lparam depends on the message, so this pointer is only followed in the cases
  // that carry a TOOLINFO; TTM_RELAYEVENT carries a MSG.
  const auto* info = reinterpret_cast<const win::TOOLINFO*>(lparam);
  switch (message) {
    case win::TTM_ACTIVATE:
      active_ = wparam != 0;
      // Switching off hides the tip at once; after switching on, it waits for the next mouse move.
      if (!active_)
        Hide();
      return 0;
    case win::TTM_ADDTOOL:
      // A second tool is refused, even with the same window and id, until the first is deleted.
      if (!info || tool_)
        return win::FALSE;
      tool_ = ToolEntry{info->hwnd, info->uId, info->rect, info->lpszText ? info->lpszText : ""};
      return win::TRUE;
    case win::TTM_DELTOOL:
      if (info && Matches(*info)) {
        tool_.reset();
        Hide();
      }
      return 0;
    case win::TTM_UPDATETIPTEXT:
      if (info && Matches(*info)) {
        tool_->text = info->lpszText ? info->lpszText : "";
        Repaint();
      }
      return 0;
    case win::TTM_GETTOOLCOUNT:
      return tool_ ? 1 : 0;
    case win::TTM_GETTEXT:
      // wparam is the buffer size including the terminating zero. A size of 0 is turned away here,
      // because wparam - 1 below would wrap round to a huge number.
      if (info && info->lpszText && wparam > 0) {
        // A tool that doesn't match gets an empty string, so the caller's buffer is written either
        // way.
        std::string text = Matches(*info) ? tool_->text : std::string();
        // Longer text is cut: a size of 4 copies at most three characters and then the zero.
        std::size_t length = std::min<std::size_t>(text.size(), wparam - 1);
        std::memcpy(info->lpszText, text.data(), length);
        info->lpszText[length] = '\0';
      }
      return 0;
    case win::TTM_RELAYEVENT:
      if (lparam)
        Relay(*reinterpret_cast<const win::MSG*>(lparam));
      return 0;
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

}  // namespace

void RegisterToolTipClass() {
  // Has to run before CToolTipCtrl::Create, which names this class when it makes its window.
  RegisterControlClass(win::TOOLTIPS_CLASS, ControlWindowProc<ToolTipView>);
}

}  // namespace ui

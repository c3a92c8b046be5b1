/*
 * Runs the modal about box the controls share and makes a combo's creation rectangle tall enough
 * to hold its drop-down list.
 */
#include <algorithm>

#include "controls/module/t_talvora_control.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdi_draw.h"
#include "platform/win/display.h"

namespace talvora_controls {
namespace {

win::INT_PTR AboutProc(win::HWND dialog, win::UINT message, win::WPARAM wparam, win::LPARAM) {
  if (message == win::WM_INITDIALOG)
    return win::TRUE;
  if (message == win::WM_COMMAND &&
      (win::LOWORD(wparam) == win::IDOK || win::LOWORD(wparam) == win::IDCANCEL)) {
    // The id of the button becomes the result of DialogBoxParam, which ShowAboutDialog does not
    // use.
    win::EndDialog(dialog, win::LOWORD(wparam));
    return win::TRUE;
  }
  return win::FALSE;
}

}  // namespace

void ShowAboutDialog(win::HINSTANCE instance, win::UINT id, win::HWND owner) {
  win::DialogBoxParam(instance, win::MAKEINTRESOURCE(id), owner, &AboutProc, 0);
}

win::RECT ComboDropDownRect(win::HWND control, win::RECT rect) {
  win::HDC dc = win::GetDC(control);
  // Without a device context the caller gets its rectangle back unchanged.
  if (!dc)
    return rect;
  win::HGDIOBJ previous = win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  win::TEXTMETRIC metrics{};
  const bool measured = win::GetTextMetrics(dc, &metrics);
  // The borrowed font is deselected before the context is released.
  win::SelectObject(dc, previous);
  win::ReleaseDC(control, dc);
  if (measured && metrics.tmHeight > 0) {
    // A row counts at least 16 pixels: a 13-pixel font gives 6 * 16 = 96, plus 4 for edges of 2
    // and 8 for borders of 1, so bottom is top + 108.
    const int height = std::max(static_cast<int>(metrics.tmHeight), 16);
    rect.bottom = rect.top + 6 * height + 2 * win::GetSystemMetrics(win::SM_CYEDGE) +
                  8 * win::GetSystemMetrics(win::SM_CYBORDER);
  }
  return rect;
}

}  // namespace talvora_controls

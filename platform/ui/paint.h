// Painting visible windows as Win32 does: a window whose part is invalid gets WM_PAINT (and,
// when erasing was asked for, WM_ERASEBKGND from BeginPaint); what it draws, through BeginPaint
// or a window DC (GetDC), is the window's picture until it draws again. Pixels a window never
// drew show what lies beneath it. Dialogs and plain windows erase with COLOR_BTNFACE, statics
// with the brush their parent answers to WM_CTLCOLORSTATIC (else COLOR_BTNFACE); statics,
// buttons and edits paint themselves unless their window procedure handles WM_PAINT.
#ifndef PLATFORM_UI_PAINT_H_
#define PLATFORM_UI_PAINT_H_

#include "platform/win/display.h"
#include "platform/win/types.h"

namespace win {

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;
};

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// No non-client area here: the same as GetDC.
HDC GetWindowDC(HWND hwnd);
BOOL ValidateRect(HWND hwnd, const RECT* rect);

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;

// `rect` and `region` choose nothing here: the whole window is meant.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);

}  // namespace win

#endif  // PLATFORM_UI_PAINT_H_

/*
 * Shows one bitmap resource in a static control, keeping only its id, its colour and a borrowed
 * palette pointer between calls. SetBitmap loads the bitmap just to size the window, and
 * WindowProc loads it again at each paint, so the palette must outlive the control's use of it.
 */
#include "wizard/ui/bitmap_control.h"

#include "platform/ui/window_dc.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/window_helpers.h"

bool BitmapControl::SetBitmap(int bitmap_id, mfc::CPalette* palette, win::COLORREF transparent) {
  palette_ = palette;
  bitmap_id_ = bitmap_id;
  if (bitmap_id == 0)
    return true;
  Bitmap bitmap;
  if (!bitmap.LoadFromResource(static_cast<win::UINT>(bitmap_id), palette, 0, 0, false))
    return false;
  const win::BITMAP& size = bitmap.GetBitmapInfo();
  win::RECT rect = GetWindowRectInParent(m_hWnd);
  rect.right = rect.left + size.bmWidth;
  rect.bottom = rect.top + size.bmHeight;
  MoveWindowRect(m_hWnd, rect, false);
  transparent_colour_ = transparent;
  return true;
}

win::LRESULT BitmapControl::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message != win::WM_PAINT)
    return CStatic::WindowProc(message, wparam, lparam);
  // Made even when there is nothing to draw: an update region left unvalidated would bring
  // WM_PAINT again and again.
  mfc::CPaintDC dc(this);
  Bitmap bitmap;
  if (bitmap_id_ &&
      bitmap.LoadFromResource(static_cast<win::UINT>(bitmap_id_), palette_, 0, 0, false)) {
    if (transparent_colour_)
      bitmap.DrawTransparent(&dc, 0, 0, transparent_colour_, palette_);
    else
      bitmap.Draw(&dc, 0, 0, palette_);
  }
  return 0;
}

// A static control that shows one bitmap resource of the wizard at its own size, optionally with
// a colour left undrawn (transparent) and a palette.
#ifndef WIZARD_UI_BITMAP_CONTROL_H_
#define WIZARD_UI_BITMAP_CONTROL_H_

#include "platform/ui/standard_controls.h"

namespace mfc {
class CPalette;
}

class BitmapControl : public mfc::CStatic {
 public:
  // Id 0 shows nothing and answers true. Otherwise false, with the window's size kept, when the
  // bitmap cannot be loaded; else the window takes the bitmap's size (its top-left corner kept).
  // `transparent` 0 draws the bitmap opaque.
  bool SetBitmap(int bitmap_id, mfc::CPalette* palette = nullptr, win::COLORREF transparent = 0);

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  mfc::CPalette* palette_ = nullptr;
  int bitmap_id_ = 0;
  win::COLORREF transparent_colour_ = 0;
};

#endif  // WIZARD_UI_BITMAP_CONTROL_H_

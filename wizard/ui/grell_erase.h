// The painter of the wizard's page backgrounds: a white page below a grey separator, framed by
// the dialog colour, and the keeper of the wizard's background brush and palette. One instance
// per process.
#ifndef WIZARD_UI_GRELL_ERASE_H_
#define WIZARD_UI_GRELL_ERASE_H_

#include <memory>

#include "platform/win/types.h"

namespace mfc {
class CBrush;
class CDC;
class CPalette;
class CWnd;
}  // namespace mfc

class GrellErase {
 public:
  static GrellErase& Instance();

  GrellErase(const GrellErase&) = delete;
  GrellErase& operator=(const GrellErase&) = delete;
  virtual ~GrellErase();

  // A solid brush of COLORREF 8202, made on first use.
  mfc::CBrush* GetBackgroundBrush();
  // The colour of that brush.
  win::COLORREF GetBackgroundColour();
  // The palette of bitmap 8101, made on first use; throws mfc::CResourceException when the
  // bitmap gives none.
  mfc::CPalette* GetPalette();
  // Paints `window`'s background: the main window's client area (in `window`'s coordinates) is
  // the page, filled with the background brush under a 2-pixel line of COLORREF 8209 44 pixels
  // below its top; the rest gets the dialog colour. Answers true.
  bool EraseBackground(mfc::CDC* dc, mfc::CWnd* window);

 private:
  GrellErase();

  std::unique_ptr<mfc::CBrush> background_brush_;
  std::unique_ptr<mfc::CPalette> palette_;
};

// COLORREF 2600: the colour the wizard's bitmaps leave undrawn.
win::COLORREF GetTransparentColor();

#endif  // WIZARD_UI_GRELL_ERASE_H_

// The real fonts behind the GUI layer's LOGFONTs. Windows' faces stand for installed families
// (the Liberation families, metric-compatible with the faces dialogs were made for), found
// through fontconfig by name, so that text measures and draws the same on every platform
// plugin, on screen and offscreen. Sizes are pixels at 96 dots an inch; hinting is vertical
// only, so advances are the font's own and do not depend on the platform's hinting settings.
// Internal to platform/ui.
#ifndef PLATFORM_UI_FONTS_H_
#define PLATFORM_UI_FONTS_H_

#include <QFont>
#include <string_view>

#include "platform/ui/gdi_draw.h"

namespace ui {

// The family that draws the dialogs' and the stock fonts' text.
inline constexpr char kDialogFamily[] = "Liberation Sans";

// The stock fonts' LOGFONT: "MS Shell Dlg", 8 points (11 pixels).
win::LOGFONT StockLogFont();
// The LOGFONT of a dialog template's font: `points` at 96 dots an inch.
win::LOGFONT DialogLogFont(const char* face, int points);

// The font that draws text of `font`.
QFont QtFontOf(const win::LOGFONT& font);

struct FontMetrics {
  int height;  // a line: ascent plus descent
  int ascent;
  int descent;
  int internal_leading;  // the line less the characters' height
  int external_leading;
  int ave_char_width;  // the font's own average
  int max_char_width;
  // Dialog base units: the average width of the 52 Latin letters, rounded, and the line.
  int base_width;
};
FontMetrics MetricsOf(const win::LOGFONT& font);

// Pixels per dialog unit of a dialog in `font`: a quarter of its base width across, an eighth of
// its line down.
struct DialogUnits {
  double x;
  double y;
};
DialogUnits DialogUnitsOf(const win::LOGFONT& font);

// The width in pixels of ANSI `text` drawn on one line in `font`.
int TextWidth(const win::LOGFONT& font, std::string_view text);

}  // namespace ui

#endif  // PLATFORM_UI_FONTS_H_

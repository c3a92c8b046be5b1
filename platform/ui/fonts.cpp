#include <QFont>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/gdi_draw.h"
#include "platform/ui/gdi_objects.h"

namespace ui {

win::LOGFONT StockLogFont() {
  win::LOGFONT font{};
  font.lfHeight = -win::kFontHeight;
  font.lfWeight = win::FW_NORMAL;
  std::strcpy(font.lfFaceName, "MS Shell Dlg");
  return font;
}

FontMetrics MetricsOf(const win::LOGFONT& font) {
  int height = font.lfHeight == 0 ? win::kFontHeight : std::abs(static_cast<int>(font.lfHeight));
  return FontMetrics{height, std::max(1, (height * win::kFontCharWidth + 6) / win::kFontHeight)};
}

FontMetrics DcFontMetrics(const DcObject& dc) {
  const FontObject* font = FindGdi<FontObject>(StockObjectOr(dc.font, false));
  return MetricsOf(font ? font->logfont : StockLogFont());
}

QFont DcPaintFont(const DcObject& dc) {
  const FontObject* object = FindGdi<FontObject>(StockObjectOr(dc.font, false));
  win::LOGFONT logfont = object ? object->logfont : StockLogFont();
  QFont font;
  // The glyphs of a 13-pixel line are 11 pixels high.
  font.setPixelSize(std::max(
      1, static_cast<int>(std::lround(MetricsOf(logfont).height * 11.0 / win::kFontHeight))));
  font.setWeight(logfont.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(logfont.lfItalic);
  font.setUnderline(logfont.lfUnderline);
  font.setStrikeOut(logfont.lfStrikeOut);
  return font;
}

}  // namespace ui

namespace win {

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONT copy = *font;
  copy.lfFaceName[LF_FACESIZE - 1] = '\0';
  std::lock_guard guard(ui::GdiObjects().lock);
  return ui::AddGdi<HFONT>(ui::FontObject{copy});
}

HFONT CreateFont(int height,
                 int width,
                 int escapement,
                 int orientation,
                 int weight,
                 DWORD italic,
                 DWORD underline,
                 DWORD strike_out,
                 DWORD char_set,
                 DWORD out_precision,
                 DWORD clip_precision,
                 DWORD quality,
                 DWORD pitch_and_family,
                 const char* face) {
  LOGFONT font{height,
               width,
               escapement,
               orientation,
               weight,
               static_cast<BYTE>(italic),
               static_cast<BYTE>(underline),
               static_cast<BYTE>(strike_out),
               static_cast<BYTE>(char_set),
               static_cast<BYTE>(out_precision),
               static_cast<BYTE>(clip_precision),
               static_cast<BYTE>(quality),
               static_cast<BYTE>(pitch_and_family),
               {}};
  if (face)
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

}  // namespace win

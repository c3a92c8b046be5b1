/*
 * Turns Win32 font descriptions into Qt fonts and measures them. QtFontOf, MetricsOf,
 * DialogUnitsOf and TextWidth all go through Measured, which builds a font and its metrics at
 * first use and keeps them for later calls. The device context functions first find the
 * description of the selected font, or the stock one, and then take the same path. CreateFont and
 * CreateFontIndirect only store a description, so a Qt font is built when something first measures
 * or paints with it.
 */
#include "platform/ui/fonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/gui_internal.h"
#include "platform/win/file_name.h"

namespace ui {
namespace {

constexpr int kDotsPerInch = 96;
constexpr int kStockPoints = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The installed family that stands for a Windows face: fixed-pitch and serif faces have their
// own, every other face is drawn in the dialog family.
const char* FamilyOf(const char* face) {
  for (const char* fixed : {"Courier", "Courier New", "Lucida Console", "Fixedsys", "Terminal"})
    if (win::NamesEqual(face, fixed))
      return "Liberation Mono";
  for (const char* serif : {"Times New Roman", "Times", "MS Serif"})
    if (win::NamesEqual(face, serif))
      return "Liberation Serif";
  return kDialogFamily;
}

QFont FamilyFont(const win::LOGFONT& font) {
  QFont qt{QString::fromLatin1(FamilyOf(font.lfFaceName))};
  qt.setStyleHint(QFont::SansSerif);
  qt.setHintingPreference(QFont::PreferVerticalHinting);
  // Weight 0 means no preference and becomes normal; other values are brought into the range 100
  // to 900.
  qt.setWeight(static_cast<QFont::Weight>(
      std::clamp(static_cast<int>(font.lfWeight ? font.lfWeight : win::FW_NORMAL), 100, 900)));
  qt.setItalic(font.lfItalic);
  qt.setUnderline(font.lfUnderline);
  qt.setStrikeOut(font.lfStrikeOut);
  return qt;
}

// The characters' height in pixels: -lfHeight below 0; above 0 lfHeight is the whole line.
int PixelSizeOf(const win::LOGFONT& font, const QFont& family) {
  if (font.lfHeight < 0)
    return std::max(1, static_cast<int>(-font.lfHeight));
  // Height 0 takes the stock font's size, 11 pixels for its 8 points; the stock height is
  // negative, hence the minus.
  if (font.lfHeight == 0)
    return -StockLogFont().lfHeight;
  // Qt is given the character size here, not the line height, so the ratio is measured at 100
  // pixels. If the line is then 125 high, an lfHeight of 20 gives 20 * 100 / 125 = 16 pixels.
  QFont reference = family;
  reference.setPixelSize(100);
  QFontMetricsF line(reference);
  return std::max(1, static_cast<int>(std::lround(font.lfHeight * 100.0 / line.height())));
}

using FontKey = std::tuple<long, long, int, int, int, std::string>;

struct MeasuredFont {
  QFont font;
  FontMetrics metrics;
};

// The reference stays valid after the lock is released, because map entries don't move and none is
// erased or changed. Erasing entries would break the callers that read through it.
const MeasuredFont& Measured(const win::LOGFONT& font) {
  static auto* lock = new std::mutex;
  static auto* fonts = new std::map<FontKey, MeasuredFont>;
  // Holds the family instead of the face, so faces drawn in the same family share an entry. Each
  // field that FamilyFont or PixelSizeOf reads must be part of the key, or fonts that differ in it
  // would get each other's metrics.
  FontKey key{font.lfHeight,    font.lfWeight,    font.lfItalic,
              font.lfUnderline, font.lfStrikeOut, FamilyOf(font.lfFaceName)};
  std::lock_guard guard(*lock);
  auto found = fonts->find(key);
  if (found != fonts->end())
    return found->second;
  QFont qt = FamilyFont(font);
  int pixels = PixelSizeOf(font, qt);
  qt.setPixelSize(pixels);
  QFontMetrics line(qt);
  int letters = line.horizontalAdvance(QString::fromLatin1(kLetters));
  // The values are matched by position, so their order must follow the fields of FontMetrics. The
  // last is the average width of the 52 letters, rounded to the nearest pixel: 338 pixels give 338
  // / 26 = 13, and (13 + 1) / 2 = 7 for an average of 6.5.
  FontMetrics metrics{line.height(),
                      line.ascent(),
                      line.descent(),
                      std::max(0, line.height() - pixels),
                      std::max(0, line.leading()),
                      std::max(1, line.averageCharWidth()),
                      std::max(1, line.maxWidth()),
                      std::max(1, (letters / 26 + 1) / 2)};
  return fonts->emplace(key, MeasuredFont{qt, metrics}).first->second;
}

}  // namespace

win::LOGFONT StockLogFont() {
  return DialogLogFont("MS Shell Dlg", kStockPoints);
}

win::LOGFONT DialogLogFont(const char* face, int points) {
  win::LOGFONT font{};
  // Adding 36, half of 72, rounds to the nearest pixel: 10 points give 996 / 72 = 13. The minus
  // marks it as the characters' height, not the line's.
  font.lfHeight = -((points * kDotsPerInch + 36) / 72);
  font.lfWeight = win::FW_NORMAL;
  // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the name always
  // ends in a NUL.
  std::strncpy(font.lfFaceName, face ? face : "", win::LF_FACESIZE - 1);
  return font;
}

QFont QtFontOf(const win::LOGFONT& font) {
  return Measured(font).font;
}

FontMetrics MetricsOf(const win::LOGFONT& font) {
  return Measured(font).metrics;
}

DialogUnits DialogUnitsOf(const win::LOGFONT& font) {
  const FontMetrics& metrics = Measured(font).metrics;
  // Gives pixels per dialog unit, a quarter of the base width and an eighth of the height: 6 and
  // 13 give 1.5 and 1.625. They stay fractions so that rounding is left to the caller.
  return DialogUnits{metrics.base_width / 4.0, metrics.height / 8.0};
}

int TextWidth(const win::LOGFONT& font, std::string_view text) {
  if (text.empty())
    return 0;
  return QFontMetrics(Measured(font).font).horizontalAdvance(FromAnsi(text));
}

FontMetrics DcFontMetrics(const DcObject& dc) {
  return MetricsOf(DcLogFont(dc));
}

win::LOGFONT DcLogFont(const DcObject& dc) {
  // A handle that finds no font object falls back to the stock font, so callers always get a
  // usable description.
  const FontObject* font = FindGdi<FontObject>(StockObjectOr(dc.font, false));
  return font ? font->logfont : StockLogFont();
}

QFont DcPaintFont(const DcObject& dc) {
  return QtFontOf(DcLogFont(dc));
}

}  // namespace ui

namespace win {

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONT copy = *font;
  // The caller's face name may fill the array without a NUL, and later code reads it as a C
  // string. The end is set in the copy, as the caller's structure is const.
  copy.lfFaceName[LF_FACESIZE - 1] = '\0';
  // Held while the new object is added to the shared table.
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
  // Filled by position, so the order must match the fields of LOGFONT. The empty braces zero the
  // face name, which ends the copy below and leaves an empty name when no face is given.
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

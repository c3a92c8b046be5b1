/*
 * Emulates GDI on top of QImage: handles name objects in one shared registry, and drawing ends up
 * in the image of the bitmap a DC holds. Blits, fills and StretchDIBits first build a picture,
 * which Combine then clips, converts between colour and monochrome and merges by raster operation;
 * icons and scrolling go through DrawOnDc and a QPainter instead. A DC holds plain pointers to its
 * bitmap and palette, so selecting and deleting must keep those pointers and the bitmap's
 * `selected` flag in step. Objects are looked up and used under the registry's lock, because
 * another thread could otherwise erase them in between.
 */
#include "platform/ui/gdi.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/icon_image.h"
#include "platform/win/error.h"

namespace ui {
namespace {

// New bitmaps are black.
QImage NewBitmapImage(int width, int height) {
  // A zero size is raised to one pixel because a QImage without area is null and could not be
  // drawn on; a 0 x 5 bitmap therefore becomes 1 x 5.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::black);
  return image;
}

// The source pixels as the target's kind of bitmap wants them.
QRgb Convert(QRgb pixel, const DcObject& source, const DcObject& target) {
  // Bitmaps of the same kind exchange pixels unchanged, so the DCs' colours play no part. Both DCs
  // must hold a bitmap: Combine checks the target's and StretchBlt the source's.
  if (source.bitmap->monochrome == target.bitmap->monochrome)
    return pixel;
  if (source.bitmap->monochrome)
    return (pixel & 0xFFFFFF) ? ToRgb(target.background) : ToRgb(target.text);
  // It is the source DC's background, not the target's, that decides which pixels turn white, so a
  // caller building a mask sets that colour on the source before the blit.
  return Monochrome(pixel, ToRgb(source.background));
}

// Merges one source pixel into `*target`. An operation not listed returns false and leaves the
// target untouched. The masks keep the top byte at 0xFF, as RGB32 pixels have it; for SRCINVERT
// that byte would otherwise cancel to zero, since 0xFF ^ 0xFF is 0.
bool ApplyRop(QRgb* target, QRgb source, win::DWORD rop) {
  switch (rop) {
    case win::SRCCOPY:
      *target = source;
      return true;
    case win::SRCAND:
      *target = (*target & source) | 0xFF000000;
      return true;
    case win::SRCPAINT:
      *target = (*target | source) | 0xFF000000;
      return true;
    case win::SRCINVERT:
      *target = ((*target ^ source) & 0xFFFFFF) | 0xFF000000;
      return true;
    case win::WHITENESS:
      *target = qRgb(255, 255, 255);
      return true;
    case win::BLACKNESS:
      *target = qRgb(0, 0, 0);
      return true;
    default:
      return false;
  }
}

// Tells StretchBlt which operations need no source DC, so that a null source is accepted for a
// plain white or black fill.
bool UsesSource(win::DWORD rop) {
  return rop != win::WHITENESS && rop != win::BLACKNESS;
}

// Combines `picture` (already the target's size) into the DC's bitmap at x, y.
bool Combine(DcObject& target,
             int x,
             int y,
             const QImage& picture,
             win::DWORD rop,
             const DcObject* source) {
  // Fails when the DC has no bitmap or the operation is unknown. The operation is only tried on a
  // pixel that passes the bounds and clip tests, so a picture that lies wholly outside them
  // succeeds whatever `rop` is.
  if (!target.bitmap)
    return false;
  QImage& surface = target.bitmap->image;
  for (int row = 0; row < picture.height(); ++row) {
    // Pixels outside the surface are skipped one by one, so x and y may be negative and the
    // picture may overhang any edge.
    int ty = y + row;
    if (ty < 0 || ty >= surface.height())
      continue;
    auto* line = reinterpret_cast<QRgb*>(surface.scanLine(ty));
    const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
    for (int column = 0; column < picture.width(); ++column) {
      int tx = x + column;
      if (tx < 0 || tx >= surface.width() ||
          (target.clipped && !target.clip.contains(QPoint(tx, ty))))
        continue;
      QRgb pixel = source ? Convert(from[column], *source, target) : from[column];
      // Without a source DC there is no background colour to compare with, so plain colours from
      // fills and DIBs are reduced to black or white here. With a source, Convert has already done
      // it.
      if (target.bitmap->monochrome && !source)
        pixel = Monochrome(pixel);
      if (!ApplyRop(&line[tx], pixel, rop))
        return false;
    }
  }
  return true;
}

// The platform's standard 16 colours.
constexpr std::array<QRgb, 16> kStandardColors = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Builds the colours an indexed DIB of this depth is written with: 2, 16 or 256 entries. Other
// depths get an empty table, which GetDIBits relies on to write no colours for 24 and 32 bits.
std::vector<QRgb> ColorTable(int bits) {
  std::vector<QRgb> table;
  if (bits == 1) {
    table = {0x000000, 0xFFFFFF};
  } else if (bits == 4) {
    table.assign(kStandardColors.begin(), kStandardColors.end());
  } else if (bits == 8) {
    table.assign(kStandardColors.begin(), kStandardColors.end());
    // The 256 entries are the 16 standard colours, a 6 x 6 x 6 cube in steps of 51 (0 to 255),
    // which makes 232, and then 24 greys from 10 to 240.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          table.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int gray = 1; table.size() < 256; ++gray)
      table.push_back(qRgb(gray * 10, gray * 10, gray * 10));
  }
  return table;
}

// Finds the entry with the smallest squared distance over red, green and blue. The top byte is
// ignored, which matters because the standard colours carry none while qRgb sets it. On a tie the
// lower index wins; an empty table gives 0.
int Nearest(const std::vector<QRgb>& table, QRgb pixel) {
  int best = 0;
  int best_distance = INT32_MAX;
  for (std::size_t i = 0; i < table.size(); ++i) {
    int dr = qRed(table[i]) - qRed(pixel), dg = qGreen(table[i]) - qGreen(pixel),
        db = qBlue(table[i]) - qBlue(pixel);
    int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
      if (distance == 0)
        break;
    }
  }
  return best;
}

// Bytes in one DIB row, padded to a multiple of four: 10 pixels at 1 bit take 4 bytes, and 3
// pixels at 24 bits (72 bits) take 12.
int Stride(int width, int bits) {
  return ((width * bits + 31) / 32) * 4;
}

// The DIB's pixels top-down in RGB32; null for a DIB this layer does not read.
QImage DecodeDib(const win::BITMAPINFO* info, const void* bits) {
  if (!info || !bits)
    return {};
  const win::BITMAPINFOHEADER& header = info->bmiHeader;
  int bit_count = header.biBitCount;
  // Only uncompressed DIBs with a positive width and a nonzero height pass. A negative height is
  // valid and marks rows stored from the top down.
  if (header.biSize < 40 || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biCompression != win::BI_RGB ||
      (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32))
    return {};
  int width = header.biWidth;
  int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  std::vector<QRgb> table;
  if (bit_count <= 8) {
    // A biClrUsed of zero stands for the full table of the depth, for example 16 colours at 4
    // bits.
    std::size_t colors = header.biClrUsed ? header.biClrUsed : (1u << bit_count);
    // The table is found through biSize rather than bmiColors, because a header longer than 40
    // bytes pushes the colours further along.
    const auto* quads = reinterpret_cast<const win::RGBQUAD*>(
        reinterpret_cast<const win::BYTE*>(info) + header.biSize);
    for (std::size_t i = 0; i < std::min<std::size_t>(colors, 256); ++i)
      table.push_back(qRgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
  }
  QImage image(width, height, QImage::Format_RGB32);
  const auto* data = static_cast<const win::BYTE*>(bits);
  int stride = Stride(width, bit_count);
  for (int y = 0; y < height; ++y) {
    // Bottom-up rows are flipped here so that callers can work with top-down images: with a height
    // of 10, image row 0 reads stored row 9. `bits` must hold all the rows, not just the ones a
    // caller means to use.
    const win::BYTE* row =
        data + static_cast<std::size_t>(header.biHeight > 0 ? height - 1 - y : y) * stride;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (bit_count >= 24) {
        const win::BYTE* p = row + x * (bit_count / 8);
        // DIB pixels are stored blue, green, red; at 32 bits the fourth byte is ignored.
        line[x] = qRgb(p[2], p[1], p[0]);
        continue;
      }
      int per_byte = 8 / bit_count;
      // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 5 falls in byte 2
      // with shift (2 - 1 - 1) * 4 = 0, the low half; at 1 bit, x = 0 has shift 7.
      int shift = (per_byte - 1 - x % per_byte) * bit_count;
      std::size_t index = (row[x / per_byte] >> shift) & ((1 << bit_count) - 1);
      // A short colour table can leave indexes without an entry; those pixels become black instead
      // of reading past the table.
      line[x] = index < table.size() ? table[index] : qRgb(0, 0, 0);
    }
  }
  return image;
}

}  // namespace

// Runs `draw` on the DC's image while the registry's lock is held, so the references it receives
// must not be kept after it returns. An unclipped DC passes an empty region. False means that
// `draw` was not called, because the handle is no DC or the DC has no bitmap.
bool DrawOnDc(win::HDC dc, const std::function<void(QImage&, const QRegion&)>& draw) {
  std::lock_guard guard(GdiObjects().lock);
  DcObject* object = FindGdi<DcObject>(dc);
  if (!object || !object->bitmap)
    return false;
  draw(object->bitmap->image, object->clipped ? object->clip : QRegion());
  return true;
}

// Attaches the table that GetDIBColorTable later reports for a DC holding this bitmap. It is only
// a record: the image keeps its own RGB pixels and does not change. An unknown handle is ignored.
void SetColorTable(win::HBITMAP bitmap, std::vector<QRgb> table) {
  std::lock_guard guard(GdiObjects().lock);
  if (BitmapObject* object = FindGdi<BitmapObject>(bitmap))
    object->color_table = std::move(table);
}

// Draws through QPainter, whose default mode blends by alpha, so transparent parts of the picture
// leave the surface as it was. Combine, in contrast, replaces or merges whole pixels.
bool DrawPicture(win::HDC dc, int x, int y, const QImage& picture) {
  return DrawOnDc(dc, [&](QImage& surface, const QRegion& clip) {
    QPainter painter(&surface);
    if (!clip.isEmpty())
      painter.setClipRegion(clip);
    painter.drawImage(x, y, picture);
  });
}

}  // namespace ui

namespace win {

using ui::BitmapObject;
using ui::BrushObject;
using ui::DcObject;
using ui::PaletteObject;

HDC CreateCompatibleDC(HDC dc) {
  std::lock_guard guard(ui::GdiObjects().lock);
  // Null and the screen's DC are both accepted as models; any other handle must name a live DC.
  if (dc && dc != ui::ScreenDc() && !ui::FindGdi<DcObject>(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcObject object;
  // The bitmap enters the registry before the DC does, so that the DC can keep both a pointer for
  // drawing and the handle by which DeleteDC later erases it.
  object.default_bitmap = ui::AddGdi<HBITMAP>(BitmapObject{ui::NewBitmapImage(1, 1), true, true});
  object.bitmap = ui::FindGdi<BitmapObject>(object.default_bitmap);
  return ui::AddGdi<HDC>(std::move(object));
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard guard(ui::GdiObjects().lock);
  DcObject* object = ui::FindGdi<DcObject>(dc);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A caller's bitmap outlives the DC, and clearing its flag is what lets DeleteObject accept it
  // afterwards. This comes before the erasures because the selected bitmap may be the default one,
  // and the DC goes last because `object` points into it.
  if (object->bitmap)
    object->bitmap->selected = false;
  ui::GdiObjects().objects.erase(object->default_bitmap);
  ui::GdiObjects().objects.erase(dc);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::lock_guard guard(ui::GdiObjects().lock);
  DcObject* object = ui::FindGdi<DcObject>(dc);
  if ((!object && dc != ui::ScreenDc()) || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A fresh memory DC holds a monochrome bitmap, so using it as the model gives a monochrome
  // result. For a colour bitmap, pass the screen's DC or a DC that already holds a colour one.
  bool monochrome = object && object->bitmap && object->bitmap->monochrome;
  return ui::AddGdi<HBITMAP>(BitmapObject{ui::NewBitmapImage(width, height), monochrome});
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bits_per_pixel, const void* bits) {
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool monochrome = bits_per_pixel == 1;
  QImage image = ui::NewBitmapImage(width, height);
  if (bits && monochrome) {
    // Rows here are padded to two bytes, unlike a DIB's four, so Stride does not fit. A 10-pixel
    // row takes 2 bytes, and pixel 9 is bit 6 of the second byte; a set bit is white.
    int stride = ((width + 15) / 16) * 2;  // rows of words
    const auto* data = static_cast<const BYTE*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(
            x, y,
            (data[y * stride + x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  std::lock_guard guard(ui::GdiObjects().lock);
  return ui::AddGdi<HBITMAP>(BitmapObject{std::move(image), monochrome});
}

// Returns what the DC held before, so that the caller can put it back. Palettes are not accepted
// here and go through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard guard(ui::GdiObjects().lock);
  DcObject* target = ui::FindGdi<DcObject>(dc);
  if (!target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (BitmapObject* bitmap = ui::FindGdi<BitmapObject>(object)) {
    // Selecting the bitmap that this DC already holds is allowed; only another DC's bitmap is
    // refused.
    if (bitmap->selected && bitmap != target->bitmap) {
      SetLastError(ERROR_INVALID_PARAMETER);  // a bitmap is selected into one DC at a time
      return nullptr;
    }
    HGDIOBJ previous = nullptr;
    // The DC knows its bitmap by pointer only, so the handle to return is found by searching the
    // registry for the object at that address.
    for (const auto& [handle, held] : ui::GdiObjects().objects) {
      if (std::get_if<BitmapObject>(held.get()) == target->bitmap)
        previous = const_cast<void*>(handle);
    }
    // The old flag is cleared before the new one is set. In the other order, selecting the same
    // bitmap again would leave it marked as free, and DeleteObject could erase it under the DC.
    if (target->bitmap)
      target->bitmap->selected = false;
    target->bitmap = bitmap;
    bitmap->selected = true;
    return previous;
  }
  // A DC stores no brush, since FillRect is given its brush directly; the handle is simply handed
  // back as if it had been the previous one.
  if (ui::FindGdi<BrushObject>(object))
    return object;
  if (ui::FindGdi<ui::PenObject>(object))
    return ui::StockObjectOr(std::exchange(target->pen, object), true);
  if (ui::FindGdi<ui::FontObject>(object))
    return ui::StockObjectOr(std::exchange(target->font, object), false);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  // Stock objects are shared, so deleting one reports success and removes nothing.
  if (ui::IsStockObject(object))
    return TRUE;
  std::lock_guard guard(ui::GdiObjects().lock);
  auto found = ui::GdiObjects().objects.find(object);
  // A DC is refused here because it also owns a default bitmap, which only DeleteDC erases.
  if (found == ui::GdiObjects().objects.end() || std::get_if<DcObject>(found->second.get())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto* bitmap = std::get_if<BitmapObject>(found->second.get()); bitmap && bitmap->selected)
    return FALSE;  // still selected into a DC
  // DCs point straight at their palette, so each one using it is reset before the object goes;
  // otherwise its pointer would dangle. The erase has to come last, as `palette` points into the
  // erased object.
  if (auto* palette = std::get_if<PaletteObject>(found->second.get())) {
    for (auto& [handle, held] : ui::GdiObjects().objects) {
      if (auto* dc = std::get_if<DcObject>(held.get()); dc && dc->palette == palette)
        dc->palette = nullptr;
    }
  }
  ui::GdiObjects().objects.erase(found);
  return TRUE;
}

// A null buffer asks for the size needed. A buffer that is too small gives 0 and nothing is
// written.
int GetObject(HGDIOBJ object, int size, void* buffer) {
  std::lock_guard guard(ui::GdiObjects().lock);
  if (BitmapObject* bitmap = ui::FindGdi<BitmapObject>(object)) {
    if (!buffer)
      return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
      return 0;
    BITMAP description{};
    description.bmWidth = bitmap->image.width();
    description.bmHeight = bitmap->image.height();
    description.bmPlanes = 1;
    description.bmBitsPixel = bitmap->monochrome ? 1 : 32;
    // Monochrome rows are reported padded to words, matching what CreateBitmap reads: a width of
    // 10 gives 2 bytes, against 40 for a colour bitmap.
    description.bmWidthBytes =
        bitmap->monochrome ? ((description.bmWidth + 15) / 16) * 2 : description.bmWidth * 4;
    std::memcpy(buffer, &description, sizeof description);
    return sizeof(BITMAP);
  }
  if (PaletteObject* palette = ui::FindGdi<PaletteObject>(object)) {
    if (!buffer || size < static_cast<int>(sizeof(WORD)))
      return buffer ? 0 : sizeof(WORD);
    auto count = static_cast<WORD>(palette->entries.size());
    std::memcpy(buffer, &count, sizeof count);
    return sizeof(WORD);
  }
  if (ui::FontObject* font = ui::FindGdi<ui::FontObject>(object)) {
    if (!buffer || size < static_cast<int>(sizeof(LOGFONT)))
      return buffer ? 0 : sizeof(LOGFONT);
    std::memcpy(buffer, &font->logfont, sizeof(LOGFONT));
    return sizeof(LOGFONT);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// The colour also takes part in blits: Convert paints the black pixels of a monochrome source in
// the target DC's text colour.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  return ui::WithDc(
      dc, [&](DcObject& object) { return std::exchange(object.text, color); }, CLR_INVALID);
}

// In blits this colour has two roles: on the target DC it replaces the white of a monochrome
// source, and on a colour source DC it picks the pixels that become white in a monochrome target.
COLORREF SetBkColor(HDC dc, COLORREF color) {
  return ui::WithDc(
      dc, [&](DcObject& object) { return std::exchange(object.background, color); }, CLR_INVALID);
}

COLORREF GetTextColor(HDC dc) {
  return ui::WithDc(
      dc, [](DcObject& object) { return object.text; }, CLR_INVALID);
}

COLORREF GetBkColor(HDC dc) {
  return ui::WithDc(
      dc, [](DcObject& object) { return object.background; }, CLR_INVALID);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  return ui::WithDc(
      dc,
      [&](DcObject& object) {
        if (!object.bitmap || !object.bitmap->image.valid(x, y))
          return CLR_INVALID;
        return ui::ToColorRef(object.bitmap->image.pixel(x, y));
      },
      CLR_INVALID);
}

// Returns the colour actually stored, which differs from `color` when a monochrome bitmap reduces
// it to black or white. A point outside the bitmap gives CLR_INVALID.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  return ui::WithDc(
      dc,
      [&](DcObject& object) {
        if (!object.bitmap || !object.bitmap->image.valid(x, y))
          return CLR_INVALID;
        QRgb pixel =
            object.bitmap->monochrome ? ui::Monochrome(ui::ToRgb(color)) : ui::ToRgb(color);
        object.bitmap->image.setPixel(x, y, pixel);
        return ui::ToColorRef(pixel);
      },
      CLR_INVALID);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard guard(ui::GdiObjects().lock);
  return ui::AddGdi<HBRUSH>(BrushObject{color});
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  std::lock_guard guard(ui::GdiObjects().lock);
  BrushObject* fill = ui::FindGdi<BrushObject>(brush);
  DcObject* object = ui::FindGdi<DcObject>(dc);
  if (!fill || !object || !rect)
    return 0;
  // The right and bottom edges are excluded. An empty or inverted rectangle becomes an area of
  // zero size, so nothing is painted and the call still succeeds.
  QImage area(std::max(rect->right - rect->left, 0), std::max(rect->bottom - rect->top, 0),
              QImage::Format_RGB32);
  area.fill(ui::ToRgb(fill->color));
  return ui::Combine(*object, rect->left, rect->top, area, SRCCOPY, nullptr) ? 1 : 0;
}

BOOL StretchBlt(HDC target,
                int x,
                int y,
                int width,
                int height,
                HDC source,
                int x_source,
                int y_source,
                int width_source,
                int height_source,
                DWORD rop) {
  std::lock_guard guard(ui::GdiObjects().lock);
  DcObject* to = ui::FindGdi<DcObject>(target);
  if (target == ui::ScreenDc())
    return TRUE;  // nothing shows the screen's own pixels
  if (!to) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!ui::UsesSource(rop)) {
    QImage area(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    return ui::Combine(*to, x, y, area, rop, nullptr) ? TRUE : FALSE;
  }
  DcObject* from = ui::FindGdi<DcObject>(source);
  if (!from || !from->bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The copy is taken before anything is written, so source and target may overlap or even be the
  // same DC.
  QImage picture = from->bitmap->image.copy(x_source, y_source, width_source, height_source);
  // Scaling without smoothing introduces no blended colours. Convert still runs after this step
  // and compares exact pixels with the background colour, so smoothing would break the edges of
  // masks.
  if (width != width_source || height != height_source)
    picture = picture
                  .scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio,
                          Qt::FastTransformation)
                  .mirrored(width < 0, height < 0);
  return ui::Combine(*to, x, y, picture.convertToFormat(QImage::Format_RGB32), rop, from) ? TRUE
                                                                                          : FALSE;
}

BOOL BitBlt(HDC target,
            int x,
            int y,
            int width,
            int height,
            HDC source,
            int x_source,
            int y_source,
            DWORD rop) {
  // Equal sizes on both sides keep StretchBlt from scaling, so pixels go across one for one.
  return StretchBlt(target, x, y, width, height, source, x_source, y_source, width, height, rop);
}

int StretchDIBits(HDC dc,
                  int x,
                  int y,
                  int width,
                  int height,
                  int x_source,
                  int y_source,
                  int width_source,
                  int height_source,
                  const void* bits,
                  const BITMAPINFO* info,
                  UINT,
                  DWORD rop) {
  // Decoding needs no registry object, so it runs before the lock is taken.
  QImage dib = ui::DecodeDib(info, bits);
  if (dib.isNull()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Source rectangles of a bottom-up DIB count their lines from the bottom.
  int top = info->bmiHeader.biHeight > 0 ? dib.height() - y_source - height_source : y_source;
  QImage picture = dib.copy(x_source, top, width_source, height_source);
  if (std::abs(width) != width_source || std::abs(height) != height_source || width < 0 ||
      height < 0)
    picture = picture
                  .scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio,
                          Qt::FastTransformation)
                  .mirrored(width < 0, height < 0);
  std::lock_guard guard(ui::GdiObjects().lock);
  DcObject* object = ui::FindGdi<DcObject>(dc);
  if (!object)
    return dc == ui::ScreenDc() ? height_source : 0;
  return ui::Combine(*object, x, y, picture.convertToFormat(QImage::Format_RGB32), rop, nullptr)
             ? height_source
             : 0;
}

int SetDIBits(HDC,
              HBITMAP bitmap,
              UINT start,
              UINT lines,
              const void* bits,
              const BITMAPINFO* info,
              UINT) {
  QImage dib = ui::DecodeDib(info, bits);
  std::lock_guard guard(ui::GdiObjects().lock);
  BitmapObject* object = ui::FindGdi<BitmapObject>(bitmap);
  if (dib.isNull() || !object)
    return 0;
  int copied = 0;
  for (UINT line = start; line < start + lines && static_cast<int>(line) < dib.height(); ++line) {
    int y = info->bmiHeader.biHeight > 0 ? dib.height() - 1 - static_cast<int>(line)
                                         : static_cast<int>(line);
    for (int x = 0; x < std::min(dib.width(), object->image.width()); ++x) {
      if (y < object->image.height())
        object->image.setPixel(x, y, dib.pixel(x, y));
    }
    ++copied;
  }
  return copied;
}

// Usually called twice: first with null `bits` to fill the header and learn the size, then with a
// buffer. biSize must be set beforehand, and a biBitCount of zero selects the bitmap's own depth,
// 1 or 32.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
  std::lock_guard guard(ui::GdiObjects().lock);
  BitmapObject* object = ui::FindGdi<BitmapObject>(bitmap);
  if (!object || !info || info->bmiHeader.biSize < 40) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& header = info->bmiHeader;
  const QImage& image = object->image;
  int bit_count = header.biBitCount ? header.biBitCount : (object->monochrome ? 1 : 32);
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int stride = ui::Stride(image.width(), bit_count);
  // The whole header is rewritten, so the caller's other settings are lost. The height is always
  // positive, which means the rows come out bottom-up, and biSizeImage gives the bytes needed for
  // all of them.
  header = BITMAPINFOHEADER{40,
                            image.width(),
                            image.height(),
                            1,
                            static_cast<WORD>(bit_count),
                            BI_RGB,
                            static_cast<DWORD>(stride * image.height()),
                            0,
                            0,
                            0,
                            0};
  if (!bits)
    return image.height();
  std::vector<QRgb> table = ui::ColorTable(bit_count);
  auto* quads = info->bmiColors;
  // The caller's BITMAPINFO must have room for the full table behind the header: 2, 16 or 256
  // entries, although the type itself declares only one.
  for (std::size_t i = 0; i < table.size(); ++i)
    quads[i] = RGBQUAD{static_cast<BYTE>(qBlue(table[i])), static_cast<BYTE>(qGreen(table[i])),
                       static_cast<BYTE>(qRed(table[i])), 0};
  // Remembers the index chosen for each colour, so the search through up to 256 entries runs once
  // per distinct colour and not once per pixel.
  std::map<QRgb, int> indexes;
  auto* data = static_cast<BYTE*>(bits);
  int copied = 0;
  for (UINT line = start; line < start + lines && static_cast<int>(line) < image.height();
       ++line, ++copied) {
    BYTE* row = data + static_cast<std::size_t>(copied) * stride;
    // Clearing is required because indexes are merged into their bytes with OR below; it also
    // zeroes the padding and the fourth byte of 32-bit pixels.
    std::memset(row, 0, static_cast<std::size_t>(stride));
    int y = image.height() - 1 - static_cast<int>(line);
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Dropping the top byte makes equal colours share one entry in `indexes`.
      QRgb pixel = pixels[x] & 0xFFFFFF;
      if (bit_count >= 24) {
        BYTE* p = row + x * (bit_count / 8);
        p[0] = static_cast<BYTE>(qBlue(pixel));
        p[1] = static_cast<BYTE>(qGreen(pixel));
        p[2] = static_cast<BYTE>(qRed(pixel));
        continue;
      }
      auto [at, added] = indexes.try_emplace(pixel, 0);
      if (added)
        at->second = ui::Nearest(table, pixel);
      int per_byte = 8 / bit_count;
      int shift = (per_byte - 1 - x % per_byte) * bit_count;
      row[x / per_byte] |= static_cast<BYTE>(at->second << shift);
    }
  }
  return copied;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PaletteObject object;
  // The entries are copied, so the caller may free its LOGPALETTE at once. palPalEntry must really
  // hold palNumEntries items, beyond the single one the type declares.
  object.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  std::lock_guard guard(ui::GdiObjects().lock);
  return ui::AddGdi<HPALETTE>(std::move(object));
}

HPALETTE CreateHalftonePalette(HDC) {
  std::vector<QRgb> table = ui::ColorTable(8);
  // LOGPALETTE ends in a one-item array, so the full palette is laid out in a byte buffer large
  // enough for the header and all 256 entries. It can be dropped on return because CreatePalette
  // copies it.
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + table.size() * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(table.size());
  for (std::size_t i = 0; i < table.size(); ++i)
    palette->palPalEntry[i] =
        PALETTEENTRY{static_cast<BYTE>(qRed(table[i])), static_cast<BYTE>(qGreen(table[i])),
                     static_cast<BYTE>(qBlue(table[i])), 0};
  return CreatePalette(palette);
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  return ui::WithDc(
      dc,
      [&](DcObject& object) -> UINT {
        if (!object.bitmap || !colors)
          return 0;
        const std::vector<QRgb>& table = object.bitmap->color_table;
        UINT copied = 0;
        // A `start` beyond the table, or a bitmap without one, copies nothing and returns 0.
        for (UINT i = start; i < table.size() && copied < count; ++i)
          colors[copied++] =
              RGBQUAD{static_cast<BYTE>(qBlue(table[i])), static_cast<BYTE>(qGreen(table[i])),
                      static_cast<BYTE>(qRed(table[i])), 0};
        return copied;
      },
      0u);
}

// The DC keeps a pointer to the palette, which is why DeleteObject looks for DCs that use it. The
// drawing functions here do not consult it. Null is returned for a bad handle and also when the DC
// held no palette.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::lock_guard guard(ui::GdiObjects().lock);
  DcObject* object = ui::FindGdi<DcObject>(dc);
  PaletteObject* chosen = ui::FindGdi<PaletteObject>(palette);
  if (!object || !chosen)
    return nullptr;
  PaletteObject* previous = std::exchange(object->palette, chosen);
  return static_cast<HPALETTE>(static_cast<void*>(previous));
}

UINT RealizePalette(HDC) {
  return 0;  // no palette on the screen: nothing to map
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  std::lock_guard guard(ui::GdiObjects().lock);
  PaletteObject* object = ui::FindGdi<PaletteObject>(palette);
  if (!object)
    return 0;
  // Null `entries` asks for the size of the palette and ignores the range. Otherwise the range is
  // cut at the end: `start` 250 and `count` 10 on 256 entries copy 6.
  if (!entries)
    return static_cast<UINT>(object->entries.size());
  UINT copied = 0;
  for (UINT i = start; i < start + count && i < object->entries.size(); ++i)
    entries[copied++] = object->entries[i];
  return copied;
}

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, void*, RECT* update) {
  auto to_rect = [](const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  };
  QRect uncovered;
  bool drawn = ui::DrawOnDc(dc, [&](QImage& surface, const QRegion& region) {
    QRect area = scroll ? to_rect(*scroll) : surface.rect();
    QRect limit = clip ? to_rect(*clip) : surface.rect();
    // The pixels are lifted out first because the old and new places usually overlap, and painting
    // straight from the surface would read pixels already overwritten.
    QImage moved = surface.copy(area);
    QPainter painter(&surface);
    // An unclipped DC arrives with an empty region, and intersecting with that would suppress all
    // drawing, so `limit` is then used alone. The clip restricts where pixels land, not where they
    // are taken from.
    painter.setClipRegion(region.isEmpty() ? QRegion(limit) : region & limit);
    painter.drawImage(area.topLeft() + QPoint(dx, dy), moved);
    // Scrolling a 100 x 100 area by dy = -10 uncovers rows 90 to 99. A diagonal move uncovers an L
    // shape, whose bounds are the whole area. The uncovered pixels keep their old contents until
    // the caller repaints them.
    uncovered = (QRegion(area & limit) - QRegion(area.translated(dx, dy))).boundingRect();
  });
  if (!drawn) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (update)
    *update = RECT{uncovered.left(), uncovered.top(), uncovered.left() + uncovered.width(),
                   uncovered.top() + uncovered.height()};
  return TRUE;
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ui::WithDc(
      dc,
      [&](DcObject& object) {
        // An unclipped DC has no region to cut from, so the first exclusion starts from the whole
        // bitmap. Later calls cut further from what is left.
        if (!object.clipped) {
          object.clip = QRegion(0, 0, object.bitmap ? object.bitmap->image.width() : 0,
                                object.bitmap ? object.bitmap->image.height() : 0);
          object.clipped = true;
        }
        object.clip -= QRegion(left, top, right - left, bottom - top);
        // On a 100 x 50 bitmap, excluding the top 10 rows leaves one rectangle, SIMPLEREGION;
        // excluding a block in the middle leaves several, COMPLEXREGION.
        return object.clip.isEmpty()          ? NULLREGION
               : object.clip.rectCount() == 1 ? SIMPLEREGION
                                              : COMPLEXREGION;
      },
      ERROR_REGION);
}

int GetClipBox(HDC dc, RECT* rect) {
  return ui::WithDc(
      dc,
      [&](DcObject& object) {
        // Without clipping the box is the whole bitmap. The return value describes the region
        // itself, so COMPLEXREGION can accompany a box that also covers excluded pixels.
        QRect box = object.clipped  ? object.clip.boundingRect()
                    : object.bitmap ? object.bitmap->image.rect()
                                    : QRect();
        if (rect)
          *rect = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
        return box.isEmpty()                                   ? NULLREGION
               : object.clipped && object.clip.rectCount() > 1 ? COMPLEXREGION
                                                               : SIMPLEREGION;
      },
      ERROR_REGION);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT) {
  // A zero width means 32 pixels, and a zero height keeps the height of the picture obtained for
  // that width. Only a different explicit height stretches it, without regard to its proportions.
  QImage picture = ui::IconImage(icon, width ? width : 32);
  if (picture.isNull())
    return FALSE;
  if (height && height != picture.height())
    picture = picture.scaled(picture.width(), height);
  return ui::DrawPicture(dc, x, y, picture) ? TRUE : FALSE;
}

}  // namespace win

/*
 * Draws lines, check boxes and focus frames pixel by pixel into the QImage of the bitmap selected
 * into a DC, and also makes pens, hands out stock objects and measures text. Except for
 * DrawFocusRect, the functions that take a DC go through WithDc, which holds the object store's
 * lock while their lambda runs. Lines and check boxes end in PutPixel, which applies bounds,
 * clipping and the reduction to black and white. MoveToEx and LineTo share the DC's current
 * position, so a polyline is one move followed by its lines.
 */
#include "platform/ui/gdi_draw.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/gui_internal.h"

namespace ui {
namespace {

struct StockObjects {
  win::HGDIOBJ white_brush;
  win::HGDIOBJ black_pen;
  win::HGDIOBJ font;
};

// The objects are made on first use and keep their handles for the rest of the process, so
// IsStockObject can recognise them by comparing handles.
StockObjects& Stock() {
  static StockObjects* stock = [] {
    std::lock_guard guard(GdiObjects().lock);
    return new StockObjects{AddGdi<win::HGDIOBJ>(BrushObject{win::RGB(255, 255, 255)}),
                            AddGdi<win::HGDIOBJ>(PenObject{}),
                            AddGdi<win::HGDIOBJ>(FontObject{StockLogFont()})};
  }();
  return *stock;
}

// The on and off lengths of a pen's pattern; {0, 0} for a solid line.
std::pair<int, int> Pattern(int style) {
  // PS_NULL also lands in the default case, like a solid pen, so DrawLine has to test for it
  // separately. With {6, 2} steps 0 to 5 are drawn and 6 and 7 skipped.
  switch (style & win::PS_STYLE_MASK) {
    case win::PS_ALTERNATE:
      return {1, 1};
    case win::PS_DOT:
      return {2, 2};
    case win::PS_DASH:
      return {6, 2};
    default:
      return {0, 0};
  }
}

// The caller must have checked that the DC has a bitmap. Clipping follows the `clipped` flag, not
// the region's emptiness: a clipped DC with an empty region draws nothing.
void PutPixel(DcObject& dc, int x, int y, QRgb color) {
  QImage& image = dc.bitmap->image;
  if (!image.valid(x, y) || (dc.clipped && !dc.clip.contains(QPoint(x, y))))
    return;
  image.setPixel(x, y, dc.bitmap->monochrome ? Monochrome(color) : color);
}

void DrawLine(DcObject& dc, win::POINT from, win::POINT to) {
  if (!dc.bitmap)
    return;
  PenObject pen;
  if (auto* selected = FindGdi<PenObject>(dc.pen))
    pen = *selected;
  if ((pen.style & win::PS_STYLE_MASK) == win::PS_NULL)
    return;
  auto [on, off] = Pattern(pen.style);
  QRgb color = ToRgb(pen.color);
  int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  // Bresenham's algorithm for all directions, with dy kept negative. From (0, 0) to (4, 2) dx is
  // 4, dy is -2 and error starts at 2; the loop draws (0, 0), (1, 1), (2, 1) and (3, 2), then
  // stops at (4, 2). Equal end points draw nothing.
  int error = dx + dy;
  int x = from.x, y = from.y;
  // A wide pen covers `width` pixels across the line, centred on it (the extra one above or
  // to the left).
  bool flat = dx >= -dy;
  // Width 1 gives 0 to 0, width 2 gives -1 to 0 and width 3 gives -1 to 1.
  int first = -(pen.width / 2), last = (pen.width - 1) / 2;
  for (int step = 0; x != to.x || y != to.y; ++step) {
    if (on == 0 || step % (on + off) < on)
      for (int across = first; across <= last; ++across)
        PutPixel(dc, flat ? x : x + across, flat ? y + across : y, color);
    // Taken once for both tests: the first may change `error`, and the second has to judge the
    // same pixel.
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void FillArea(DcObject& dc, const QRect& area, QRgb color) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      PutPixel(dc, x, y, color);
}

// The classic 13 x 13 check box: a sunken two-pixel frame, a white (inactive: button-face)
// field and a three-pixel-high check mark.
void DrawCheckBox(DcObject& dc, int left, int top, win::UINT state) {
  auto color = [](int index) { return ToRgb(win::GetSysColor(index)); };
  bool inactive = state & win::DFCS_INACTIVE;
  FillArea(dc, QRect(left + 2, top + 2, 9, 9),
           color(inactive ? win::COLOR_BTNFACE : win::COLOR_WINDOW));
  for (int i = 0; i < 12; ++i) {
    PutPixel(dc, left + i, top, color(win::COLOR_BTNSHADOW));
    PutPixel(dc, left, top + i, color(win::COLOR_BTNSHADOW));
    PutPixel(dc, left + 12, top + i, color(win::COLOR_BTNHIGHLIGHT));
    PutPixel(dc, left + i, top + 12, color(win::COLOR_BTNHIGHLIGHT));
  }
  PutPixel(dc, left + 12, top + 12, color(win::COLOR_BTNHIGHLIGHT));
  for (int i = 1; i < 11; ++i) {
    PutPixel(dc, left + i, top + 1, color(win::COLOR_3DDKSHADOW));
    PutPixel(dc, left + 1, top + i, color(win::COLOR_3DDKSHADOW));
    PutPixel(dc, left + 11, top + i, color(win::COLOR_3DLIGHT));
    PutPixel(dc, left + i, top + 11, color(win::COLOR_3DLIGHT));
  }
  PutPixel(dc, left + 11, top + 11, color(win::COLOR_3DLIGHT));
  if (!(state & win::DFCS_CHECKED))
    return;
  QRgb mark = inactive ? color(win::COLOR_BTNSHADOW) : color(win::COLOR_WINDOWTEXT);
  // The mark's first row in each of its seven columns. Column 0 covers rows 5 to 7 and column 2,
  // the lowest, rows 7 to 9, so the mark stays inside the field's offsets 2 to 10.
  static constexpr int kTops[] = {5, 6, 7, 6, 5, 4, 3};
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 3; ++j)
      PutPixel(dc, left + 3 + i, top + kTops[i] + j, mark);
}

}  // namespace

win::HGDIOBJ StockObjectOr(win::HGDIOBJ object, bool pen) {
  if (object)
    return object;
  return pen ? Stock().black_pen : Stock().font;
}

bool IsStockObject(win::HGDIOBJ object) {
  StockObjects& stock = Stock();
  return object == stock.white_brush || object == stock.black_pen || object == stock.font;
}

}  // namespace ui

namespace win {

HGDIOBJ GetStockObject(int object) {
  switch (object) {
    case WHITE_BRUSH:
      return ui::Stock().white_brush;
    case BLACK_PEN:
      return ui::Stock().black_pen;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return ui::Stock().font;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  std::lock_guard guard(ui::GdiObjects().lock);
  // A width of 0 or below becomes 1. The style is stored unmasked; DrawLine masks it.
  return ui::AddGdi<HPEN>(ui::PenObject{style, std::max(width, 1), color});
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush || brush->lbStyle != BS_SOLID || width != 1 || (style & PS_GEOMETRIC)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(style & PS_STYLE_MASK), 1, brush->lbColor);
}

int SetBkMode(HDC dc, int mode) {
  return ui::WithDc(
      dc, [&](ui::DcObject& object) { return std::exchange(object.background_mode, mode); }, 0);
}

int GetBkMode(HDC dc) {
  return ui::WithDc(
      dc, [](ui::DcObject& object) { return object.background_mode; }, 0);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  if (!metrics)
    return FALSE;
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        ui::FontMetrics font = ui::DcFontMetrics(object);
        *metrics = TEXTMETRIC{font.height,           font.ascent,           font.descent,
                              font.internal_leading, font.external_leading, font.ave_char_width,
                              font.max_char_width};
        return TRUE;
      },
      FALSE);
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  // Null text is accepted only with length 0, and the size then still gets the font's height. A
  // length of -1 is refused here, unlike in DrawText.
  if (!size || (!text && length) || length < 0)
    return FALSE;
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        win::LOGFONT font = ui::DcLogFont(object);
        *size = SIZE{ui::TextWidth(font, std::string_view(text ? text : "",
                                                          static_cast<std::size_t>(length))),
                     ui::MetricsOf(font).height};
        return TRUE;
      },
      FALSE);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        if (previous)
          *previous = object.position;
        object.position = POINT{x, y};
        return TRUE;
      },
      FALSE);
}

BOOL LineTo(HDC dc, int x, int y) {
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        ui::DrawLine(object, object.position, POINT{x, y});
        // The position moves even when nothing was drawn, for want of a bitmap or with a PS_NULL
        // pen. DrawLine leaves out the end point, so the next LineTo draws that pixel as its
        // first.
        object.position = POINT{x, y};
        return TRUE;
      },
      FALSE);
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!rect || type != DFC_BUTTON) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        if (!object.bitmap)
          return FALSE;
        ui::DrawCheckBox(object, rect->left, rect->top, state);
        return TRUE;
      },
      FALSE);
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect)
    return FALSE;
  return ui::DrawOnDc(dc,
                      [&](QImage& surface, const QRegion& clip) {
                        // Flipping the colour bits twice restores them, and the choice of pixels
                        // depends on x + y alone, so a second call hits the same ones. On a
                        // monochrome bitmap the flip just swaps black and white.
                        auto invert = [&](int x, int y) {
                          if ((x + y) % 2 || !surface.rect().contains(x, y) ||
                              (!clip.isEmpty() && !clip.contains(QPoint(x, y))))
                            return;
                          surface.setPixel(x, y, surface.pixel(x, y) ^ 0xFFFFFF);
                        };
                        for (int x = rect->left; x < rect->right; ++x) {
                          invert(x, rect->top);
                          // In a rectangle one pixel high, top and bottom are the same row, and
                          // inverting it twice would leave no trace.
                          if (rect->bottom - 1 > rect->top)
                            invert(x, rect->bottom - 1);
                        }
                        // Stays one row inside at both ends: the loop above did the corners, and a
                        // second flip would undo them.
                        for (int y = rect->top + 1; y < rect->bottom - 1; ++y) {
                          invert(rect->left, y);
                          if (rect->right - 1 > rect->left)
                            invert(rect->right - 1, y);
                        }
                      })
             ? TRUE
             : FALSE;
}

}  // namespace win

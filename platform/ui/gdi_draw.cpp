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

StockObjects& Stock() {
  static StockObjects* stock = [] {
    std::lock_guard guard(GdiObjects().lock);
    return new StockObjects{AddGdi<win::HGDIOBJ>(BrushObject{win::RGB(255, 255, 255)}),
                            AddGdi<win::HGDIOBJ>(PenObject{}), AddGdi<win::HGDIOBJ>(FontObject{})};
  }();
  return *stock;
}

// The on and off lengths of a pen's pattern; {0, 0} for a solid line.
std::pair<int, int> Pattern(int style) {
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
  int error = dx + dy;
  int x = from.x, y = from.y;
  for (int step = 0; x != to.x || y != to.y; ++step) {
    if (on == 0 || step % (on + off) < on)
      PutPixel(dc, x, y, color);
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

QFont PaintFont() {
  QFont font;
  font.setPixelSize(11);
  return font;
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
  if (!metrics || !ui::WithDc(
                      dc, [](ui::DcObject&) { return true; }, false))
    return FALSE;
  *metrics = TEXTMETRIC{kFontHeight, 11, 2, 0, 0, kFontCharWidth, 2 * kFontCharWidth};
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC, const char* text, int length, SIZE* size) {
  if (!size || (!text && length))
    return FALSE;
  *size = SIZE{length * kFontCharWidth, kFontHeight};
  return TRUE;
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (!rect)
    return 0;
  std::string line(text ? text : "",
                   text ? (length < 0 ? std::strlen(text) : static_cast<std::size_t>(length)) : 0);
  line.erase(std::find_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }),
             line.end());
  int width = static_cast<int>(line.size()) * kFontCharWidth;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + kFontHeight;
    return kFontHeight;
  }
  return ui::WithDc(
      dc,
      [&](ui::DcObject& object) {
        if (!object.bitmap)
          return 0;
        QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        int x = format & DT_CENTER  ? area.left() + (area.width() - width) / 2
                : format & DT_RIGHT ? area.right() + 1 - width
                                    : area.left();
        int y = format & DT_VCENTER ? area.top() + (area.height() - kFontHeight) / 2 : area.top();
        QPainter painter(&object.bitmap->image);
        QRegion clip = format & DT_NOCLIP ? QRegion(object.bitmap->image.rect()) : QRegion(area);
        if (object.clipped)
          clip &= object.clip;
        painter.setClipRegion(clip);
        if (object.background_mode == OPAQUE)
          painter.fillRect(QRect(x, y, width, kFontHeight), ui::ToRgb(object.background));
        painter.setFont(ui::PaintFont());
        painter.setPen(QColor(ui::ToRgb(object.text)));
        painter.drawText(QRect(x, y, width + kFontCharWidth, kFontHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, ui::FromAnsi(line));
        return kFontHeight;
      },
      0);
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

}  // namespace win

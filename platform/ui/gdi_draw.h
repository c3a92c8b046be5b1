// GDI-shaped drawing of lines, text and frame controls: pens (solid, dotted and the cosmetic
// alternate-dot pen), stock objects, the fonts of the GUI layer and DrawText. Every font has the
// same fixed metrics (13 pixels high, 6 pixels a character), so text measures the same on every
// machine and a layout can be tested to the pixel.
#ifndef PLATFORM_UI_GDI_DRAW_H_
#define PLATFORM_UI_GDI_DRAW_H_

#include "platform/ui/gdi.h"

namespace win {

struct HPEN__;
using HPEN = HPEN__*;
struct HFONT__;
using HFONT = HFONT__*;

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_ALTERNATE = 8;
inline constexpr int PS_STYLE_MASK = 0xF;
inline constexpr DWORD PS_COSMETIC = 0x00000;
inline constexpr DWORD PS_GEOMETRIC = 0x10000;
inline constexpr UINT BS_SOLID = 0;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_PEN = 7;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_CHECKED = 0x0400;

// The pixels of one character and of a line of text in every font of the layer.
inline constexpr int kFontCharWidth = 6;
inline constexpr int kFontHeight = 13;

HGDIOBJ GetStockObject(int object);
HPEN CreatePen(int style, int width, COLORREF color);
// Cosmetic pens of width 1 with a solid brush, including PS_ALTERNATE; null for the others.
HPEN ExtCreatePen(DWORD style,
                  DWORD width,
                  const LOGBRUSH* brush,
                  DWORD style_count,
                  const DWORD* styles);

int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
// One line of text (DT_SINGLELINE; line breaks are not followed) in the DC's text colour, on its
// background colour when the background mode is OPAQUE; DT_CALCRECT only measures (the rectangle
// keeps its left and top). Returns the text's height; `length` -1 for a terminated text.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// From the current position up to, not including, the end point, with the DC's pen.
BOOL LineTo(HDC dc, int x, int y);
// The classic check box (DFC_BUTTON with DFCS_BUTTONCHECK) in the rectangle's top left 13 x 13.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

}  // namespace win

#endif  // PLATFORM_UI_GDI_DRAW_H_

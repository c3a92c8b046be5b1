// GDI-shaped drawing of lines, text and frame controls: pens (solid, dotted and the cosmetic
// alternate-dot pen), stock objects, the fonts of the GUI layer and DrawText. Text measures and
// draws in the installed font that stands for its face (fonts.h).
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

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;

struct LOGFONT {
  LONG lfHeight;  // below 0: the characters' height in pixels; above 0: the line's
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_MODIFYSTRING = 0x10000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_CHECKED = 0x0400;

HGDIOBJ GetStockObject(int object);
HPEN CreatePen(int style, int width, COLORREF color);
// Cosmetic pens of width 1 with a solid brush, including PS_ALTERNATE; null for the others.
HPEN ExtCreatePen(DWORD style,
                  DWORD width,
                  const LOGBRUSH* brush,
                  DWORD style_count,
                  const DWORD* styles);

// The stock fonts' LOGFONT is {-11, ..., FW_NORMAL, ..., "MS Shell Dlg"}; GetObject reads a
// font's LOGFONT.
HFONT CreateFontIndirect(const LOGFONT* font);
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
                 const char* face);

int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// In the DC's font.
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
// Text in the DC's font and text colour, on its background colour when the background mode is
// OPAQUE. DT_SINGLELINE draws one line (up to the first line break); otherwise CR LF, LF and CR
// break lines and DT_WORDBREAK wraps at blanks (a word wider than the rectangle stands alone).
// Without DT_NOPREFIX "&x" draws "x" and "&&" "&". DT_EXPANDTABS sets tab stops every eight
// characters. A line wider than the rectangle is shortened with "...": DT_PATH_ELLIPSIS keeps
// the part from the last backslash and cuts before it, DT_WORD_ELLIPSIS cuts at a blank,
// DT_END_ELLIPSIS at the end; with DT_MODIFYSTRING the shortened single line is written back into
// `text`, which must have room for four more characters. DT_CALCRECT only measures: the
// rectangle keeps its left and top, and gets the widest line's width (with DT_WORDBREAK at least
// its own) and the lines' height. Returns the text's height; `length` -1 for a terminated text.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// From the current position up to, not including, the end point, with the DC's pen.
BOOL LineTo(HDC dc, int x, int y);
// The classic check box (DFC_BUTTON with DFCS_BUTTONCHECK) in the rectangle's top left 13 x 13.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
// Inverts every other pixel of the rectangle's border; drawing it again removes it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

}  // namespace win

#endif  // PLATFORM_UI_GDI_DRAW_H_

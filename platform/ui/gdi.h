// GDI-shaped drawing over pictures of the layer: memory device contexts, bitmaps (colour ones
// compatible with the screen, and monochrome ones), device-independent bitmaps at 1, 4, 8, 24
// and 32 bits, palettes, brushes and clipping. The screen has no palette (RC_PALETTE is clear).
#ifndef PLATFORM_UI_GDI_H_
#define PLATFORM_UI_GDI_H_

#include "platform/win/display.h"
#include "platform/win/types.h"

namespace win {

struct HPALETTE__;
using HPALETTE = HPALETTE__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = HANDLE;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

inline constexpr int ERROR_REGION = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr BYTE GetRValue(COLORREF color) {
  return static_cast<BYTE>(color & 0xFF);
}
constexpr BYTE GetGValue(COLORREF color) {
  return static_cast<BYTE>((color >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF color) {
  return static_cast<BYTE>((color >> 16) & 0xFF);
}

// A memory device context with a 1 x 1 monochrome bitmap selected; `dc` may be the screen's.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A colour bitmap of the screen's format, or a monochrome one when `dc` holds one.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// `bits_per_pixel` 1 makes a monochrome bitmap, anything else a colour one; `bits` (rows of
// words) may be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// BITMAP of a bitmap, WORD entry count of a palette.
int GetObject(HGDIOBJ object, int size, void* buffer);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF GetBkColor(HDC dc);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Between bitmaps of different kinds: a monochrome source gives the target's text colour for
// its black and background colour for its white; a colour source gives a monochrome target
// white where it has the source's background colour, black elsewhere.
BOOL BitBlt(HDC target,
            int x,
            int y,
            int width,
            int height,
            HDC source,
            int x_source,
            int y_source,
            DWORD rop);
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
                DWORD rop);
// The lines copied; 0 for a DIB this layer cannot read.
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
                  UINT usage,
                  DWORD rop);
int SetDIBits(HDC dc,
              HBITMAP bitmap,
              UINT start,
              UINT lines,
              const void* bits,
              const BITMAPINFO* info,
              UINT usage);
// Fills the header (and, with `bits`, the colour table and the pixels of lines `start` on at
// the header's biBitCount: 1, 4, 8, 24 or 32) and returns the lines read.
int GetDIBits(HDC dc,
              HBITMAP bitmap,
              UINT start,
              UINT lines,
              void* bits,
              BITMAPINFO* info,
              UINT usage);

HPALETTE CreatePalette(const LOGPALETTE* palette);
// The 256 colours that pictures are reduced to when a palette is wanted.
HPALETTE CreateHalftonePalette(HDC dc);
// Entries of the colour table of the DIB section selected into the DC, from `start`; 0 when it
// has none (a bitmap of more than 256 colours, or not a DIB section).
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// Moves the pixels of `scroll` (null: the whole bitmap) by dx, dy, changing only pixels inside
// `clip` (null: anywhere) and the DC's clipping region; `*update` (when given) becomes the
// bounds of the part of `clip` the move uncovered. `update_region` is not filled here.
BOOL ScrollDC(HDC dc,
              int dx,
              int dy,
              const RECT* scroll,
              const RECT* clip,
              void* update_region,
              RECT* update);

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* rect);

inline constexpr UINT DI_NORMAL = 0x0003;
BOOL DrawIconEx(HDC dc,
                int x,
                int y,
                HICON icon,
                int width,
                int height,
                UINT step,
                HBRUSH background,
                UINT flags);

}  // namespace win

#endif  // PLATFORM_UI_GDI_H_

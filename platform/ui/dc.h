// The drawing classes over GDI handles: CGdiObject, CBitmap, CPalette, CBrush and CDC.
#ifndef PLATFORM_UI_DC_H_
#define PLATFORM_UI_DC_H_

#include <string>
#include "platform/mfc/object.h"

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_draw.h"

namespace mfc {

class CDC;

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)

 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  bool Attach(win::HGDIOBJ object);
  win::HGDIOBJ Detach();
  bool DeleteObject();
  win::HGDIOBJ GetSafeHandle() const { return m_hObject; }
  int GetObject(int size, void* buffer) const;

  win::HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)

 public:
  bool CreateCompatibleBitmap(CDC* dc, int width, int height);
  bool CreateBitmap(int width, int height, win::UINT planes, win::UINT bits, const void* data);
  // A bitmap resource of `instance` (its PNG picture), by number or by name.
  bool LoadBitmap(win::HINSTANCE instance, win::UINT id);
  bool LoadBitmap(win::HINSTANCE instance, const char* name);
  int GetBitmap(win::BITMAP* description) const;
  operator win::HBITMAP() const { return static_cast<win::HBITMAP>(m_hObject); }
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)

 public:
  bool CreatePalette(const win::LOGPALETTE* palette);
  bool CreateHalftonePalette(CDC* dc);
  int GetEntryCount() const;
  operator win::HPALETTE() const { return static_cast<win::HPALETTE>(m_hObject); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)

 public:
  CBrush() = default;
  explicit CBrush(win::COLORREF color) { CreateSolidBrush(color); }
  bool CreateSolidBrush(win::COLORREF color);
  operator win::HBRUSH() const { return static_cast<win::HBRUSH>(m_hObject); }
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)

 public:
  bool CreatePen(int style, int width, win::COLORREF color);
  // ExtCreatePen with a solid brush of the colour (cosmetic pens, PS_ALTERNATE among them).
  bool CreatePen(win::DWORD style, int width, const win::LOGBRUSH* brush);
  operator win::HPEN() const { return static_cast<win::HPEN>(m_hObject); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)

 public:
  bool CreateFontIndirect(const win::LOGFONT* font);
  // lfHeight in tenths of a point, converted to pixels for `dc` (null: the screen).
  bool CreatePointFontIndirect(const win::LOGFONT* font, CDC* dc = nullptr);
  bool CreatePointFont(int tenths_of_points, const char* face, CDC* dc = nullptr);
  int GetLogFont(win::LOGFONT* font) const;
  operator win::HFONT() const { return static_cast<win::HFONT>(m_hObject); }
};

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Over a DC the caller keeps (the screen's or a memory one); not deleted by this object.
  static CDC* FromHandle(win::HDC dc);

  bool CreateCompatibleDC(CDC* dc);
  bool DeleteDC();
  bool Attach(win::HDC dc);
  win::HDC Detach();
  win::HDC GetSafeHdc() const { return m_hDC; }
  operator win::HDC() const { return m_hDC; }

  // The previous bitmap, as a temporary object valid until the next such call.
  CBitmap* SelectObject(CBitmap* bitmap);
  win::HGDIOBJ SelectObject(win::HGDIOBJ object);
  CPalette* SelectPalette(CPalette* palette, bool background);
  win::UINT RealizePalette();
  // Memory DCs have the screen's capabilities.
  int GetDeviceCaps(int index) const;

  win::COLORREF SetTextColor(win::COLORREF color);
  win::COLORREF SetBkColor(win::COLORREF color);
  bool BitBlt(int x,
              int y,
              int width,
              int height,
              CDC* source,
              int x_source,
              int y_source,
              win::DWORD rop);
  int StretchDIBits(int x,
                    int y,
                    int width,
                    int height,
                    int x_source,
                    int y_source,
                    int width_source,
                    int height_source,
                    const void* bits,
                    const win::BITMAPINFO* info,
                    win::UINT usage,
                    win::DWORD rop);
  void FillSolidRect(const win::RECT& rect, win::COLORREF color);
  // The previously selected object's handle.
  win::HGDIOBJ SelectObject(CPen* pen);
  win::HGDIOBJ SelectObject(CFont* font);
  win::HGDIOBJ SelectStockObject(int index);
  int SetBkMode(int mode);
  bool GetTextMetrics(win::TEXTMETRIC* metrics) const;
  // Of the text in the selected font.
  win::SIZE GetTextExtent(const std::string& text) const;
  int DrawText(const std::string& text, win::RECT* rect, win::UINT format);
  win::POINT MoveTo(int x, int y);
  bool LineTo(int x, int y);
  bool DrawFrameControl(win::RECT* rect, win::UINT type, win::UINT state);
  int ExcludeClipRect(const win::RECT& rect);
  // Inverts a dotted frame; drawing it again removes it.
  bool DrawFocusRect(const win::RECT& rect);
  bool ScrollDC(int dx,
                int dy,
                const win::RECT& scroll,
                const win::RECT& clip,
                void* update_region,
                win::RECT* update);
  win::COLORREF GetPixel(int x, int y) const;

  win::HDC m_hDC = nullptr;

 private:
  bool owned_ = false;
};

}  // namespace mfc

#endif  // PLATFORM_UI_DC_H_

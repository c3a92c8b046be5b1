// The objects behind GDI handles. Internal to platform/ui.
#ifndef PLATFORM_UI_GDI_OBJECTS_H_
#define PLATFORM_UI_GDI_OBJECTS_H_

#include <QFont>
#include <QImage>
#include <QRegion>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/ui/fonts.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdi_draw.h"
#include "platform/win/error.h"

namespace ui {

struct BitmapObject {
  QImage image;  // RGB32; a monochrome bitmap holds black and white only
  bool monochrome = false;
  bool selected = false;
  std::vector<QRgb> color_table = {};  // a DIB section's, when it was made from an indexed picture
};

struct PaletteObject {
  std::vector<win::PALETTEENTRY> entries;
};

struct BrushObject {
  win::COLORREF color;
};

struct PenObject {
  int style = 0;  // PS_SOLID, PS_DOT, PS_ALTERNATE ...
  int width = 1;
  win::COLORREF color = 0;
};

struct FontObject {
  win::LOGFONT logfont;
};

struct DcObject {
  BitmapObject* bitmap = nullptr;
  win::HBITMAP default_bitmap = nullptr;
  PaletteObject* palette = nullptr;
  win::COLORREF text = 0x000000;
  win::COLORREF background = 0xFFFFFF;
  QRegion clip;  // empty: none
  bool clipped = false;
  int background_mode = 2;      // OPAQUE
  win::HGDIOBJ pen = nullptr;   // null: the stock black pen
  win::HGDIOBJ font = nullptr;  // null: the stock system font
  win::POINT position{0, 0};
};

// The font selected into the DC (the stock font when none is), its metrics, and the font that
// draws its text. The store's lock must be held.
win::LOGFONT DcLogFont(const DcObject& dc);
FontMetrics DcFontMetrics(const DcObject& dc);
QFont DcPaintFont(const DcObject& dc);

using GdiObject =
    std::variant<BitmapObject, PaletteObject, BrushObject, PenObject, FontObject, DcObject>;

struct GdiStore {
  std::recursive_mutex lock;
  std::map<const void*, std::unique_ptr<GdiObject>> objects;
};

// Every GDI object of the process; take its lock around any use.
inline GdiStore& GdiObjects() {
  static auto* store = new GdiStore;
  return *store;
}

template <class T>
T* FindGdi(const void* handle) {
  auto found = GdiObjects().objects.find(handle);
  return found == GdiObjects().objects.end() ? nullptr : std::get_if<T>(found->second.get());
}

template <class H, class T>
H AddGdi(T object) {
  auto holder = std::make_unique<GdiObject>(std::move(object));
  void* handle = holder.get();
  GdiObjects().objects[handle] = std::move(holder);
  return static_cast<H>(handle);
}

inline win::HDC ScreenDc() {
  static win::HDC screen = win::GetDC(nullptr);
  return screen;
}

inline QRgb ToRgb(win::COLORREF color) {
  return qRgb(win::GetRValue(color), win::GetGValue(color), win::GetBValue(color));
}

inline win::COLORREF ToColorRef(QRgb rgb) {
  return win::RGB(static_cast<win::BYTE>(qRed(rgb)), static_cast<win::BYTE>(qGreen(rgb)),
                  static_cast<win::BYTE>(qBlue(rgb)));
}

// A colour as a monochrome bitmap holds it: white where it equals `background`, else black.
inline QRgb Monochrome(QRgb pixel, QRgb background = qRgb(255, 255, 255)) {
  return (pixel & 0xFFFFFF) == (background & 0xFFFFFF) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

// Runs `work` on the DC's object under the store's lock; `failed` (with ERROR_INVALID_HANDLE)
// for a handle that is no DC.
template <class F>
auto WithDc(win::HDC dc, F&& work, decltype(work(std::declval<DcObject&>())) failed) {
  std::lock_guard guard(GdiObjects().lock);
  DcObject* object = FindGdi<DcObject>(dc);
  if (!object) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return failed;
  }
  return work(*object);
}

// Makes the bitmap a DIB section with that colour table (GetDIBColorTable).
void SetColorTable(win::HBITMAP bitmap, std::vector<QRgb> table);

// The picture of a bitmap handle (null for another handle). The store's lock must be held.
inline QImage* BitmapImage(win::HBITMAP bitmap) {
  BitmapObject* object = FindGdi<BitmapObject>(bitmap);
  return object ? &object->image : nullptr;
}

// The object selected into a DC's pen or font slot: the stock black pen or font when none is.
win::HGDIOBJ StockObjectOr(win::HGDIOBJ object, bool pen);
// Stock objects are never deleted.
bool IsStockObject(win::HGDIOBJ object);

// Runs `draw` on the picture of the bitmap selected into `dc` with its clipping region (an empty
// region: no clipping); false for a DC without one.
bool DrawOnDc(win::HDC dc, const std::function<void(QImage& surface, const QRegion& clip)>& draw);

// Paints a picture (with its alpha) onto the DC's bitmap at x, y, within its clipping region.
bool DrawPicture(win::HDC dc, int x, int y, const QImage& picture);

}  // namespace ui

#endif  // PLATFORM_UI_GDI_OBJECTS_H_

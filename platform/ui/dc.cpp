/*
 * Wraps GDI handles in MFC's classes, whose methods pass the held handle on to the matching win::
 * calls. Ownership is where the classes differ: a CGdiObject deletes whatever handle it holds when
 * it is destroyed, while a CDC does so only when owned_ is set, by CreateCompatibleDC or Attach.
 * Handles that belong to others, such as the bitmap a SelectObject call displaces, come back in
 * per-thread temporary wrappers that let go without deleting. A wrapper holds one handle at a
 * time, and Attach refuses a second.
 */
#include "platform/ui/dc.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/res/image.h"
#include "platform/res/resource.h"
#include "platform/ui/gdi_objects.h"

namespace mfc {
namespace {

// A temporary object lets go of its handle without deleting it.
template <class T>
struct TemporaryHolder {
  // Without Detach, T's own destructor would delete a handle that belongs to someone else when the
  // thread's map goes.
  ~TemporaryHolder() {
    if (object)
      object->Detach();
  }
  std::unique_ptr<T> object;
};

// Temporary objects over handles the caller does not own, kept per thread.
template <class T, class H>
T* Temporary(H handle) {
  // The same handle gives the same object again on this thread, and entries stay until the thread
  // ends, so a returned pointer remains valid. Callers set the handle anew each time, as the
  // object may have been detached since.
  thread_local std::map<H, TemporaryHolder<T>> objects;
  auto& holder = objects[handle];
  if (!holder.object)
    holder.object = std::make_unique<T>();
  return holder.object.get();
}

}  // namespace

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)

CGdiObject::~CGdiObject() {
  DeleteObject();
}

bool CGdiObject::Attach(win::HGDIOBJ object) {
  // Refusing null lets the create methods return Attach(...) directly: a failed win:: call gives
  // null, and so false.
  if (!object || m_hObject)
    return false;
  m_hObject = object;
  return true;
}

win::HGDIOBJ CGdiObject::Detach() {
  return std::exchange(m_hObject, nullptr);
}

bool CGdiObject::DeleteObject() {
  if (!m_hObject)
    return false;
  // Detach empties the wrapper first, so a later call or the destructor cannot delete the handle
  // twice, even if GDI reports failure.
  return win::DeleteObject(Detach()) != 0;
}

int CGdiObject::GetObject(int size, void* buffer) const {
  return win::GetObject(m_hObject, size, buffer);
}

bool CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(win::CreateCompatibleBitmap(dc ? dc->m_hDC : win::GetDC(nullptr), width, height));
}

bool CBitmap::CreateBitmap(int width,
                           int height,
                           win::UINT planes,
                           win::UINT bits,
                           const void* data) {
  return Attach(win::CreateBitmap(width, height, planes, bits, data));
}

bool CBitmap::LoadBitmap(win::HINSTANCE instance, win::UINT id) {
  return LoadBitmap(instance, win::MAKEINTRESOURCE(static_cast<win::WORD>(id)));
}

bool CBitmap::LoadBitmap(win::HINSTANCE instance, const char* name) {
  // The resource stands for an encoded picture, which Qt decodes from its bytes; the bitmap
  // attached at the end is a new one of the picture's size. Missing or unreadable image data gives
  // false.
  win::HBITMAP resource = win::LoadBitmap(instance, name);
  win::UINT type = 0;
  std::span<const win::BYTE> png;
  if (!resource || !win::ImageOf(resource, &type, &png))
    return false;
  QImage picture = QImage::fromData(png.data(), static_cast<int>(png.size()));
  if (picture.isNull())
    return false;
  win::HDC screen = win::GetDC(nullptr);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, picture.width(), picture.height());
  win::HDC dc = win::CreateCompatibleDC(screen);
  win::HGDIOBJ previous = win::SelectObject(dc, bitmap);
  // Replaces the selected bitmap's surface with the picture in RGB32, which drops any transparency
  // and resolves palette indexes to colours.
  ui::DrawOnDc(dc, [&](QImage& surface, const QRegion&) {
    surface = picture.convertToFormat(QImage::Format_RGB32);
  });
  win::SelectObject(dc, previous);
  win::DeleteDC(dc);
  // An indexed picture keeps its colours as a DIB section's colour table.
  if (picture.format() == QImage::Format_Indexed8)
    ui::SetColorTable(bitmap, {picture.colorTable().begin(), picture.colorTable().end()});
  return Attach(bitmap);
}

int CBitmap::GetBitmap(win::BITMAP* description) const {
  return win::GetObject(m_hObject, sizeof(win::BITMAP), description);
}

bool CPalette::CreateHalftonePalette(CDC* dc) {
  return Attach(win::CreateHalftonePalette(dc ? dc->GetSafeHdc() : nullptr));
}

bool CPalette::CreatePalette(const win::LOGPALETTE* palette) {
  return Attach(win::CreatePalette(palette));
}

int CPalette::GetEntryCount() const {
  win::WORD count = 0;
  // For a palette, GetObject writes just the number of entries, as a WORD.
  return win::GetObject(m_hObject, sizeof count, &count) ? count : 0;
}

bool CBrush::CreateSolidBrush(win::COLORREF color) {
  return Attach(win::CreateSolidBrush(color));
}

bool CFont::CreateFontIndirect(const win::LOGFONT* font) {
  return Attach(win::CreateFontIndirect(font));
}

// 80 tenths at 96 dpi: 80 * 96 + 360 = 8040, and 8040 / 720 = 11 (10.67 rounded), stored as -11.
// The negative sign asks for character height, not cell height; the sign passed in does not
// matter.
bool CFont::CreatePointFontIndirect(const win::LOGFONT* font, CDC* dc) {
  if (!font)
    return false;
  win::LOGFONT pixels = *font;
  int dpi = win::GetDeviceCaps(dc ? dc->m_hDC : win::GetDC(nullptr), win::LOGPIXELSY);
  // A DC that reports no resolution is replaced by the screen, since 0 dpi would give a height of
  // 0.
  if (!dpi)
    dpi = win::GetDeviceCaps(win::GetDC(nullptr), win::LOGPIXELSY);
  // Tenths of a point to pixels, rounded: 720 tenths an inch.
  pixels.lfHeight = -static_cast<win::LONG>((std::abs(font->lfHeight) * dpi + 360) / 720);
  return CreateFontIndirect(&pixels);
}

bool CFont::CreatePointFont(int tenths_of_points, const char* face, CDC* dc) {
  win::LOGFONT font{};
  font.lfHeight = tenths_of_points;
  font.lfWeight = win::FW_NORMAL;
  // The structure starts zeroed and its last character is never written, so a long name is cut but
  // still terminated.
  if (face)
    std::strncpy(font.lfFaceName, face, win::LF_FACESIZE - 1);
  return CreatePointFontIndirect(&font, dc);
}

int CFont::GetLogFont(win::LOGFONT* font) const {
  return GetObject(sizeof(win::LOGFONT), font);
}

CDC::~CDC() {
  if (owned_)
    DeleteDC();
}

// Does not set owned_: the wrapper only borrows the DC. Attach is the way to hand one over for
// deletion.
CDC* CDC::FromHandle(win::HDC dc) {
  if (!dc)
    return nullptr;
  CDC* object = Temporary<CDC>(dc);
  object->m_hDC = dc;
  return object;
}

bool CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC)
    return false;
  m_hDC = win::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  owned_ = m_hDC != nullptr;
  return owned_;
}

bool CDC::DeleteDC() {
  // owned_ is not consulted: calling this on a wrapper from FromHandle deletes the borrowed DC as
  // well.
  if (!m_hDC)
    return false;
  bool deleted = win::DeleteDC(m_hDC) != 0;
  m_hDC = nullptr;
  owned_ = false;
  return deleted;
}

bool CDC::Attach(win::HDC dc) {
  if (!dc || m_hDC)
    return false;
  m_hDC = dc;
  owned_ = true;
  return true;
}

// Clears owned_ too, so deleting the DC becomes the caller's duty.
win::HDC CDC::Detach() {
  owned_ = false;
  return std::exchange(m_hDC, nullptr);
}

// The result serves to put the old bitmap back later. It is a temporary wrapper even when a
// CBitmap elsewhere holds the same handle, so compare handles, not pointers.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  win::HGDIOBJ previous = win::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr);
  if (!previous)
    return nullptr;
  CBitmap* object = Temporary<CBitmap>(previous);
  object->m_hObject = previous;
  return object;
}

win::HGDIOBJ CDC::SelectObject(win::HGDIOBJ object) {
  return win::SelectObject(m_hDC, object);
}

CPalette* CDC::SelectPalette(CPalette* palette, bool background) {
  win::HPALETTE previous = win::SelectPalette(
      m_hDC, palette ? static_cast<win::HPALETTE>(palette->m_hObject) : nullptr, background);
  if (!previous)
    return nullptr;
  CPalette* object = Temporary<CPalette>(previous);
  object->m_hObject = previous;
  return object;
}

win::UINT CDC::RealizePalette() {
  return win::RealizePalette(m_hDC);
}

int CDC::GetDeviceCaps(int index) const {
  return win::GetDeviceCaps(win::GetDC(nullptr), index);
}

win::COLORREF CDC::SetTextColor(win::COLORREF color) {
  return win::SetTextColor(m_hDC, color);
}

win::COLORREF CDC::SetBkColor(win::COLORREF color) {
  return win::SetBkColor(m_hDC, color);
}

bool CDC::BitBlt(int x,
                 int y,
                 int width,
                 int height,
                 CDC* source,
                 int x_source,
                 int y_source,
                 win::DWORD rop) {
  // `source` may be null for raster operations that read no source, such as BLACKNESS.
  return win::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, x_source,
                     y_source, rop) != 0;
}

int CDC::StretchDIBits(int x,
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
                       win::DWORD rop) {
  return win::StretchDIBits(m_hDC, x, y, width, height, x_source, y_source, width_source,
                            height_source, bits, info, usage, rop);
}

void CDC::FillSolidRect(const win::RECT& rect, win::COLORREF color) {
  // The brush goes straight to FillRect and is never selected, so the DC's own brush is unchanged
  // and this one can be deleted at once.
  win::HBRUSH brush = win::CreateSolidBrush(color);
  win::FillRect(m_hDC, &rect, brush);
  win::DeleteObject(brush);
}

bool CDC::ScrollDC(int dx,
                   int dy,
                   const win::RECT& scroll,
                   const win::RECT& clip,
                   void* update_region,
                   win::RECT* update) {
  return win::ScrollDC(m_hDC, dx, dy, &scroll, &clip, update_region, update) != 0;
}

bool CDC::DrawFocusRect(const win::RECT& rect) {
  return win::DrawFocusRect(m_hDC, &rect) != 0;
}

int CDC::ExcludeClipRect(const win::RECT& rect) {
  return win::ExcludeClipRect(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
}

win::COLORREF CDC::GetPixel(int x, int y) const {
  return win::GetPixel(m_hDC, x, y);
}

// Gives back the bare handle, not a wrapper as for bitmaps; the caller selects it again before the
// pen is deleted.
win::HGDIOBJ CDC::SelectObject(CPen* pen) {
  return win::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr);
}

win::HGDIOBJ CDC::SelectObject(CFont* font) {
  return win::SelectObject(m_hDC, font ? font->m_hObject : nullptr);
}

win::HGDIOBJ CDC::SelectStockObject(int index) {
  return win::SelectObject(m_hDC, win::GetStockObject(index));
}

int CDC::SetBkMode(int mode) {
  return win::SetBkMode(m_hDC, mode);
}

win::SIZE CDC::GetTextExtent(const std::string& text) const {
  win::SIZE size{0, 0};
  win::GetTextExtentPoint32(m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

bool CDC::GetTextMetrics(win::TEXTMETRIC* metrics) const {
  return win::GetTextMetrics(m_hDC, metrics) != 0;
}

// With DT_CALCRECT in `format`, `rect` is resized to fit the text and nothing is drawn; the result
// is the text's height.
int CDC::DrawText(const std::string& text, win::RECT* rect, win::UINT format) {
  return win::DrawText(m_hDC, text.c_str(), static_cast<int>(text.size()), rect, format);
}

win::POINT CDC::MoveTo(int x, int y) {
  win::POINT previous{};
  win::MoveToEx(m_hDC, x, y, &previous);
  return previous;
}

bool CDC::LineTo(int x, int y) {
  return win::LineTo(m_hDC, x, y) != 0;
}

bool CDC::DrawFrameControl(win::RECT* rect, win::UINT type, win::UINT state) {
  return win::DrawFrameControl(m_hDC, rect, type, state) != 0;
}

IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)

bool CPen::CreatePen(int style, int width, win::COLORREF color) {
  return Attach(win::CreatePen(style, width, color));
}

bool CPen::CreatePen(win::DWORD style, int width, const win::LOGBRUSH* brush) {
  // The 0 and null pass no dash array, so a PS_USERSTYLE pen cannot be made this way. A cosmetic
  // pen needs a width of 1.
  return Attach(win::ExtCreatePen(style, static_cast<win::DWORD>(width), brush, 0, nullptr));
}

}  // namespace mfc

#include "shared/ui/bitmap.h"

#include <cstring>
#include <vector>

#include "platform/res/image.h"
#include "platform/res/resource.h"

namespace {

constexpr int kHeaderSize = 40;

bool IsPaletteScreen(mfc::CDC* dc) {
  return (dc->GetDeviceCaps(win::RASTERCAPS) & win::RC_PALETTE) != 0;
}

int Stride(int width, int bits) {
  return ((width * bits + 31) / 32) * 4;
}

}  // namespace

Bitmap::Bitmap() = default;
Bitmap::~Bitmap() = default;

int Bitmap::ColorCount(const win::BITMAPINFOHEADER& header) {
  if (header.biClrUsed)
    return static_cast<int>(header.biClrUsed);
  return header.biBitCount < 24 ? 1 << header.biBitCount : 0;
}

bool Bitmap::CreateSolid(int width, int height, win::COLORREF color, mfc::CPalette* palette) {
  DeleteObject();
  info_.reset();
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  mfc::CDC dc;
  if (!dc.CreateCompatibleDC(screen) || !CreateCompatibleBitmap(screen, width, height))
    return false;
  mfc::CPalette* old_palette = palette ? dc.SelectPalette(palette, false) : nullptr;
  if (palette)
    dc.RealizePalette();
  mfc::CBitmap* old = dc.SelectObject(this);
  dc.FillSolidRect(win::RECT{0, 0, width, height}, color);
  dc.SelectObject(old);
  if (old_palette)
    dc.SelectPalette(old_palette, false);
  return true;
}

bool Bitmap::LoadFromResource(win::UINT id,
                              mfc::CPalette* palette,
                              int width,
                              int height,
                              bool stretch,
                              win::HINSTANCE resources) {
  Bitmap loaded;
  if (!loaded.LoadBitmap(resources, id))
    return false;
  auto dib = loaded.GetDIB(0);
  if (!dib)
    return false;
  return CreateFromDIB(reinterpret_cast<const win::BITMAPINFO*>(dib->GetData()), palette, width,
                       height, stretch);
}

bool Bitmap::CreateFromDIB(const win::BITMAPINFO* info,
                           mfc::CPalette* palette,
                           int width,
                           int height,
                           bool stretch) {
  if (!info)
    return false;
  const win::BITMAPINFOHEADER& header = info->bmiHeader;
  int colors = ColorCount(header);
  const auto* pixels = reinterpret_cast<const win::BYTE*>(info) + header.biSize +
                       static_cast<std::size_t>(colors) * sizeof(win::RGBQUAD);
  palette_.reset();
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  if (!palette && colors > 1 && IsPaletteScreen(screen)) {
    palette_ = CreatePaletteFromDIB(info);
    palette = palette_.get();
  }
  int dib_width = header.biWidth;
  int dib_height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (width == 0)
    width = dib_width;
  if (height == 0)
    height = dib_height;
  DeleteObject();
  info_.reset();
  mfc::CDC dc;
  if (!dc.CreateCompatibleDC(screen) || !CreateCompatibleBitmap(screen, width, height))
    return false;
  mfc::CPalette* old_palette = nullptr;
  if (palette && IsPaletteScreen(screen)) {
    old_palette = dc.SelectPalette(palette, false);
    dc.RealizePalette();
  }
  mfc::CBitmap* old = dc.SelectObject(this);
  int lines = 0;
  if (stretch) {
    lines = dc.StretchDIBits(0, 0, width, height, 0, 0, dib_width, dib_height, pixels, info,
                             win::DIB_RGB_COLORS, win::SRCCOPY);
  } else {
    if (width != dib_width || height != dib_height)
      dc.BitBlt(0, 0, width, height, nullptr, 0, 0, win::WHITENESS);
    lines = dc.StretchDIBits(0, 0, dib_width, dib_height, 0, 0, dib_width, dib_height, pixels, info,
                             win::DIB_RGB_COLORS, win::SRCCOPY);
  }
  dc.SelectObject(old);
  if (old_palette)
    dc.SelectPalette(old_palette, false);
  return lines > 0;
}

void Bitmap::Draw(mfc::CDC* dc, int x, int y, mfc::CPalette* palette) {
  const win::BITMAP& info = GetBitmapInfo();
  mfc::CDC memory;
  if (!memory.CreateCompatibleDC(dc))
    return;
  mfc::CPalette* chosen = palette ? palette : palette_.get();
  bool palettes = chosen && IsPaletteScreen(dc);
  mfc::CPalette* old_palette = palettes ? dc->SelectPalette(chosen, false) : nullptr;
  if (palettes)
    dc->RealizePalette();
  mfc::CBitmap* old = memory.SelectObject(this);
  dc->BitBlt(x, y, info.bmWidth, info.bmHeight, &memory, 0, 0, win::SRCCOPY);
  memory.SelectObject(old);
  if (old_palette)
    dc->SelectPalette(old_palette, false);
}

void Bitmap::DrawTransparent(mfc::CDC* dc,
                             int x,
                             int y,
                             win::COLORREF transparent,
                             mfc::CPalette* palette,
                             int width,
                             int height) {
  const win::BITMAP& info = GetBitmapInfo();
  if (width == 0)
    width = info.bmWidth;
  if (height == 0)
    height = info.bmHeight;
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  mfc::CDC source, copy, mask;
  mfc::CBitmap copy_bitmap, mask_bitmap;
  if (!source.CreateCompatibleDC(screen) || !copy.CreateCompatibleDC(screen) ||
      !mask.CreateCompatibleDC(screen) ||
      !copy_bitmap.CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight) ||
      !mask_bitmap.CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr))
    return;
  mfc::CPalette* chosen = palette ? palette : palette_.get();
  bool palettes = chosen && IsPaletteScreen(dc);
  mfc::CPalette* old_target_palette = palettes ? dc->SelectPalette(chosen, false) : nullptr;
  mfc::CPalette* old_copy_palette = palettes ? copy.SelectPalette(chosen, false) : nullptr;
  if (palettes) {
    dc->RealizePalette();
    copy.RealizePalette();
  }
  mfc::CBitmap* old_source = source.SelectObject(this);
  mfc::CBitmap* old_copy = copy.SelectObject(&copy_bitmap);
  mfc::CBitmap* old_mask = mask.SelectObject(&mask_bitmap);
  copy.BitBlt(0, 0, info.bmWidth, info.bmHeight, &source, 0, 0, win::SRCCOPY);
  // The mask: white where the copy has the transparent colour.
  copy.SetBkColor(transparent);
  mask.BitBlt(0, 0, info.bmWidth, info.bmHeight, &copy, 0, 0, win::SRCCOPY);
  // The transparent pixels of the copy become black.
  copy.SetTextColor(win::RGB(255, 255, 255));
  copy.SetBkColor(win::RGB(0, 0, 0));
  copy.BitBlt(0, 0, info.bmWidth, info.bmHeight, &mask, 0, 0, win::SRCAND);
  win::COLORREF old_text = dc->SetTextColor(win::RGB(0, 0, 0));
  win::COLORREF old_background = dc->SetBkColor(win::RGB(255, 255, 255));
  dc->BitBlt(x, y, width, height, &mask, 0, 0, win::SRCAND);
  dc->BitBlt(x, y, width, height, &copy, 0, 0, win::SRCPAINT);
  dc->SetTextColor(old_text);
  dc->SetBkColor(old_background);
  source.SelectObject(old_source);
  copy.SelectObject(old_copy);
  mask.SelectObject(old_mask);
  if (old_copy_palette)
    copy.SelectPalette(old_copy_palette, false);
  if (old_target_palette)
    dc->SelectPalette(old_target_palette, false);
}

const win::BITMAP& Bitmap::GetBitmapInfo() {
  if (!info_) {
    win::BITMAP description{};
    GetBitmap(&description);
    info_ = description;
  }
  return *info_;
}

ReferenceCounterPtr<ByteBuffer> Bitmap::GetDIB(int bits_per_pixel) {
  const win::BITMAP& info = GetBitmapInfo();
  if (!m_hObject || info.bmWidth <= 0)
    return {};
  int bits = bits_per_pixel ? bits_per_pixel : info.bmBitsPixel * info.bmPlanes;
  int colors = bits < 24 ? 1 << bits : 0;
  int stride = Stride(info.bmWidth, bits);
  std::size_t size = kHeaderSize + static_cast<std::size_t>(colors) * 4 +
                     static_cast<std::size_t>(stride) * info.bmHeight;
  ReferenceCounterPtr<ByteBuffer> buffer(new ByteBuffer(static_cast<std::int32_t>(size)));
  auto* header = reinterpret_cast<win::BITMAPINFOHEADER*>(buffer->GetData());
  *header = win::BITMAPINFOHEADER{kHeaderSize,
                                  info.bmWidth,
                                  info.bmHeight,
                                  1,
                                  static_cast<win::WORD>(bits),
                                  win::BI_RGB,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
  auto* pixels = buffer->GetData() + kHeaderSize + colors * 4;
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  mfc::CDC dc;
  if (!dc.CreateCompatibleDC(screen))
    return {};
  mfc::CBitmap* old = dc.SelectObject(this);
  int lines = win::GetDIBits(dc, *this, 0, static_cast<win::UINT>(info.bmHeight), pixels,
                             reinterpret_cast<win::BITMAPINFO*>(header), win::DIB_RGB_COLORS);
  dc.SelectObject(old);
  if (lines != info.bmHeight)
    return {};
  return buffer;
}

std::unique_ptr<mfc::CPalette> Bitmap::CreatePaletteFromResource(win::UINT id,
                                                                 win::HINSTANCE resources) {
  Bitmap loaded;
  if (!loaded.LoadBitmap(resources, id))
    return nullptr;
  auto dib = loaded.GetDIB(8);
  return dib ? CreatePaletteFromDIB(reinterpret_cast<const win::BITMAPINFO*>(dib->GetData()))
             : nullptr;
}

std::unique_ptr<mfc::CPalette> Bitmap::CreatePaletteFromDIB(const win::BITMAPINFO* info) {
  if (!info)
    return nullptr;
  int colors = ColorCount(info->bmiHeader);
  if (colors < 2)
    return nullptr;
  std::vector<win::BYTE> storage(sizeof(win::LOGPALETTE) +
                                 static_cast<std::size_t>(colors) * sizeof(win::PALETTEENTRY));
  auto* palette = reinterpret_cast<win::LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<win::WORD>(colors);
  const auto* table = reinterpret_cast<const win::RGBQUAD*>(
      reinterpret_cast<const win::BYTE*>(info) + info->bmiHeader.biSize);
  for (int i = 0; i < colors; ++i)
    palette->palPalEntry[i] =
        win::PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  auto result = std::make_unique<mfc::CPalette>();
  if (!result->CreatePalette(palette))
    return nullptr;
  return result;
}

bool Bitmap::IsValidDIB(const win::BITMAPINFOHEADER* header, std::size_t size) {
  if (!header || size < kHeaderSize || header->biSize != kHeaderSize)
    return false;
  // An image has pixels; its bitmap is made with both dimensions.
  if (header->biWidth <= 0 || header->biHeight == 0 || header->biBitCount > 32)
    return false;
  // Every form has its colour table after the header; compressed pixels take biSizeImage bytes.
  const std::uint64_t colors =
      header->biClrUsed ? header->biClrUsed
                        : (header->biBitCount < 24 ? std::uint64_t{1} << header->biBitCount : 0);
  const std::uint64_t table_end = kHeaderSize + colors * 4;
  if (size < table_end)
    return false;
  std::uint64_t height =
      header->biHeight < 0 ? -static_cast<std::int64_t>(header->biHeight) : header->biHeight;
  std::uint64_t stride =
      ((static_cast<std::uint64_t>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
  // Compressed pixels say nothing of the image's size, which a bitmap of 32-bit pixels is made
  // of: it is bounded so that no header can ask for gigabytes.
  constexpr std::uint64_t kLargestCompressedImage = 16 << 20;
  if (header->biCompression != win::BI_RGB)
    return size - table_end >= header->biSizeImage &&
           static_cast<std::uint64_t>(header->biWidth) * height * 4 <= kLargestCompressedImage;
  if (header->biBitCount == 0)
    return false;
  return size - table_end >= stride * height;
}

// Bitmap: a bitmap compatible with the screen, made from a colour, a bitmap resource or a DIB,
// drawn as it is or with a transparent colour, and read back as a packed DIB.
#ifndef SHARED_UI_BITMAP_H_
#define SHARED_UI_BITMAP_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/res/afx_resource.h"
#include "platform/ui/dc.h"
#include "shared/memory/reference_counted_buffer.h"
#include "shared/memory/reference_counter.h"

class Bitmap : public mfc::CBitmap {
 public:
  Bitmap();
  ~Bitmap() override;

  bool CreateSolid(int width, int height, win::COLORREF color, mfc::CPalette* palette);
  bool LoadFromResource(win::UINT id,
                        mfc::CPalette* palette,
                        int width,
                        int height,
                        bool stretch,
                        win::HINSTANCE resources = mfc::AfxGetResourceHandle());
  // Width and height 0 mean the DIB's own; without `stretch` a DIB of another size is copied at
  // its own size to the top left of a white bitmap.
  bool CreateFromDIB(const win::BITMAPINFO* info,
                     mfc::CPalette* palette,
                     int width,
                     int height,
                     bool stretch);
  void Draw(mfc::CDC* dc, int x, int y, mfc::CPalette* palette);
  // The pixels of `transparent` leave the target as it was; 0 width or height: the bitmap's own.
  void DrawTransparent(mfc::CDC* dc,
                       int x,
                       int y,
                       win::COLORREF transparent,
                       mfc::CPalette* palette,
                       int width = 0,
                       int height = 0);
  const win::BITMAP& GetBitmapInfo();
  // A packed DIB (header, colour table, pixels) at `bits_per_pixel` (0: the bitmap's own), or
  // none when not every line can be read.
  ReferenceCounterPtr<ByteBuffer> GetDIB(int bits_per_pixel);

  static std::unique_ptr<mfc::CPalette> CreatePaletteFromResource(
      win::UINT id,
      win::HINSTANCE resources = mfc::AfxGetResourceHandle());
  static std::unique_ptr<mfc::CPalette> CreatePaletteFromDIB(const win::BITMAPINFO* info);
  static bool IsValidDIB(const win::BITMAPINFOHEADER* header, std::size_t size);

 private:
  // Colour-table entries of a DIB: biClrUsed, else 2^bits below 24 bits, else none.
  static int ColorCount(const win::BITMAPINFOHEADER& header);

  std::optional<win::BITMAP> info_;
  std::unique_ptr<mfc::CPalette> palette_;
};

#endif  // SHARED_UI_BITMAP_H_

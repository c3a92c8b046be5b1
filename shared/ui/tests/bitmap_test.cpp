/*
 * Checks how Bitmap turns into a DIB and back, which DIB headers it accepts for a given buffer
 * size, and how it draws with a transparent colour. The expected sizes follow from the DIB layout:
 * a 40-byte header, four bytes for each colour of the table, then lines padded to a multiple of
 * four bytes.
 */
#include "shared/ui/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/ui/tests/ui_fixture.h"

namespace {

using BitmapTest = EngineUiTest;

TEST_F(BitmapTest, DibOfAThirtyThreePixelWideMonochromeBitmap) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateSolid(33, 5, win::RGB(255, 255, 255), nullptr));
  auto dib = bitmap.GetDIB(1);
  ASSERT_TRUE(dib);
  // 33 pixels at 1 bit take 5 bytes, padded to 8. With two colours and 5 lines that makes 40 + 8 +
  // 40 = 88.
  EXPECT_EQ(dib->GetSize(), 40 + 2 * 4 + 8 * 5);  // an 8-byte stride
  const auto* header = reinterpret_cast<const win::BITMAPINFOHEADER*>(dib->GetData());
  EXPECT_EQ(header->biWidth, 33);
  EXPECT_EQ(header->biBitCount, 1);
  EXPECT_TRUE(Bitmap::IsValidDIB(header, static_cast<std::size_t>(dib->GetSize())));
  // White pixels are 1 bits; the padding of each line stays 0.
  const unsigned char* line = dib->GetData() + 48;
  // Pixels 0 to 31 fill bytes 0 to 3, and the last pixel is the top bit of byte 4, hence 0x80.
  EXPECT_EQ(line[0], 0xFF);
  EXPECT_EQ(line[4], 0x80);
  EXPECT_EQ(line[5], 0x00);

  auto colour = bitmap.GetDIB(4);
  ASSERT_TRUE(colour);
  // 33 pixels at 4 bits take 17 bytes, padded to 20, so the size is 40 + 64 + 100 = 204.
  EXPECT_EQ(colour->GetSize(), 40 + 16 * 4 + 20 * 5);
  // A DIB read back makes the same bitmap.
  Bitmap copy;
  ASSERT_TRUE(copy.CreateFromDIB(reinterpret_cast<const win::BITMAPINFO*>(colour->GetData()),
                                 nullptr, 0, 0, false));
  EXPECT_EQ(copy.GetBitmapInfo().bmWidth, 33);
  auto again = copy.GetDIB(4);
  ASSERT_TRUE(again);
  // Comparing every byte covers the header, the colour table and the padding as well as the
  // pixels.
  EXPECT_TRUE(
      std::equal(colour->GetData(), colour->GetData() + colour->GetSize(), again->GetData()));
}

TEST_F(BitmapTest, ValidDibsNeedTheirWholeSize) {
  // The zeros leave biSizeImage and biClrUsed unset, so the image size follows from the dimensions
  // and the table has its full length, 256 colours at 8 bits.
  auto header = [](int width, int height, int bits, win::DWORD compression = win::BI_RGB) {
    return win::BITMAPINFOHEADER{40, width, height, 1, static_cast<win::WORD>(bits), compression, 0,
                                 0,  0,     0,      0};
  };
  // A 3 x 2 image at 24 bits has 9-byte lines padded to 12, so it needs 40 + 24 = 64 bytes and 63
  // is one short. A negative height needs the same size, while a negative width is refused. At 4
  // bits the table alone takes 16 * 4 = 64 bytes.
  struct Case {
    win::BITMAPINFOHEADER header;
    std::size_t size;
    bool valid;
  } cases[] = {
      {header(3, 2, 24), 64, true},
      {header(3, 2, 24), 63, false},
      {header(3, -2, 24), 64, true},
      {header(8, 1, 8), 40 + 1024 + 8, true},
      {header(8, 1, 8), 40 + 1024 + 7, false},
      {header(1, 1, 24, win::BI_RLE8), 40, true},
      // Compressed forms still need their colour table and their pixels' bytes.
      {header(8, 1, 8, win::BI_RLE8), 40 + 1024, true},
      {header(8, 1, 8, win::BI_RLE8), 40 + 1023, false},
      {header(8, 1, 8, win::BI_RLE8), 40, false},
      {header(8, 1, 4, win::BI_RLE4), 40 + 63, false},
      {header(-8, 1, 4, win::BI_RLE4), 40 + 64, false},
      {header(2048, 2048, 24, win::BI_RLE8), 40, true},
      {header(2048, 2049, 24, win::BI_RLE8), 40, false},
      {header(60000, 60000, 8, win::BI_RLE8), 40 + 1024, false},
      // Without a width or a height there is no image.
      {header(0, 1023410176, 24), 4096, false},
      {header(0, 1023410176, 0, 788529152), 4096, false},
      {header(3, 0, 24), 4096, false},
      {header(3, 2, 24), 39, false},
      {header(0x7FFFFFFF, 0x7FFFFFFF, 32), 4096, false},
      {header(-3, 2, 24), 4096, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.header.biWidth << "x" << c.header.biHeight << " " << c.size);
    EXPECT_EQ(Bitmap::IsValidDIB(&c.header, c.size), c.valid);
  }
  // A colour count or pixel size that would point past any buffer.
  win::BITMAPINFOHEADER many_colours = header(8, 1, 8, win::BI_RLE8);
  // In 32 bits, 40 plus four times this count wraps around to 36, which would seem to fit into
  // 4096.
  many_colours.biClrUsed = 0xFFFFFFFF;
  EXPECT_FALSE(Bitmap::IsValidDIB(&many_colours, 4096));
  win::BITMAPINFOHEADER large_image = header(8, 1, 24, win::BI_BITFIELDS);
  // Added to the 40 bytes of the header in 32 bits, this wraps around to 24.
  large_image.biSizeImage = 0xFFFFFFF0;
  EXPECT_FALSE(Bitmap::IsValidDIB(&large_image, 4096));
  win::BITMAPINFOHEADER short_header = header(3, 2, 24);
  // The buffer is large enough here; the header size below 40 is the reason for the refusal.
  short_header.biSize = 12;
  EXPECT_FALSE(Bitmap::IsValidDIB(&short_header, 4096));
  EXPECT_FALSE(Bitmap::IsValidDIB(nullptr, 4096));
}

TEST_F(BitmapTest, TransparentColourLeavesTheBackground) {
  constexpr win::COLORREF kMagenta = win::RGB(255, 0, 255);
  constexpr win::COLORREF kRed = win::RGB(200, 0, 0);
  constexpr win::COLORREF kGreen = win::RGB(0, 128, 0);
  // A red bitmap with a magenta column 1 and row 2.
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateSolid(4, 4, kRed, nullptr));
  {
    mfc::CDC dc;
    dc.CreateCompatibleDC(nullptr);
    mfc::CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(win::RECT{1, 0, 2, 4}, kMagenta);
    dc.FillSolidRect(win::RECT{0, 2, 4, 3}, kMagenta);
    // A bitmap can be selected into one device context at a time, so it is released before
    // DrawTransparent uses it.
    dc.SelectObject(old);
  }
  mfc::CDC target;
  target.CreateCompatibleDC(nullptr);
  mfc::CBitmap surface;
  surface.CreateCompatibleBitmap(mfc::CDC::FromHandle(win::GetDC(nullptr)), 8, 8);
  mfc::CBitmap* old = target.SelectObject(&surface);
  target.FillSolidRect(win::RECT{0, 0, 8, 8}, kGreen);
  bitmap.DrawTransparent(&target, 2, 2, kMagenta, nullptr);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      // Drawn at 2,2, the magenta column 1 lands on x = 3 and row 2 on y = 4; there the green must
      // show through.
      bool hole = x == 3 || y == 4;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(target.GetPixel(x, y), inside && !hole ? kRed : kGreen);
    }
  }
  // surface is destroyed before target, being declared later, and a bitmap that is still selected
  // cannot be deleted.
  target.SelectObject(old);
}

}  // namespace

/*
 * Checks drawing and bitmap calls by painting small memory bitmaps, running one operation and
 * reading single pixels back. Canvas supplies the DC and bitmap for this, and colours are compared
 * exactly, so the inputs are ones that survive each conversion unchanged. Text is checked against
 * the metrics of the layer's stock font instead. Objects selected into a DC are swapped out again
 * before they are destroyed.
 */
#include "platform/ui/gdi.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/fonts.h"
#include "platform/ui/tests/gui_fixture.h"

namespace ui {
namespace {

using GdiTest = testing::GuiTest;

constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);

// A memory DC over a new colour (or monochrome) bitmap of its own.
class Canvas {
 public:
  // The colour bitmap is made compatible with the screen DC and not with `dc`, because a new
  // memory DC starts with a monochrome bitmap and would yield another one.
  Canvas(int width, int height, bool monochrome = false) {
    dc.CreateCompatibleDC(nullptr);
    if (monochrome)
      bitmap.CreateBitmap(width, height, 1, 1, nullptr);
    else
      bitmap.CreateCompatibleBitmap(mfc::CDC::FromHandle(win::GetDC(nullptr)), width, height);
    old_ = dc.SelectObject(&bitmap);
  }
  // Runs before the members are destroyed, so the bitmap is no longer selected when its turn
  // comes; deleting a selected bitmap fails, as a test below shows.
  ~Canvas() { dc.SelectObject(old_); }

  mfc::CDC dc;
  mfc::CBitmap bitmap;

 private:
  mfc::CBitmap* old_;
};

TEST_F(GdiTest, DibsRoundTripAtEveryDepthBottomLineFirst) {
  // Lines are padded to four bytes: three pixels take 3 bits, 12 bits or 3 bytes at the lower
  // depths, all rounded up to 4, and 9 bytes at 24 bits, rounded up to 12.
  struct Case {
    int bits;
    win::COLORREF top, bottom;  // colours the depth holds exactly
    int stride;                 // of a 3-pixel line
  } cases[] = {
      {1, kWhite, kBlack, 4},
      {4, win::RGB(128, 0, 0), win::RGB(0, 255, 255), 4},
      {8, win::RGB(0, 0, 128), win::RGB(51, 102, 153), 4},
      {24, win::RGB(1, 2, 3), win::RGB(250, 128, 7), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Canvas source(3, 2);
    source.dc.FillSolidRect(win::RECT{0, 0, 3, 1}, c.top);
    source.dc.FillSolidRect(win::RECT{0, 1, 3, 2}, c.bottom);
    // Up to 8 bits a colour table of four-byte entries sits between header and pixels. At 8 bits
    // that is 256 * 4 = 1024 bytes, so pixels start at 1064; at 24 bits there is no table and they
    // start at 40.
    int colors = c.bits < 24 ? 1 << c.bits : 0;
    std::vector<win::BYTE> dib(40 + colors * 4 + c.stride * 2);
    auto* info = reinterpret_cast<win::BITMAPINFO*>(dib.data());
    // Only the header size, plane count and depth are given. GetDIBits fills in the width and
    // image size that are checked afterwards.
    info->bmiHeader =
        win::BITMAPINFOHEADER{40, 0, 0, 1, static_cast<win::WORD>(c.bits), 0, 0, 0, 0, 0, 0};
    win::BYTE* pixels = dib.data() + 40 + colors * 4;
    EXPECT_EQ(win::GetDIBits(source.dc, source.bitmap, 0, 2, pixels, info, win::DIB_RGB_COLORS), 2);
    EXPECT_EQ(info->bmiHeader.biWidth, 3);
    EXPECT_EQ(info->bmiHeader.biSizeImage, static_cast<win::DWORD>(c.stride * 2));
    if (c.bits == 24) {
      // The first line stored is the bottom one, blue first.
      EXPECT_EQ(pixels[0], 7);
      // The bottom colour is (250, 128, 7), so the bytes run 7, 128, 250. Had the top line come
      // first, the first byte would be 3.
      EXPECT_EQ(pixels[2], 250);
    }
    Canvas target(3, 2);
    // Reads back the same header, colour table and pixels that GetDIBits wrote. Source and target
    // are both 3 by 2, so no scaling can blur the colours.
    EXPECT_EQ(target.dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, pixels, info, win::DIB_RGB_COLORS,
                                      win::SRCCOPY),
              2);
    // One pixel from each line is enough to notice swapped lines.
    EXPECT_EQ(target.dc.GetPixel(2, 0), c.top);
    EXPECT_EQ(target.dc.GetPixel(0, 1), c.bottom);
  }
}

TEST_F(GdiTest, BlitsConvertBetweenMonochromeAndColour) {
  constexpr win::COLORREF kRed = win::RGB(255, 0, 0), kBlue = win::RGB(0, 0, 255);
  Canvas colour(2, 1);
  colour.dc.FillSolidRect(win::RECT{0, 0, 1, 1}, kRed);
  colour.dc.FillSolidRect(win::RECT{1, 0, 2, 1}, kBlue);
  // Colour to monochrome: the source's background colour becomes white.
  Canvas mask(2, 1, true);
  // The background colour that decides the conversion belongs to the source DC and must be set
  // before the blit. The blue pixel at x = 1 matches it and turns white; the red one does not and
  // turns black.
  colour.dc.SetBkColor(kBlue);
  mask.dc.BitBlt(0, 0, 2, 1, &colour.dc, 0, 0, win::SRCCOPY);
  EXPECT_EQ(mask.dc.GetPixel(0, 0), kBlack);
  EXPECT_EQ(mask.dc.GetPixel(1, 0), kWhite);
  // Monochrome to colour: black gives the target's text colour, white its background colour.
  Canvas painted(2, 1);
  // In this direction the colours are taken from the target DC, so the mask's black and white
  // pixels come out red and green.
  painted.dc.SetTextColor(kRed);
  painted.dc.SetBkColor(win::RGB(0, 255, 0));
  painted.dc.BitBlt(0, 0, 2, 1, &mask.dc, 0, 0, win::SRCCOPY);
  EXPECT_EQ(painted.dc.GetPixel(0, 0), kRed);
  EXPECT_EQ(painted.dc.GetPixel(1, 0), win::RGB(0, 255, 0));

  // The operations work bit by bit on each channel. For red, green and blue, AND gives 128&0 = 0,
  // 128&255 = 128, 0&1 = 0; OR gives 128, 255, 1; XOR gives 128, 127, 1.
  struct Case {
    win::DWORD rop;
    win::COLORREF result;  // of a (128, 128, 0) target and a (0, 255, 1) source
  } cases[] = {
      {win::SRCCOPY, win::RGB(0, 255, 1)},
      {win::SRCAND, win::RGB(0, 128, 0)},
      {win::SRCPAINT, win::RGB(128, 255, 1)},
      {win::SRCINVERT, win::RGB(128, 127, 1)},
      {win::WHITENESS, kWhite},
      {win::BLACKNESS, kBlack},
  };
  Canvas source(1, 1);
  source.dc.FillSolidRect(win::RECT{0, 0, 1, 1}, win::RGB(0, 255, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    // The target is rebuilt for each case because AND, OR and XOR read what is already there.
    Canvas target(1, 1);
    target.dc.FillSolidRect(win::RECT{0, 0, 1, 1}, win::RGB(128, 128, 0));
    EXPECT_TRUE(target.dc.BitBlt(0, 0, 1, 1, &source.dc, 0, 0, c.rop));
    EXPECT_EQ(target.dc.GetPixel(0, 0), c.result);
  }
}

TEST_F(GdiTest, ObjectsDescribeThemselvesAndTheScreenHasNoPalette) {
  Canvas canvas(33, 4, true);
  win::BITMAP description{};
  ASSERT_EQ(canvas.bitmap.GetBitmap(&description), static_cast<int>(sizeof description));
  EXPECT_EQ(description.bmBitsPixel, 1);
  // 33 pixels of one bit need 5 bytes, which rounds up to 6 because each row fills whole 16-bit
  // words.
  EXPECT_EQ(description.bmWidthBytes, 6);      // rows of words
  EXPECT_FALSE(canvas.bitmap.DeleteObject());  // still selected
  EXPECT_EQ(canvas.dc.GetDeviceCaps(win::RASTERCAPS) & win::RC_PALETTE, 0);

  // LOGPALETTE already contains one entry, so a palette of three needs room for only two more.
  std::vector<win::BYTE> storage(sizeof(win::LOGPALETTE) + 2 * sizeof(win::PALETTEENTRY));
  auto* logical = reinterpret_cast<win::LOGPALETTE*>(storage.data());
  *logical = win::LOGPALETTE{0x300, 3, {{1, 2, 3, 0}}};
  logical->palPalEntry[2] = win::PALETTEENTRY{7, 8, 9, 0};
  mfc::CPalette palette;
  ASSERT_TRUE(palette.CreatePalette(logical));
  EXPECT_EQ(palette.GetEntryCount(), 3);
  win::PALETTEENTRY entries[3] = {};
  // Five entries are asked for from index 1, but only indexes 1 and 2 exist, so two are copied.
  // entries[1] is therefore palette entry 2, whose blue is 9.
  EXPECT_EQ(win::GetPaletteEntries(palette, 1, 5, entries), 2u);
  EXPECT_EQ(entries[1].peBlue, 9);
  EXPECT_EQ(canvas.dc.SelectPalette(&palette, false), nullptr);
  EXPECT_EQ(canvas.dc.RealizePalette(), 0u);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Text is expected to agree with the layer's own stock font metrics, and the alternate pen is
// checked pixel by pixel along a short line.
TEST_F(GdiTest, TextMeasuresWithTheInstalledFontAndPensDrawTheirPatterns) {
  Canvas canvas(40, 20);
  canvas.dc.FillSolidRect(win::RECT{0, 0, 40, 20}, kWhite);
  canvas.dc.SelectStockObject(win::DEFAULT_GUI_FONT);
  win::TEXTMETRIC metrics{};
  ASSERT_TRUE(canvas.dc.GetTextMetrics(&metrics));
  const FontMetrics stock = MetricsOf(StockLogFont());
  EXPECT_EQ(metrics.tmAveCharWidth, stock.ave_char_width);
  EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
  EXPECT_EQ(metrics.tmHeight, stock.height);
  // The far sides are set so large that they cannot limit the text. DT_CALCRECT pulls them in
  // relative to the origin (3, 4), while the returned height does not include the 4.
  win::RECT rect{3, 4, 0x7FFF, 0x7FFF};
  EXPECT_EQ(canvas.dc.DrawText("Empty", &rect, win::DT_CALCRECT | win::DT_SINGLELINE),
            stock.height);
  EXPECT_EQ(rect.right, 3 + TextWidth(StockLogFont(), "Empty"));
  EXPECT_EQ(rect.bottom, 4 + stock.height);

  win::LOGBRUSH brush{win::BS_SOLID, kBlack, 0};
  mfc::CPen alternate;
  ASSERT_TRUE(alternate.CreatePen(win::PS_COSMETIC | win::PS_ALTERNATE, 1, &brush));
  canvas.dc.SelectObject(&alternate);
  canvas.dc.MoveTo(2, 18);
  // LineTo leaves out its end point, so the line covers x = 2 to 7. The pen paints 2, 4 and 6 and
  // skips 3, 5 and 7; the row read below starts at 1 and ends at 8 to show that both neighbours
  // stay white.
  canvas.dc.LineTo(8, 18);
  std::vector<win::COLORREF> row;
  for (int x = 1; x <= 8; ++x)
    row.push_back(canvas.dc.GetPixel(x, 18));
  EXPECT_EQ(row, (std::vector<win::COLORREF>{kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite,
                                             kWhite}));
  // The pen was declared after the canvas and is destroyed first, so the DC has to let go of it
  // here.
  canvas.dc.SelectStockObject(win::BLACK_PEN);
}

TEST_F(GdiTest, CheckBoxFrameControlShowsItsStates) {
  // DFCS_BUTTONCHECK is zero, which is why DFCS_CHECKED alone still means a check box. An
  // unchecked box has no mark, so both probes expect the field colour.
  struct Case {
    win::UINT state;
    win::COLORREF field, mark;
  } cases[] = {
      {win::DFCS_BUTTONCHECK, kWhite, kWhite},
      {win::DFCS_CHECKED, kWhite, kBlack},
      {win::DFCS_CHECKED | win::DFCS_INACTIVE, win::GetSysColor(win::COLOR_BTNFACE),
       win::GetSysColor(win::COLOR_BTNSHADOW)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Canvas canvas(16, 16);
    // The box is 13 by 13 and placed off the origin, so a mark drawn relative to the canvas would
    // miss its probe. The probes are the frame's corner, a point 10 right and 3 down in the field,
    // and one 3 right and 6 down on the mark.
    win::RECT box{1, 2, 14, 15};
    ASSERT_TRUE(canvas.dc.DrawFrameControl(&box, win::DFC_BUTTON, c.state));
    EXPECT_EQ(canvas.dc.GetPixel(1, 2), win::GetSysColor(win::COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.dc.GetPixel(11, 5), c.field);
    EXPECT_EQ(canvas.dc.GetPixel(1 + 3, 2 + 6), c.mark);
  }
}

// A column of distinct greys scrolled up inside a clip rectangle: the rows move, the row the move
// uncovered is reported and keeps its old pixels, and nothing outside the clip changes.
TEST_F(GdiTest, ScrollDcMovesPixelsWithinTheClipAndReportsWhatItUncovered) {
  Canvas canvas(4, 6);
  // Only the red channel varies, from 0 to 200 in steps of 40, so the six rows stay distinct and
  // fit in a byte.
  auto grey = [](int y) { return win::RGB(static_cast<win::BYTE>(y * 40), 0, 0); };
  for (int y = 0; y < 6; ++y)
    canvas.dc.FillSolidRect(win::RECT{0, y, 4, y + 1}, grey(y));
  win::RECT update{};
  // Moving up by two gives row y the pixels of row y + 2. Rows 1, 2 and 3 receive 3, 4 and 5; row
  // 0 is outside the clip and keeps its own; rows 4 and 5 have no source inside the rectangle, so
  // they form the update area.
  ASSERT_TRUE(
      canvas.dc.ScrollDC(0, -2, win::RECT{0, 0, 4, 6}, win::RECT{0, 1, 4, 6}, nullptr, &update));
  EXPECT_EQ(update.top, 4);
  EXPECT_EQ(update.bottom, 6);
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.right, 4);
  std::vector<win::COLORREF> column;
  for (int y = 0; y < 6; ++y)
    column.push_back(canvas.dc.GetPixel(2, y));
  EXPECT_EQ(column,
            (std::vector<win::COLORREF>{grey(0), grey(3), grey(4), grey(5), grey(4), grey(5)}));

  // A focus rectangle inverts every other border pixel; drawn twice it is gone.
  Canvas frame(5, 5);
  frame.dc.FillSolidRect(win::RECT{0, 0, 5, 5}, kWhite);
  ASSERT_TRUE(frame.dc.DrawFocusRect(win::RECT{0, 0, 5, 5}));
  // The inverted border pixels probed here have an even x + y: (0, 0) and (4, 2) turn black and
  // (1, 0) stays white. The sum is even at (2, 2) as well, but that pixel lies inside the border.
  EXPECT_EQ(frame.dc.GetPixel(0, 0), kBlack);
  EXPECT_EQ(frame.dc.GetPixel(1, 0), kWhite);
  EXPECT_EQ(frame.dc.GetPixel(4, 2), kBlack);
  EXPECT_EQ(frame.dc.GetPixel(2, 2), kWhite);
  frame.dc.DrawFocusRect(win::RECT{0, 0, 5, 5});
  EXPECT_EQ(frame.dc.GetPixel(0, 0), kWhite);
}

}  // namespace
}  // namespace ui

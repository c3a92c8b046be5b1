/*
 * Compares text measuring and drawing in the layer with widths and heights that Qt gives for the
 * same font at run time, so no pixel counts of glyphs are written down. The fixture keeps a bitmap
 * selected into a memory DC, and the tests call DrawText or GetTextExtent on that DC. Expected
 * values come from helpers that build their own QFont, so its family, pixel size and hinting have
 * to match what the layer uses.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/tests/gui_fixture.h"

namespace ui {
namespace {

// The installed dialog family at `pixels`, measured by Qt itself.
QFont DialogFamily(int pixels) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(pixels);
  // Hinting can change glyph advances, so a different preference here would shift the expected
  // widths by pixels.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

// Measures the text literally: tabs, ampersands and line breaks get no special treatment, so
// callers pass the string as it should finally appear.
int Width(const std::string& text, int pixels = 11) {
  return QFontMetrics(DialogFamily(pixels)).horizontalAdvance(QString::fromLatin1(text));
}

// QFontMetrics::height is ascent plus descent without leading, which is why three lines are
// expected to be exactly 3 * Line().
int Line(int pixels = 11) {
  return QFontMetrics(DialogFamily(pixels)).height();
}

class DrawTextTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dc_.CreateCompatibleDC(nullptr);
    picture_.CreateBitmap(200, 100, 1, 32, nullptr);
    previous_ = dc_.SelectObject(&picture_);
  }
  void TearDown() override {
    // The bitmap has to leave the DC here: members are destroyed in reverse order, so picture_
    // goes before dc_ and would otherwise still be selected.
    dc_.SelectObject(previous_);
    GuiTest::TearDown();
  }

  mfc::CDC dc_;
  mfc::CBitmap picture_;
  mfc::CBitmap* previous_ = nullptr;
};

// Text measures in the installed font that stands for the stock face, and lines break where
// that font's widths say.
TEST_F(DrawTextTest, MeasuresLinesAsTheyBreak) {
  // QFont accepts a family that is not installed and silently substitutes another, so QFontInfo is
  // asked which one was really found.
  ASSERT_EQ(QFontInfo(DialogFamily(11)).family(), QStringLiteral("Liberation Sans"));
  // With DT_WORDBREAK the right side stays at the given width (120 for "two words") and grows only
  // for a word that is wider, as the long one is in 60 pixels. Otherwise it shrinks to the longest
  // line. The tab case expects "a" and seven spaces, which puts "b" after eight characters.
  struct Case {
    std::string text;
    int width;
    win::UINT format;
    int right;  // of the measured rectangle
    int bottom;
  } cases[] = {
      {"One line", 120, win::DT_SINGLELINE, Width("One line"), Line()},
      {"First\r\nSecond line\nThird", 120, 0, Width("Second line"), 3 * Line()},
      {"two words", 120, win::DT_WORDBREAK, 120, Line()},
      {"wrap these words", Width("wrap these") + 1, win::DT_WORDBREAK, Width("wrap these") + 1,
       2 * Line()},
      {"averyveryverylongword x", 60, win::DT_WORDBREAK, Width("averyveryverylongword"),
       2 * Line()},
      {"a\tb", 120, win::DT_EXPANDTABS | win::DT_SINGLELINE, Width("a       b"), Line()},
      {"&File", 120, win::DT_SINGLELINE, Width("File"), Line()},
      {"&File", 120, win::DT_SINGLELINE | win::DT_NOPREFIX, Width("&File"), Line()},
      {"WWWW iiii", 200, win::DT_SINGLELINE, Width("WWWW iiii"), Line()},
  };
  for (const Case& c : cases) {
    win::RECT rect{0, 0, c.width, 0};
    int height = dc_.DrawText(c.text, &rect, c.format | win::DT_CALCRECT);
    EXPECT_EQ(rect.right, c.right) << c.text;
    EXPECT_EQ(rect.bottom, c.bottom) << c.text;
    EXPECT_EQ(height, c.bottom) << c.text;
  }
}

// Each width is exactly the room the shortened text needs. DT_WORD_ELLIPSIS gets the same room as
// DT_END_ELLIPSIS but falls back to the last whole word, "that", instead of stopping inside
// "goes".
TEST_F(DrawTextTest, EllipsesShortenWhatDoesNotFit) {
  struct Case {
    std::string text;
    win::UINT format;
    std::string shown;
    int width;  // the shown text's pieces side by side
  } cases[] = {
      {"C:\\Documents and Settings\\report.txt", win::DT_PATH_ELLIPSIS, "C:\\Docum...\\report.txt",
       Width("C:\\Docum") + Width("...") + Width("\\report.txt")},
      {"A sentence that goes on", win::DT_END_ELLIPSIS, "A sentence that goe...",
       Width("A sentence that goe") + Width("...")},
      {"A sentence that goes on", win::DT_WORD_ELLIPSIS, "A sentence that...",
       Width("A sentence that goe") + Width("...")},
      {"fits", win::DT_END_ELLIPSIS, "fits", Width("fits")},
  };
  for (const Case& c : cases) {
    // DT_MODIFYSTRING may write up to four characters past the text, so the buffer has four spare
    // zeros that the length passed below leaves out.
    std::string buffer = c.text + std::string(4, '\0');
    win::RECT rect{0, 0, c.width, Line()};
    win::DrawText(dc_.GetSafeHdc(), buffer.data(), static_cast<int>(c.text.size()), &rect,
                  c.format | win::DT_SINGLELINE | win::DT_MODIFYSTRING);
    // Going through c_str() ends the comparison at the terminator, so leftovers of the longer
    // original are ignored.
    EXPECT_EQ(std::string(buffer.c_str()), c.shown) << c.text;
  }
}

TEST_F(DrawTextTest, PointFontsMeasureByTheirHeight) {
  win::LOGFONT stock{};
  ASSERT_EQ(win::GetObject(win::GetStockObject(win::DEFAULT_GUI_FONT), sizeof stock, &stock),
            static_cast<int>(sizeof stock));
  EXPECT_EQ(stock.lfHeight, -11);  // 8 points
  // 10, 11 and 8 points at 96 dots an inch: 13, 15 and 11 pixels.
  const std::pair<int, win::SIZE> sizes[] = {{100, {Width("0123456789", 13), Line(13)}},
                                             {110, {Width("0123456789", 15), Line(15)}},
                                             {80, {Width("0123456789", 11), Line(11)}}};
  // The size is in tenths of a point: 100 gives 10 * 96 / 72 = 13.3, so 13 pixels; 110 gives 14.7,
  // so 15; 80 gives 10.7, so 11.
  for (const auto& [tenths, extent] : sizes) {
    mfc::CFont font;
    ASSERT_TRUE(font.CreatePointFont(tenths, "Arial", &dc_));
    dc_.SelectObject(&font);
    win::SIZE measured = dc_.GetTextExtent("0123456789");
    EXPECT_EQ(measured.cx, extent.cx) << tenths;
    EXPECT_EQ(measured.cy, extent.cy) << tenths;
    win::LOGFONT read{};
    font.GetLogFont(&read);
    // The font reports the name it was asked for, although its text measures like the installed
    // family.
    EXPECT_STREQ(read.lfFaceName, "Arial");
    // The stock font replaces this one before the CFont goes out of scope at the end of the pass.
    dc_.SelectStockObject(win::DEFAULT_GUI_FONT);
  }
}

}  // namespace
}  // namespace ui

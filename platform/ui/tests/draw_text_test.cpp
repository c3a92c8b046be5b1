#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/tests/gui_fixture.h"

namespace ui {
namespace {

class DrawTextTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dc_.CreateCompatibleDC(nullptr);
    picture_.CreateBitmap(200, 100, 1, 32, nullptr);
    previous_ = dc_.SelectObject(&picture_);
  }
  void TearDown() override {
    dc_.SelectObject(previous_);
    GuiTest::TearDown();
  }

  mfc::CDC dc_;
  mfc::CBitmap picture_;
  mfc::CBitmap* previous_ = nullptr;
};

TEST_F(DrawTextTest, MeasuresLinesAsTheyBreak) {
  struct Case {
    std::string text;
    int width;
    win::UINT format;
    int right;  // of the measured rectangle
    int bottom;
  } cases[] = {
      {"One line", 120, win::DT_SINGLELINE, 48, 13},
      {"First\r\nSecond line\nThird", 120, 0, 66, 39},
      {"two words", 120, win::DT_WORDBREAK, 120, 13},
      {"wrap these words", 60, win::DT_WORDBREAK, 60, 26},
      {"averyveryverylongword x", 60, win::DT_WORDBREAK, 126, 26},
      {"a\tb", 120, win::DT_EXPANDTABS | win::DT_SINGLELINE, 54, 13},
      {"&File", 120, win::DT_SINGLELINE, 24, 13},
      {"&File", 120, win::DT_SINGLELINE | win::DT_NOPREFIX, 30, 13},
  };
  for (const Case& c : cases) {
    win::RECT rect{0, 0, c.width, 0};
    int height = dc_.DrawText(c.text, &rect, c.format | win::DT_CALCRECT);
    EXPECT_EQ(rect.right, c.right) << c.text;
    EXPECT_EQ(rect.bottom, c.bottom) << c.text;
    EXPECT_EQ(height, c.bottom) << c.text;
  }
}

TEST_F(DrawTextTest, EllipsesShortenWhatDoesNotFit) {
  struct Case {
    std::string text;
    win::UINT format;
    std::string shown;
  } cases[] = {
      {"C:\\Documents and Settings\\report.txt", win::DT_PATH_ELLIPSIS, "C:\\Docum...\\report.txt"},
      {"A sentence that goes on", win::DT_END_ELLIPSIS, "A sentence that goe..."},
      {"A sentence that goes on", win::DT_WORD_ELLIPSIS, "A sentence that..."},
      {"fits", win::DT_END_ELLIPSIS, "fits"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text + std::string(4, '\0');
    win::RECT rect{0, 0, 22 * win::kFontCharWidth, 13};
    win::DrawText(dc_.GetSafeHdc(), buffer.data(), static_cast<int>(c.text.size()), &rect,
                  c.format | win::DT_SINGLELINE | win::DT_MODIFYSTRING);
    EXPECT_EQ(std::string(buffer.c_str()), c.shown) << c.text;
  }
}

TEST_F(DrawTextTest, PointFontsMeasureByTheirHeight) {
  win::LOGFONT stock{};
  ASSERT_EQ(win::GetObject(win::GetStockObject(win::DEFAULT_GUI_FONT), sizeof stock, &stock),
            static_cast<int>(sizeof stock));
  EXPECT_EQ(stock.lfHeight, -13);
  const std::pair<int, win::SIZE> sizes[] = {{100, {60, 13}}, {110, {70, 15}}, {80, {50, 11}}};
  for (const auto& [tenths, extent] : sizes) {
    mfc::CFont font;
    ASSERT_TRUE(font.CreatePointFont(tenths, "Arial", &dc_));
    dc_.SelectObject(&font);
    win::SIZE measured = dc_.GetTextExtent("0123456789");
    EXPECT_EQ(measured.cx, extent.cx) << tenths;
    EXPECT_EQ(measured.cy, extent.cy) << tenths;
    win::LOGFONT read{};
    font.GetLogFont(&read);
    EXPECT_STREQ(read.lfFaceName, "Arial");
    dc_.SelectStockObject(win::DEFAULT_GUI_FONT);
  }
}

}  // namespace
}  // namespace ui

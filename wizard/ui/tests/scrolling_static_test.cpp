/*
 * Drives a ScrollingStatic by hand and checks what it shows against pictures drawn here with plain
 * GDI calls, or against single pixels. Open puts the control on a dialog at a fixed size and
 * styles it; a test then sets lines, starts scrolling, ends the start delay with one timer message
 * and sends the step messages itself. Expected replays the same rises in a memory DC. The style
 * tables feed both sides, so changing them moves the control and the expected picture together.
 */
#include "wizard/ui/scrolling_static.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/gdi_draw.h"
#include "wizard/ui/tests/decorative_dialog.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

using wizard_ui_testing::DecorativeDialog;

constexpr int kWidth = 180;
constexpr int kHeight = 65;
constexpr int kIdleSteps = 14;  // before the first line is taken
constexpr int kHeights[] = {20, 16, 14, 12};
// A COLORREF keeps red in its low byte, so 0x0000FF is red here, while a QRgb pixel of the same
// red reads 0xFF0000.
constexpr win::COLORREF kColours[] = {0x0000FF, 0x008000, 0xFF0000, 0x000000};
constexpr int kAlignments[] = {win::DT_LEFT, win::DT_CENTER, win::DT_RIGHT, win::DT_LEFT};
constexpr int kDefaultFont = -1;  // a missing bitmap's text
constexpr int kBitmap = -2;

// A line as it rises into view: its text in a style (or the default font, or bitmap 3008
// centred) over `height` steps.
struct Rise {
  std::string text;
  int style;
  int height;
};

class ScrollingStaticTest : public wizard_ui_testing::WizardUiTest {
 protected:
  // The scroller on the test dialog, styled as the table's lines expect; the step timer is
  // too slow to fire, so only the test's own WM_TIMER messages move it.
  void Open(ScrollingStatic* scroller) {
    dialog_ = std::make_unique<DecorativeDialog>([scroller](DecorativeDialog* self) {
      scroller->SubclassDlgItem(wizard_ui_testing::kScrollerId, self);
    });
    ASSERT_TRUE(dialog_->Create());
    // The size the expected pictures are drawn at, whatever the dialog's font makes it.
    scroller->MoveWindow(0, 0, kWidth, kHeight);
    ui::ProcessPendingEvents();
    scroller->SetStepInterval(1000000);
    for (int style = 0; style < 4; ++style) {
      scroller->SetStyleHeight(style, kHeights[style]);
      // Colour 0 is the background, so style 0 takes colour 1 and style 3 takes colour 4.
      scroller->SetColour(style + 1, kColours[style]);
      scroller->SetStyleAlignment(style, kAlignments[style]);
    }
  }

  void TearDown() override {
    if (dialog_)
      dialog_->DestroyWindow();
    WizardUiTest::TearDown();
  }

  // SendMessage returns once the message is handled, so the steps are counted exactly, with no
  // waiting on a clock.
  static void Steps(ScrollingStatic* scroller, int count) {
    for (int i = 0; i < count; ++i)
      scroller->SendMessage(win::WM_TIMER, ScrollingStatic::kStepTimer);
  }

  // What the scroller shows after the rises, on white: each rise scrolls the picture up one
  // pixel per step and draws its line again at the bottom, risen one pixel further.
  QImage Expected(const std::vector<Rise>& rises) {
    mfc::CDC dc;
    dc.CreateCompatibleDC(nullptr);
    mfc::CBitmap picture;
    picture.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    mfc::CBitmap* previous = dc.SelectObject(&picture);
    dc.FillSolidRect(win::RECT{0, 0, kWidth, kHeight}, 0xFFFFFF);
    mfc::CBitmap bitmap;
    bitmap.LoadBitmap(Resources(), 3008);
    mfc::CDC bitmap_dc;
    bitmap_dc.CreateCompatibleDC(&dc);
    mfc::CBitmap* previous_bitmap = bitmap_dc.SelectObject(&bitmap);
    for (const Rise& rise : rises) {
      mfc::CFont font;
      if (rise.style >= 0)
        font.Attach(win::CreateFont(kHeights[rise.style], 0, 0, 0, 400, 0, 0, 0, win::ANSI_CHARSET,
                                    0, 0, 2, 6, "MS Sans Serif"));
      for (int risen = 1; risen <= rise.height; ++risen) {
        // Rows 1 to 64 move up to 0 to 63; row 64 keeps its old content, so it is whitened next,
        // before the line is drawn.
        dc.BitBlt(0, 0, kWidth, kHeight - 1, &dc, 0, 1, win::SRCCOPY);
        dc.FillSolidRect(win::RECT{0, kHeight - 1, kWidth, kHeight}, 0xFFFFFF);
        // The rectangle has the line's full height from the first step, and what lies below the
        // picture is cut off. With height 20 the top goes from 65 - 1 = 64 to 65 - 20 = 45, where
        // the whole line is in view.
        win::RECT line{0, kHeight - risen, kWidth, kHeight - risen + rise.height};
        dc.SetBkMode(win::TRANSPARENT);
        if (rise.style == kBitmap) {
          dc.BitBlt((kWidth - 12) / 2, line.top, 12, risen, &bitmap_dc, 0, 0, win::SRCCOPY);
        } else if (rise.style == kDefaultFont) {
          dc.SetTextColor(0);
          dc.DrawText(rise.text, &line, win::DT_CENTER | win::DT_SINGLELINE);
        } else if (!rise.text.empty()) {
          // The font lives for one rise only, so it is selected out again below, before it is
          // destroyed. An empty line skips the drawing but has still scrolled the picture.
          win::HGDIOBJ previous_font = dc.SelectObject(&font);
          dc.SetTextColor(kColours[rise.style]);
          dc.DrawText(rise.text, &line,
                      win::DT_SINGLELINE | static_cast<win::UINT>(kAlignments[rise.style]));
          dc.SelectObject(previous_font);
        }
      }
    }
    bitmap_dc.SelectObject(previous_bitmap);
    QImage image = wizard_ui_testing::ImageOfDc(&dc, kWidth, kHeight);
    dc.SelectObject(previous);
    return image;
  }

  std::unique_ptr<DecorativeDialog> dialog_;
};

// The endings \x01 to \x03 choose styles 0 to 2 and are not shown, ^ asks for a bitmap, and the
// plain ending leaves the whole line in style 3. A hex escape swallows the hex digits after it, so
// \x01 must not be followed directly by a digit or a letter from A to F.
TEST_F(ScrollingStaticTest, EachLinesLastCharacterChoosesItsStyle) {
  struct Case {
    const char* name;
    std::string lines;
    std::vector<Rise> rises;
    bool first_pass;  // the last line has not been taken yet
  } cases[] = {
      {"style0_left", "Style zero\x01", {{"Style zero", 0, 20}}, false},
      {"style1_centred", "Style one\x02", {{"Style one", 1, 16}}, false},
      {"style2_right", "Style two\x03", {{"Style two", 2, 14}}, false},
      {"style3_whole_line", "Plain line!", {{"Plain line!", 3, 12}}, false},
      {"bitmap_centred", "#3008^", {{"", kBitmap, 12}}, false},
      {"missing_bitmap_as_text", "NoPicture^", {{"NoPicture^", kDefaultFont, 15}}, false},
      {"empty_line_as_high_as_the_last",
       "Top\x01||End\x03",
       {{"Top", 0, 20}, {"", 0, 20}, {"End", 2, 14}},
       false},
      {"first_follows_the_last", "A\x01|B\x02", {{"A", 0, 20}, {"B", 1, 16}, {"A", 0, 20}}, false},
      {"first_pass_not_over", "A\x01|B\x02|C", {{"A", 0, 20}, {"B", 1, 16}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollingStatic scroller;
    Open(&scroller);
    scroller.SetLinesFromText(c.lines, '|');
    ASSERT_TRUE(scroller.StartScrolling());
    scroller.SendMessage(win::WM_TIMER, ScrollingStatic::kDelayTimer);
    // The idle steps come once, before the first line. For A, B and A again that makes 14 + 20 +
    // 16 + 20 = 70 steps, ending just as the last rise is complete; one more would scroll the
    // picture on.
    int steps = kIdleSteps;
    for (const Rise& rise : c.rises)
      steps += rise.height;
    Steps(&scroller, steps);
    EXPECT_EQ(Shot(scroller.m_hWnd, c.name), Expected(c.rises));
    EXPECT_EQ(scroller.IsFirstPass(), c.first_pass);
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

TEST_F(ScrollingStaticTest, NothingMovesBeforeTheStartDelay) {
  ScrollingStatic scroller;
  Open(&scroller);
  EXPECT_FALSE(scroller.StartScrolling());  // no lines
  scroller.SetLinesFromText("Waiting\x01", '|');
  ASSERT_TRUE(scroller.StartScrolling());
  QImage before = Shot(scroller.m_hWnd, "before");
  // These 34 steps must leave no count behind. Had they counted, the 68 steps in all, less 14 idle
  // ones, would give 54 and bring the 20-pixel line up more than twice, not once as expected at
  // the end.
  Steps(&scroller, kIdleSteps + 20);
  EXPECT_EQ(Shot(scroller.m_hWnd, "still_waiting"), before);
  scroller.SendMessage(win::WM_TIMER, ScrollingStatic::kDelayTimer);
  Steps(&scroller, kIdleSteps + 20);
  EXPECT_EQ(Shot(scroller.m_hWnd, "moved"), Expected({{"Waiting", 0, 20}}));
}

TEST_F(ScrollingStaticTest, GradientBandsFollowTheBackgroundColour) {
  const win::COLORREF background = win::RGB(200, 100, 50);
  struct Case {
    int mode;
    // The middle values are cut to whole numbers: fading 200 to black gives 200 * 127 / 255 =
    // 99.6, so 99 in mode 1, while mode 3 rises from black to 200 * 128 / 255 = 100.4, so 100.
    QRgb bands[3];  // 0, 128, 255
  } cases[] = {
      {1, {qRgb(200, 100, 50), qRgb(99, 49, 24), qRgb(0, 0, 0)}},
      {2, {qRgb(200, 100, 50), qRgb(227, 177, 152), qRgb(255, 255, 255)}},
      {3, {qRgb(0, 0, 0), qRgb(100, 50, 25), qRgb(200, 100, 50)}},
      {4, {qRgb(255, 255, 255), qRgb(227, 177, 152), qRgb(200, 100, 50)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScrollingStatic scroller;
    Open(&scroller);
    scroller.MoveWindow(0, 49, 256, kHeight);  // one pixel a band
    ui::ProcessPendingEvents();
    scroller.SetColour(0, background);
    scroller.SetGradientMode(c.mode);
    // An empty text still gives a line to scroll, without which StartScrolling refuses.
    scroller.SetLinesFromText("", '|');
    ASSERT_TRUE(scroller.StartScrolling());
    scroller.SendMessage(win::WM_TIMER, ScrollingStatic::kDelayTimer);
    // Fewer than the 14 idle steps, so no line has been taken yet.
    Steps(&scroller, 3);
    QImage shot = Shot(scroller.m_hWnd, "mode" + std::to_string(c.mode));
    for (int y : {0, kHeight - 1}) {
      EXPECT_EQ(shot.pixel(0, y), c.bands[0]) << y;
      EXPECT_EQ(shot.pixel(128, y), c.bands[1]) << y;
      EXPECT_EQ(shot.pixel(255, y), c.bands[2]) << y;
    }
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

// Over a tile the background shows the tile repeated from the top left, the lines their own
// colours.
TEST_F(ScrollingStaticTest, ATileShowsUnderTheLines) {
  ScrollingStatic scroller;
  Open(&scroller);
  EXPECT_FALSE(scroller.SetTileBitmap("NoSuchTile"));
  ASSERT_TRUE(scroller.SetTileBitmap("#3008"));  // 12 x 12
  scroller.SetLinesFromText("Tiled\x01", '|');
  ASSERT_TRUE(scroller.StartScrolling());
  scroller.SendMessage(win::WM_TIMER, ScrollingStatic::kDelayTimer);
  // After 14 + 20 = 34 steps the line fills the bottom rows, 45 to 64, and rows 0 to 44 hold the
  // tile alone.
  Steps(&scroller, kIdleSteps + kHeights[0]);
  QImage shot = Shot(scroller.m_hWnd, "tiled");

  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CBitmap tile;
  ASSERT_TRUE(tile.LoadBitmap(Resources(), 3008));
  mfc::CBitmap* previous = dc.SelectObject(&tile);
  QImage expected_tile = wizard_ui_testing::ImageOfDc(&dc, 12, 12);
  dc.SelectObject(previous);
  int mismatches = 0;
  for (int y = 0; y < kHeight - kHeights[0]; ++y)
    for (int x = 0; x < kWidth; ++x)
      mismatches += shot.pixel(x, y) != expected_tile.pixel(x % 12, y % 12);
  EXPECT_EQ(mismatches, 0);
  int red = 0;
  for (int y = kHeight - kHeights[0]; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      red += (shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_GT(red, 0);
}

}  // namespace

#include "wizard/ui/multibold_text_control.h"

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

constexpr int kWidth = 120;  // 20 characters
constexpr int kHeight = 39;  // three lines
constexpr int kLine = 13;
constexpr int kChar = 6;

struct TextRun {
  std::string text;
  int left;
  int top;
  bool bold;
};

class MultiboldTextControlTest : public wizard_ui_testing::WizardUiTest {
 protected:
  // The control showing `text` on the test dialog, as it shows.
  QImage Show(const std::string& text, const std::string& name, bool enabled = true) {
    MultiboldTextControl control('-');
    QImage shot;
    DecorativeDialog dialog([&](DecorativeDialog* self) {
      control.SubclassDlgItem(wizard_ui_testing::kMultiboldId, self);
      control.SetWindowText(text.c_str());
      control.EnableWindow(enabled);
    });
    EXPECT_TRUE(dialog.Create());
    shot = Shot(control.m_hWnd, name);
    dialog.DestroyWindow();
    return shot;
  }

  // Each run drawn on its own line of 10-point Arial (bold or not) on `background`.
  static QImage Expected(const std::vector<TextRun>& runs,
                         win::COLORREF background,
                         win::COLORREF colour = 0) {
    mfc::CDC dc;
    dc.CreateCompatibleDC(nullptr);
    mfc::CBitmap picture;
    picture.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    mfc::CBitmap* previous = dc.SelectObject(&picture);
    dc.FillSolidRect(win::RECT{0, 0, kWidth, kHeight}, background);
    mfc::CFont normal, bold;
    normal.CreatePointFont(100, "Arial", &dc);
    win::LOGFONT heavy{};
    normal.GetLogFont(&heavy);
    heavy.lfWeight = 800;
    bold.CreateFontIndirect(&heavy);
    dc.SetBkMode(win::TRANSPARENT);
    dc.SetTextColor(colour);
    for (const TextRun& run : runs) {
      dc.SelectObject(run.bold ? &bold : &normal);
      win::RECT line{run.left, run.top, kWidth, run.top + kLine};
      dc.DrawText(run.text, &line, win::DT_SINGLELINE);
    }
    QImage image = wizard_ui_testing::ImageOfDc(&dc, kWidth, kHeight);
    dc.SelectObject(previous);
    return image;
  }
};

TEST_F(MultiboldTextControlTest, BoldUpToTheSeparatorAndTheRestWrapsFromTheLeftEdge) {
  win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  struct Case {
    const char* name;
    std::string text;
    std::vector<TextRun> runs;
  } cases[] = {
      {"no_separator",
       "Welcome to the wizard",
       {{"Welcome to the", 0, 0, false}, {"wizard", 0, kLine, false}}},
      {"separator",
       "Welcome-to the wizard that moves your settings",
       {{"Welcome", 0, 0, true},
        {"-to the", 7 * kChar, 0, false},
        {"wizard that moves", 0, kLine, false},
        {"your settings", 0, 2 * kLine, false}}},
      {"second_separator_stays_normal",
       "Ready-set-go",
       {{"Ready", 0, 0, true}, {"-set-go", 5 * kChar, 0, false}}},
      {"line_break_in_the_rest",
       "Note- first\r\nsecond",
       {{"Note", 0, 0, true}, {"- first", 4 * kChar, 0, false}, {"second", 0, kLine, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(c.text, c.name), Expected(c.runs, face));
  }
  // The bold and the normal drawing of a word differ, so the comparisons above tell them apart.
  EXPECT_NE(Expected({{"Welcome", 0, 0, true}}, face), Expected({{"Welcome", 0, 0, false}}, face));
}

TEST_F(MultiboldTextControlTest, DisabledTextIsGrey) {
  win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  EXPECT_EQ(Show("Off-line", "disabled", false),
            Expected({{"Off", 0, 0, true}, {"-line", 3 * kChar, 0, false}}, face,
                     win::GetSysColor(win::COLOR_GRAYTEXT)));
}

TEST_F(MultiboldTextControlTest, SetTextRepaintsAtOnceOnWhite) {
  MultiboldTextControl control('-');
  DecorativeDialog dialog([&](DecorativeDialog* self) {
    control.SubclassDlgItem(wizard_ui_testing::kMultiboldId, self);
  });
  ASSERT_TRUE(dialog.Create());
  ui::ProcessPendingEvents();
  control.SetText("Done-all moved");
  EXPECT_EQ(Shot(control.m_hWnd, "set_text"),
            Expected({{"Done", 0, 0, true}, {"-all moved", 4 * kChar, 0, false}}, 0xFFFFFF));
  EXPECT_EQ(control.GetWindowText(), "");
  dialog.DestroyWindow();
}

}  // namespace

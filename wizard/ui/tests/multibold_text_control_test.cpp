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

// 10-point Arial and its bold, the control's fonts, in a DC of their own.
struct ControlFonts {
  mfc::CDC dc;
  mfc::CFont normal, bold;
  ControlFonts() {
    dc.CreateCompatibleDC(nullptr);
    normal.CreatePointFont(100, "Arial", &dc);
    win::LOGFONT heavy{};
    normal.GetLogFont(&heavy);
    heavy.lfWeight = 800;
    bold.CreateFontIndirect(&heavy);
  }
  win::TEXTMETRIC Metrics(bool heavy) {
    dc.SelectObject(heavy ? &bold : &normal);
    win::TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    return metrics;
  }
};

// Where the control draws: the bold part's width, and the top of the rest's line `row`. The
// rest is centred in its lines: the first is the bold font's line, the later ones a line of the
// normal font with its leading, each a line below the one before, less the leading.
int BoldWidth(const std::string& bold) {
  ControlFonts fonts;
  fonts.dc.SelectObject(&fonts.bold);
  return static_cast<int>(fonts.dc.GetTextExtent(bold).cx);
}

int RestTop(int row) {
  ControlFonts fonts;
  const win::TEXTMETRIC bold = fonts.Metrics(true), normal = fonts.Metrics(false);
  const int leading = static_cast<int>(normal.tmInternalLeading + normal.tmExternalLeading);
  if (row == 0)
    return static_cast<int>(bold.tmHeight - normal.tmHeight) / 2;
  return static_cast<int>(bold.tmHeight) - leading + (row - 1) * static_cast<int>(normal.tmHeight) +
         leading / 2;
}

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

  // Each run drawn at its place in 10-point Arial (bold or not) on `background`, in a picture
  // of `size` (the control's).
  static QImage Expected(const std::vector<TextRun>& runs,
                         const QSize& size,
                         win::COLORREF background,
                         win::COLORREF colour = 0) {
    ControlFonts fonts;
    mfc::CDC& dc = fonts.dc;
    const int width = size.width(), height = size.height();
    mfc::CBitmap picture;
    picture.CreateBitmap(width, height, 1, 32, nullptr);
    mfc::CBitmap* previous = dc.SelectObject(&picture);
    dc.FillSolidRect(win::RECT{0, 0, width, height}, background);
    dc.SetBkMode(win::TRANSPARENT);
    dc.SetTextColor(colour);
    for (const TextRun& run : runs) {
      const int line = static_cast<int>(fonts.Metrics(run.bold).tmHeight);
      win::RECT rect{run.left, run.top, width, run.top + line};
      dc.DrawText(run.text, &rect, win::DT_SINGLELINE);
    }
    QImage image = wizard_ui_testing::ImageOfDc(&dc, width, height);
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
       {{"Welcome to the", 0, RestTop(0), false}, {"wizard", 0, RestTop(1), false}}},
      {"separator",
       "Welcome-to the wizard that moves your settings",
       {{"Welcome", 0, 0, true},
        {"-to the", BoldWidth("Welcome"), RestTop(0), false},
        {"wizard that moves", 0, RestTop(1), false},
        {"your settings", 0, RestTop(2), false}}},
      {"second_separator_stays_normal",
       "Ready-set-go",
       {{"Ready", 0, 0, true}, {"-set-go", BoldWidth("Ready"), RestTop(0), false}}},
      {"line_break_in_the_rest",
       "Note- first\r\nsecond",
       {{"Note", 0, 0, true},
        {"- first", BoldWidth("Note"), RestTop(0), false},
        {"second", 0, RestTop(1), false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage shown = Show(c.text, c.name);
    EXPECT_EQ(shown, Expected(c.runs, shown.size(), face));
  }
  // The bold and the normal drawing of a word differ, so the comparisons above tell them apart.
  const QSize size(120, 40);
  EXPECT_NE(Expected({{"Welcome", 0, 0, true}}, size, face),
            Expected({{"Welcome", 0, 0, false}}, size, face));
}

TEST_F(MultiboldTextControlTest, DisabledTextIsGrey) {
  win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  const QImage shown = Show("Off-line", "disabled", false);
  EXPECT_EQ(shown, Expected({{"Off", 0, 0, true}, {"-line", BoldWidth("Off"), RestTop(0), false}},
                            shown.size(), face, win::GetSysColor(win::COLOR_GRAYTEXT)));
}

TEST_F(MultiboldTextControlTest, SetTextRepaintsAtOnceOnWhite) {
  MultiboldTextControl control('-');
  DecorativeDialog dialog([&](DecorativeDialog* self) {
    control.SubclassDlgItem(wizard_ui_testing::kMultiboldId, self);
  });
  ASSERT_TRUE(dialog.Create());
  ui::ProcessPendingEvents();
  control.SetText("Done-all moved");
  const QImage shown = Shot(control.m_hWnd, "set_text");
  EXPECT_EQ(shown,
            Expected({{"Done", 0, 0, true}, {"-all moved", BoldWidth("Done"), RestTop(0), false}},
                     shown.size(), 0xFFFFFF));
  EXPECT_EQ(control.GetWindowText(), "");
  dialog.DestroyWindow();
}

}  // namespace

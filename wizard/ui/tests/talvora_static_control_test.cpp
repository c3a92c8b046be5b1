/*
 * Checks how a static control breaks, shortens, greys and keeps its text. The layout cases create
 * a live control on the host window, take a shot of it and compare that with a picture that
 * Expected paints from a list of lines already broken. Window sizes in those cases come from Width
 * and Line, which measure in the same 10-point Arial, so the breaks don't depend on fixed pixel
 * numbers. Other tests count pixels of one colour, call the path shortening functions directly, or
 * count draws through a subclass.
 */
#include "wizard/ui/talvora_static_control.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/gdi_draw.h"
#include "wizard/ui/static_text_layout.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

// 10-point Arial, the control's font, in a DC of its own.
struct ControlFont {
  mfc::CDC dc;
  mfc::CFont font;
  // The DC has to exist first: CreatePointFont takes tenths of a point (100 is 10 points) and uses
  // the DC's resolution to turn them into pixels.
  ControlFont() {
    dc.CreateCompatibleDC(nullptr);
    font.CreatePointFont(100, "Arial", &dc);
    dc.SelectObject(&font);
  }
};

int Width(const std::string& text) {
  return static_cast<int>(ControlFont().dc.GetTextExtent(text).cx);
}

// A line of the control's font.
int Line() {
  // tmHeight is ascent plus descent without external leading, so a control of height 3 * Line()
  // holds exactly three rows as Expected stacks them.
  win::TEXTMETRIC metrics{};
  ControlFont().dc.GetTextMetrics(&metrics);
  return static_cast<int>(metrics.tmHeight);
}

// Counts the calls of DrawText and passes each on, so the control still paints as usual. The count
// is never reset; a test compares it with an earlier reading.
class CountingStatic : public TalvoraStaticControl {
 public:
  void DrawText(mfc::CDC* dc, const std::string& text) override {
    ++draws;
    TalvoraStaticControl::DrawText(dc, text);
  }
  int draws = 0;
};

class TalvoraStaticControlTest : public wizard_ui_testing::WizardUiTest {
 protected:
  // Returns void because ASSERT_TRUE needs that; a failed creation ends this helper but not the
  // test that called it. Controls go at 10, 10 on the one host window, so a test making several
  // must destroy each before the next.
  void Make(TalvoraStaticControl* control,
            const std::string& text,
            int width,
            int height,
            win::DWORD style = 0) {
    ASSERT_TRUE(control->CreateEx(0, "Static", text.c_str(),
                                  win::WS_CHILD | win::WS_VISIBLE | style,
                                  win::RECT{10, 10, 10 + width, 10 + height}, Host(), 100));
  }

  // What the control should show: these lines, one a line height apart, in black 10-point
  // Arial on the dialog colour.
  static QImage Expected(const std::vector<std::string>& lines, int width, int height) {
    mfc::CDC dc;
    dc.CreateCompatibleDC(nullptr);
    mfc::CBitmap picture;
    // A new memory DC holds only a one-pixel monochrome bitmap, so a 32-bit one of the control's
    // size must be selected before anything is drawn.
    picture.CreateBitmap(width, height, 1, 32, nullptr);
    mfc::CBitmap* previous = dc.SelectObject(&picture);
    dc.FillSolidRect(win::RECT{0, 0, width, height}, win::GetSysColor(win::COLOR_BTNFACE));
    mfc::CFont font;
    font.CreatePointFont(100, "Arial", &dc);
    dc.SelectObject(&font);
    dc.SetBkMode(win::TRANSPARENT);
    dc.SetTextColor(0);
    const int line_height = Line();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The row comes from the index alone, so an empty string draws nothing but still takes its
      // height: in "One", "", "Three" the third line starts at 2 * line_height.
      auto top = static_cast<win::LONG>(i) * line_height;
      win::RECT line{0, top, width, top + line_height};
      dc.DrawText(lines[i], &line, win::DT_SINGLELINE | win::DT_EXPANDTABS);
    }
    QImage image = wizard_ui_testing::ImageOfDc(&dc, width, height);
    // Must follow ImageOfDc, which reads whichever bitmap is selected, and must precede the end of
    // the function, where the picture is deleted before the DC.
    dc.SelectObject(previous);
    return image;
  }
};

TEST_F(TalvoraStaticControlTest, DrawsItsLinesAsTheyBreak) {
  const int line = Line();
  ControlFont font;
  const std::string path = "C:\\Documents and Settings\\Ann\\My Documents\\report.txt";
  const int path_width = Width("C:\\Docum...\\report.txt");
  // One pixel more than the first line needs: "Saving to C:\Documents" fits, while the following
  // "and" has to move to the second line.
  const int saving_width = Width("Saving to C:\\Documents") + 1;
  // A height may exceed what the lines need: long_word breaks into five lines in a window six
  // high, so the last row must stay plain background. In the two path cases the shortened line is
  // computed by the helper itself, so they check that the control agrees with it.
  struct Case {
    const char* name;
    std::string text;
    int width;
    int height;
    bool path_ellipsis;
    std::vector<std::string> lines;
  } cases[] = {
      {"line_break",
       "First line\r\nSecond line",
       120,
       3 * line,
       false,
       {"First line", "Second line"}},
      {"empty_line", "One\r\n\r\nThree", 120, 3 * line, false, {"One", "", "Three"}},
      {"long_word",
       "A abcdeabcdeabcde here",
       Width("abcde"),
       6 * line,
       false,
       {"A", "abcde", "abcde", "abcde", "here"}},
      {"wrapped_words",
       "Use the default name and location",
       std::max({Width("Use the"), Width("default name"), Width("and location")}),
       3 * line,
       false,
       {"Use the", "default name", "and location"}},
      {"path_alone", path, path_width, line, true, {ShortenFirstLine(&font.dc, path, path_width)}},
      {"path_continued",
       "Saving to " + path,
       saving_width,
       2 * line,
       true,
       {"Saving to C:\\Documents",
        ShortenLaterLine(&font.dc, "and Settings\\Ann\\My Documents\\report.txt", saving_width)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TalvoraStaticControl control;
    control.SetPathEllipsis(c.path_ellipsis);
    Make(&control, c.text, c.width, c.height);
    // Guards the table itself: an expected line wider than its window could not be a correct
    // break. Here `line` is the text and hides the line height above.
    for (const std::string& line : c.lines)
      EXPECT_LE(Width(line), c.width) << line;
    EXPECT_EQ(Shot(control.m_hWnd, c.name), Expected(c.lines, c.width, c.height));
    control.DestroyWindow();
  }
}

TEST_F(TalvoraStaticControlTest, ShortenedPathsNeverOutgrowTheirLine) {
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const std::string path = "C:\\Documents and Settings\\Ann\\Application Data\\Tan\\report.txt";
  // Stops short of the full width, because from there on the path fits and the "..." expected
  // below would not be needed.
  for (int width = 60; width < dc.GetTextExtent(path).cx; width += 7) {
    for (bool first : {true, false}) {
      std::string shown =
          first ? ShortenFirstLine(&dc, path, width) : ShortenLaterLine(&dc, path, width);
      EXPECT_LE(dc.GetTextExtent(shown).cx, width) << shown;
      EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    }
  }
  EXPECT_EQ(ShortenFirstLine(&dc, path, 1000), path);
  // Without a backslash there is no folder to drop, so the text comes back whole even though it is
  // far wider than 20 pixels.
  EXPECT_EQ(ShortenFirstLine(&dc, "no backslash here at all", 20), "no backslash here at all");
}

TEST_F(TalvoraStaticControlTest, DisabledTextIsGreyUntilEnabled) {
  TalvoraStaticControl control;
  Make(&control, "Waiting for the source", 150, Line(), win::WS_DISABLED);
  auto count = [](const QImage& image, QRgb colour) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        found += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return found;
  };
  win::COLORREF grey = win::GetSysColor(win::COLOR_GRAYTEXT);
  QRgb grey_rgb = qRgb(win::GetRValue(grey), win::GetGValue(grey), win::GetBValue(grey));
  QImage disabled = Shot(control.m_hWnd, "disabled");
  EXPECT_GT(count(disabled, grey_rgb), 0);
  // Grey text must not contain a single pure black pixel; the enabled shot below then proves the
  // change by finding some.
  EXPECT_EQ(count(disabled, qRgb(0, 0, 0)), 0);
  control.EnableWindow(true);
  QImage enabled = Shot(control.m_hWnd, "enabled");
  EXPECT_GT(count(enabled, qRgb(0, 0, 0)), 0);
}

TEST_F(TalvoraStaticControlTest, ItsTextIsItsOwn) {
  CountingStatic control;
  Make(&control, "Template text", 150, Line());
  Shot(control.m_hWnd, "template");

  // WM_SETTEXT shows the new text; the window keeps the template's.
  win::SendMessage(control.m_hWnd, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("New text"));
  EXPECT_EQ(Shot(control.m_hWnd, "set_text"), Expected({"New text"}, 150, Line()));
  EXPECT_EQ(control.GetWindowText(), "Template text");
  EXPECT_EQ(control.GetText(), "New text");

  // The same text again changes nothing, by either road.
  int draws = control.draws;
  win::SendMessage(control.m_hWnd, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("New text"));
  control.SetText("New text");
  Shot(control.m_hWnd, "same_text");
  // Holds only if neither the message, nor SetText, nor taking the shot led to another draw.
  EXPECT_EQ(control.draws, draws);

  // Another text is drawn at once, off the screen and copied whole.
  control.SetText("Other");
  // Read with no shot or event processing in between, so the draw must have happened inside
  // SetText.
  EXPECT_EQ(control.draws, draws + 1);
  EXPECT_EQ(control.GetWindowText(), "Template text");
}

}  // namespace

#include "wizard/ui/talvora_hyper_link_control.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>

#include "platform/res/image.h"
#include "platform/ui/input.h"
#include "platform/ui/tooltip_ctrl.h"
#include "platform/win/window.h"
#include "wizard/ui/tests/decorative_dialog.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

using wizard_ui_testing::DecorativeDialog;
using wizard_ui_testing::kLinkId;

constexpr win::COLORREF kBlue = 0xFF0000;    // the link colour
constexpr win::COLORREF kPurple = 0x800080;  // visited
constexpr win::COLORREF kRed = 0x0000FF;     // hover

int CountColour(const QImage& image, win::COLORREF colour) {
  QRgb wanted = qRgb(win::GetRValue(colour), win::GetGValue(colour), win::GetBValue(colour));
  int found = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      found += (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
  return found;
}

class TalvoraHyperLinkControlTest : public wizard_ui_testing::WizardUiTest {
 protected:
  // The test dialog with `link` attached to its static 1003.
  void Open(TalvoraHyperLinkControl* link) {
    dialog_ = std::make_unique<DecorativeDialog>(
        [link](DecorativeDialog* self) { link->SubclassDlgItem(kLinkId, self); });
    ASSERT_TRUE(dialog_->Create());
    ui::ProcessPendingEvents();
  }

  void TearDown() override {
    if (dialog_)
      dialog_->DestroyWindow();
    WizardUiTest::TearDown();
  }

  std::unique_ptr<DecorativeDialog> dialog_;
};

TEST_F(TalvoraHyperLinkControlTest, ModifyLinkStyleRefusesABitBothRemovedAndAdded) {
  struct Case {
    win::DWORD remove;
    win::DWORD add;
    bool accepted;
    win::DWORD style;
  } cases[] = {
      {0x02, 0x02, false, 0x55},  {0x01, 0x09, false, 0x55}, {0x01, 0x08, true, 0x5C},
      {0x00, 0x180, true, 0x1D5}, {0x55, 0x00, true, 0x00},
  };
  for (const Case& c : cases) {
    TalvoraHyperLinkControl link;
    EXPECT_EQ(link.ModifyLinkStyle(c.remove, c.add), c.accepted) << c.remove << " " << c.add;
    EXPECT_EQ(link.GetLinkStyle(), c.style) << c.remove << " " << c.add;
  }
  TalvoraHyperLinkControl link;
  link.SetColours(1, 2, 3);
  EXPECT_EQ(link.GetColours().hover, win::GetSysColor(win::COLOR_HIGHLIGHT));
}

// Each way of activating the link tells the dialog once, with the link's id (never the default
// button's), and the link is drawn visited from then on.
TEST_F(TalvoraHyperLinkControlTest, ClickSpaceAndEnterActivateTheLink) {
  struct Case {
    const char* name;
    std::function<void(TalvoraHyperLinkControl*)> act;
  } cases[] = {
      {"click", [](TalvoraHyperLinkControl* link) { ui::ClickAt(link->m_hWnd, 5, 5); }},
      {"space",
       [](TalvoraHyperLinkControl* link) {
         link->SetFocus();
         ui::PressKey(link->m_hWnd, win::VK_SPACE);
       }},
      {"enter",
       [](TalvoraHyperLinkControl* link) {
         link->SetFocus();
         ui::PressKey(link->m_hWnd, win::VK_RETURN);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TalvoraHyperLinkControl link;
    Open(&link);
    QImage before = Shot(link.m_hWnd, std::string(c.name) + "_before");
    EXPECT_GT(CountColour(before, kBlue), 0);
    EXPECT_EQ(CountColour(before, kPurple), 0);
    c.act(&link);
    ui::ProcessPendingEvents();
    EXPECT_EQ(dialog_->commands, std::vector<win::WORD>{kLinkId});
    EXPECT_TRUE(link.GetVisited());
    QImage after = Shot(link.m_hWnd, std::string(c.name) + "_after");
    EXPECT_EQ(CountColour(after, kBlue), 0);
    EXPECT_GT(CountColour(after, kPurple), 0);
    EXPECT_TRUE(win::IsWindow(dialog_->m_hWnd));
    dialog_->DestroyWindow();
    dialog_.reset();
  }
}

TEST_F(TalvoraHyperLinkControlTest, HoverColourWhileTheMouseIsOverIt) {
  TalvoraHyperLinkControl link;
  Open(&link);
  ui::MoveMouse(link.m_hWnd, 5, 5);
  EXPECT_EQ(CountColour(Shot(link.m_hWnd, "hover_without_bit"), kRed), 0);
  ui::MoveMouse(dialog_->m_hWnd, 250, 20);  // away: the capture ends
  EXPECT_EQ(win::GetCapture(), nullptr);

  ASSERT_TRUE(link.ModifyLinkStyle(0, TalvoraHyperLinkControl::kHoverColour));
  ui::MoveMouse(link.m_hWnd, 5, 5);
  EXPECT_EQ(win::GetCapture(), link.m_hWnd);
  QImage hovering = Shot(link.m_hWnd, "hovering");
  EXPECT_GT(CountColour(hovering, kRed), 0);
  EXPECT_EQ(CountColour(hovering, kBlue), 0);
  ui::MoveMouse(dialog_->m_hWnd, 250, 20);
  EXPECT_EQ(win::GetCapture(), nullptr);
  QImage left = Shot(link.m_hWnd, "left");
  EXPECT_EQ(CountColour(left, kRed), 0);
  EXPECT_GT(CountColour(left, kBlue), 0);
}

// The extent of `text` in 10-point Arial (`points` 0: in the stock font).
win::SIZE Extent(const std::string& text, int points = 10) {
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CFont font;
  if (points) {
    font.CreatePointFont(points * 10, "Arial", &dc);
    dc.SelectObject(&font);
  }
  return dc.GetTextExtent(text);
}

TEST_F(TalvoraHyperLinkControlTest, SizedToItsTextOnlyWithAFont) {
  // On the dialog (its font): fitted to "Open the support pages" in 10-point Arial.
  TalvoraHyperLinkControl link;
  Open(&link);
  win::RECT rect{};
  link.GetWindowRect(&rect);
  EXPECT_EQ(rect.right - rect.left, Extent("Open the support pages").cx);
  EXPECT_EQ(rect.bottom - rect.top, Extent("Open the support pages").cy);
  EXPECT_TRUE(link.GetLinkStyle() & TalvoraHyperLinkControl::kSizeToText);
  // A new text: fitted to it, though the window text stays the template's.
  link.SetText("Support");
  link.GetWindowRect(&rect);
  EXPECT_EQ(rect.right - rect.left, Extent("Support").cx);
  EXPECT_EQ(link.GetWindowText(), "Open the support pages");

  // A window without a font loses the bit and keeps its size, whatever its text.
  win::HWND hwnd = win::CreateWindowEx(0, "Static", "Support", win::WS_CHILD | win::WS_VISIBLE, 10,
                                       10, 200, 30, Host()->m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  TalvoraHyperLinkControl bare;
  ASSERT_TRUE(bare.SubclassWindow(hwnd));
  EXPECT_FALSE(bare.GetLinkStyle() & TalvoraHyperLinkControl::kSizeToText);
  bare.SetText("A much longer text than the window had");
  bare.GetWindowRect(&rect);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 30);
  bare.DestroyWindow();
}

TEST_F(TalvoraHyperLinkControlTest, HandCursorAndTooltip) {
  TalvoraHyperLinkControl link;
  link.SetTooltip(true, "Opens the support pages");
  Open(&link);
  // The shared cursor was loaded by the first link of the process, perhaps from a library
  // loaded by an earlier test: a null one loads it from this test's library.
  EXPECT_NE(TalvoraHyperLinkControl::GetLinkCursor(), nullptr);
  TalvoraHyperLinkControl::SetLinkCursor(nullptr);
  win::HCURSOR hand =
      win::LoadCursor(Resources(), win::MAKEINTRESOURCE(static_cast<win::WORD>(3129)));
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(TalvoraHyperLinkControl::GetLinkCursor(), hand);

  win::HWND tip = win::FindWindow(win::TOOLTIPS_CLASS, nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(win::IsWindowVisible(tip));
  ui::MoveMouse(link.m_hWnd, 5, 5);
  EXPECT_TRUE(win::IsWindowVisible(tip));
  QImage shown = Shot(tip, "tooltip");
  int text = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      text += (shown.pixel(x, y) & 0xFFFFFF) == 0;  // black text on the info colour
  EXPECT_GT(text, 0);
  EXPECT_GE(shown.width(), Extent("Opens the support pages", 0).cx);

  // A press shows the hand and hides the tip; without bit 0x80 there is no tool.
  ui::ClickAt(link.m_hWnd, 5, 5);
  EXPECT_EQ(win::GetCursor(), hand);
  EXPECT_FALSE(win::IsWindowVisible(tip));
  link.SetTooltip(false, "");
  EXPECT_FALSE(link.GetLinkStyle() & TalvoraHyperLinkControl::kShowTooltip);
  ui::MoveMouse(dialog_->m_hWnd, 250, 20);
  ui::MoveMouse(link.m_hWnd, 6, 6);
  EXPECT_FALSE(win::IsWindowVisible(tip));
}

}  // namespace

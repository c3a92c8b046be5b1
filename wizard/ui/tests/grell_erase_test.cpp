/*
 * Has GrellErase paint a window's background into an off-screen bitmap and probes single pixels:
 * the dialog colour around the sheet, white inside it and a grey separator across it.
 */
#include "wizard/ui/grell_erase.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

using GrellEraseTest = wizard_ui_testing::WizardUiTest;

TEST_F(GrellEraseTest, PaintsTheWhitePageUnderItsSeparatorFramedByTheDialogColour) {
  // The page is the main window's client area: the sheet lies at 50,30 in the window painted.
  mfc::CWnd* window = Host(400, 300);
  mfc::CWnd sheet;
  ASSERT_TRUE(sheet.CreateEx(0, nullptr, "Sheet", win::WS_CHILD | win::WS_VISIBLE,
                             win::RECT{50, 30, 350, 230}, window, 1));
  // State shared by the whole thread, so it is reset right after the painting, before the sheet is
  // destroyed.
  ui::SetThreadMainWindow(&sheet);

  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CBitmap picture;
  // A 32-bit bitmap keeps the colours exact, so the probes can compare for equality.
  picture.CreateBitmap(400, 300, 1, 32, nullptr);
  mfc::CBitmap* previous = dc.SelectObject(&picture);
  EXPECT_TRUE(GrellErase::Instance().EraseBackground(&dc, window));
  ui::SetThreadMainWindow(nullptr);

  win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE) & 0xFFFFFF;
  const win::COLORREF white = win::RGB(255, 255, 255), line = win::RGB(194, 194, 194);
  // The points sit on both sides of each border: x 49 and 350 are outside the sheet, 50 and 349
  // inside; y 73 and 74 are the separator, 72 and 75 white.
  struct Probe {
    int x, y;
    win::COLORREF colour;
  } probes[] = {
      {10, 10, face},    {380, 280, face}, {49, 100, face},  {350, 100, face},
      {200, 229, white}, {50, 30, white},  {200, 72, white}, {200, 73, line},
      {200, 74, line},   {50, 74, line},   {349, 73, line},  {200, 75, white},
  };
  for (const Probe& probe : probes)
    EXPECT_EQ(dc.GetPixel(probe.x, probe.y) & 0xFFFFFF, probe.colour) << probe.x << "," << probe.y;
  dc.SelectObject(previous);

  EXPECT_EQ(GetTransparentColor() & 0xFFFFFF, win::RGB(0, 255, 0));
  EXPECT_TRUE(GrellErase::Instance().GetPalette());
}

}  // namespace

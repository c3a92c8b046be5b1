/*
 * Checks that a picture control adopts the size of the bitmap it is given and lets the background
 * show through the transparent colour, by measuring the window and then reading pixels from a
 * screenshot.
 */
#include "wizard/ui/bitmap_control.h"

#include <gtest/gtest.h>

#include "shared/ui/window_helpers.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

using BitmapControlTest = wizard_ui_testing::WizardUiTest;

TEST_F(BitmapControlTest, TakesTheBitmapsSizeAndLeavesItsTransparentColourUndrawn) {
  BitmapControl picture;
  // The rectangle is 40 by 20, the size expected until a bitmap is really loaded.
  ASSERT_TRUE(picture.CreateEx(0, "Static", "", win::WS_CHILD | win::WS_VISIBLE,
                               win::RECT{20, 30, 60, 50}, Host(), 3768));
  auto size = [&] {
    win::RECT rect = GetWindowRectInParent(picture.m_hWnd);
    return std::pair(static_cast<int>(rect.right - rect.left),
                     static_cast<int>(rect.bottom - rect.top));
  };

  // Id 0 succeeds and an unknown id fails, yet neither may change the size.
  EXPECT_TRUE(picture.SetBitmap(0));
  EXPECT_EQ(size(), std::pair(40, 20));
  EXPECT_FALSE(picture.SetBitmap(9999));
  EXPECT_EQ(size(), std::pair(40, 20));

  // The step mark: a green check on the transparent colour, 12 pixels square.
  ASSERT_TRUE(picture.SetBitmap(3008, nullptr, GetTransparentColor()));
  EXPECT_EQ(size(), std::pair(12, 12));
  EXPECT_EQ(GetWindowRectInParent(picture.m_hWnd).left, 20);
  picture.Invalidate();
  QImage shot = Shot(picture.m_hWnd, "mark");
  win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  // The mask drops the alpha byte. COLORREF keeps red in its low byte and qRgb in its high one,
  // hence the conversion by components.
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF,
            qRgb(win::GetRValue(face), win::GetGValue(face), win::GetBValue(face)) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(2, 5) & 0xFFFFFF, qRgb(0, 128, 0) & 0xFFFFFF);
}

}  // namespace

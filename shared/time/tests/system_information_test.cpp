#include "shared/time/system_information.h"

#include <gtest/gtest.h>

#include "platform/win/display.h"
#include "platform/win/tests/test_machine.h"

namespace {

TEST(SystemInformationTest, ScreenAndColoursOfTheMachine) {
  win::testing::TestMachine machine;
  SystemInformation& info = SystemInformation::Instance();
  win::RECT screen = info.GetScreenRect();
  EXPECT_EQ(screen.left, 0);
  EXPECT_EQ(screen.top, 0);
  EXPECT_EQ(screen.right, win::GetSystemMetrics(win::SM_CXSCREEN));
  EXPECT_EQ(screen.bottom, win::GetSystemMetrics(win::SM_CYSCREEN));
  EXPECT_EQ(info.GetColorDepth(), 32);
  EXPECT_FALSE(info.IsPaletteDisplay());
  EXPECT_EQ(info.GetSystemColor(win::COLOR_WINDOW), win::RGB(255, 255, 255));
  EXPECT_EQ(info.GetSystemColor(99), 0u);
}

}  // namespace

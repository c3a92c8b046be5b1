#include "platform/win/display.h"

#include <gtest/gtest.h>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

TEST(DisplayTest, ScreenMetricsAndCapabilities) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(DisplayTest, SystemColoursComeFromTheUsersSettingsElseTheDefaults) {
  testing::TestMachine machine(machine::MachineTraits{});
  HKEY colors = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Control Panel\\Colors", &colors), ERROR_SUCCESS);
  auto set = [&](const char* name, const char* text) {
    RegSetValueEx(colors, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::char_traits<char>::length(text) + 1));
  };
  set("Background", "0 78 152");
  set("Window", "garbage");
  set("Menu", "300 0 0");
  RegCloseKey(colors);
  struct Case {
    int index;
    COLORREF expected;
  } cases[] = {
      {COLOR_BACKGROUND, RGB(0, 78, 152)},  // the user's own
      {COLOR_WINDOW, RGB(255, 255, 255)},   // unreadable: the default
      {4, RGB(212, 208, 200)},              // out of range: the default
      {COLOR_BTNFACE, RGB(212, 208, 200)},  // not set
      {COLOR_MENUBAR, RGB(236, 233, 216)},
      {31, 0},
      {-1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetSysColor(c.index), c.expected) << c.index;
}

}  // namespace
}  // namespace win

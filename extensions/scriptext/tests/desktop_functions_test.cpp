/*
 * Checks the desktop functions by calling them as the script does and comparing their results with
 * the state the system holds. The Active Desktop test switches it on and off and looks at both the
 * reported answer and the shell's own registry record. The wallpaper test gives WIN.INI and the
 * user's registry different pictures, so it shows which one is used and which is left alone. The
 * last test runs on a machine without the shell's server.
 */
#include "extensions/scriptext/tests/script_extension_test.h"
#include "platform/shell/tests/shell_registration.h"
#include "platform/win/message.h"
#include "platform/win/profile.h"
#include "platform/win/registry_values.h"
#include "platform/win/system_parameters.h"
#include "platform/win/window.h"

namespace scriptext_testing {
namespace {

using DesktopFunctionsTest = ScriptExtensionTestOn<shell_testing::ShellMachine>;

constexpr char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

// The object must be registered first; otherwise "No" would be the answer for a missing object, as
// the last test shows, and the first check would prove nothing.
TEST_F(DesktopFunctionsTest, ActiveDesktopIsSwitchedThroughTheShellObject) {
  ASSERT_TRUE(machine_.registered());
  Call("IsActiveDesktop", "");
  EXPECT_EQ(Result("ActiveDesktop", ""), "No");

  Call("ActivateDesktop", "1");
  Call("IsActiveDesktop", "");
  EXPECT_EQ(Result("ActiveDesktop", ""), "Yes");
  // Kept where the shell keeps it: the Web-page bit of the user's ShellState record.
  auto state = win::ReadRegistryValue(win::HKEY_CURRENT_USER, kExplorerKey, "ShellState");
  ASSERT_TRUE(state);
  // The flag is in the fifth byte, so a shorter record has to stop the test before it is read.
  ASSERT_GT(state->bytes.size(), 4u);
  EXPECT_EQ(state->bytes[4] & 0x40, 0x40);

  Call("ActivateDesktop", "10");  // not one character: nothing
  Call("IsActiveDesktop", "");
  EXPECT_EQ(Result("ActiveDesktop", ""), "Yes");

  Call("ActivateDesktop", "0");
  Call("IsActiveDesktop", "");
  EXPECT_EQ(Result("ActiveDesktop", ""), "No");
}

// WIN.INI names Clouds.bmp and the registry old.bmp. After the call the session must show the
// first while the registry still has the second, so the change is not saved for the user.
TEST_F(DesktopFunctionsTest, WallpaperChangesTheSessionAndTellsTheWindowsOnly) {
  constexpr char kProfileKey[] = "Control Panel\\Desktop";
  ASSERT_TRUE(win::WriteProfileString("Desktop", "Wallpaper", "C:\\WINDOWS\\Clouds.bmp"));
  RegistryKey profile(RegistryKey(win::HKEY_CURRENT_USER), kProfileKey);
  ASSERT_TRUE(profile.Create());
  ASSERT_TRUE(profile.SetValue(RegistryValue("C:\\old.bmp", "Wallpaper", win::REG_SZ)));
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = win::DefWindowProc;
  window_class.lpszClassName = "VrnlWallpaperWatch";
  win::RegisterClass(&window_class);
  // A top-level window without a parent, as broadcasts do not reach child windows. It stays hidden
  // and exists just to receive the message.
  win::HWND window = win::CreateWindowEx(0, "VrnlWallpaperWatch", "watch", 0, 0, 0, 0, 0, nullptr,
                                         nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  Call("ChangeWallpaper", "");
  char session[win::MAX_PATH] = {};
  ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETDESKWALLPAPER, sizeof session, session, 0));
  EXPECT_STREQ(session, "C:\\WINDOWS\\Clouds.bmp");
  EXPECT_EQ(win::ReadRegistryString(win::HKEY_CURRENT_USER, kProfileKey, "Wallpaper"),
            "C:\\old.bmp");
  win::MSG msg{};
  // PeekMessage hands back posted messages only; a sent one would go straight to the window
  // procedure, and this check would fail.
  ASSERT_TRUE(
      win::PeekMessage(&msg, window, win::WM_SETTINGCHANGE, win::WM_SETTINGCHANGE, win::PM_REMOVE));
  EXPECT_EQ(msg.wParam, win::SPI_SETDESKWALLPAPER);
  win::DestroyWindow(window);

  // Nothing named: the session keeps its wallpaper.
  ASSERT_TRUE(win::WriteProfileString("Desktop", "Wallpaper", ""));
  Call("ChangeWallpaper", "");
  ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETDESKWALLPAPER, sizeof session, session, 0));
  EXPECT_STREQ(session, "C:\\WINDOWS\\Clouds.bmp");
}

// Without the shell's server the object cannot be made: Active Desktop counts as off.
using DesktopWithoutShellTest = ScriptExtensionTest;

TEST_F(DesktopWithoutShellTest, ActiveDesktopIsOffWhenTheObjectIsMissing) {
  Call("IsActiveDesktop", "");
  EXPECT_EQ(Result("ActiveDesktop", ""), "No");
}

}  // namespace
}  // namespace scriptext_testing

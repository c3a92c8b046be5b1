#include "platform/win/system_parameters.h"

#include <gtest/gtest.h>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/tests/test_machine.h"

namespace {

TEST(SystemParametersTest, WallpaperReachesTheProfileOnlyWhenAsked) {
  win::testing::TestMachine machine{machine::MachineTraits{}};
  auto profile = [] {
    return win::ReadRegistryString(win::HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper");
  };
  char wallpaper[32] = {};
  const auto before = profile();
  ASSERT_TRUE(
      win::SystemParametersInfo(win::SPI_SETDESKWALLPAPER, 0, const_cast<char*>("C:\\a.bmp"), 0));
  EXPECT_EQ(profile(), before);
  ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETDESKWALLPAPER, sizeof wallpaper, wallpaper, 0));
  EXPECT_STREQ(wallpaper, "C:\\a.bmp");

  ASSERT_TRUE(win::SystemParametersInfo(win::SPI_SETDESKWALLPAPER, 0,
                                        const_cast<char*>("C:\\b.bmp"), win::SPIF_UPDATEINIFILE));
  EXPECT_EQ(profile(), "C:\\b.bmp");
  EXPECT_FALSE(win::SystemParametersInfo(win::SPI_GETDESKWALLPAPER, 8, wallpaper, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(win::SystemParametersInfo(0x9999, 0, nullptr, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

}  // namespace

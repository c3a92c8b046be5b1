#include "platform/win/system_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

TEST(SystemInfoTest, VersionOfEachWindows) {
  struct Case {
    machine::OsVersion os;
    DWORD platform, major, minor, build;
    const char* service_pack;
    DWORD version_word;
    bool extended;
  } cases[] = {
      {machine::OsVersion::kWin95, 1, 4, 0, 0x040003B6, "", 0xC0000004, false},
      {machine::OsVersion::kWin98, 1, 4, 10, 0x040A08AE, " A ", 0xC0000A04, false},
      {machine::OsVersion::kWinMe, 1, 4, 90, 0x045A0BB8, "", 0xC0005A04, false},
      {machine::OsVersion::kNt4, 2, 4, 0, 1381, "Service Pack 6", 0x05650004, true},
      {machine::OsVersion::kWin2000, 2, 5, 0, 2195, "Service Pack 4", 0x08930005, true},
      {machine::OsVersion::kWinXp, 2, 5, 1, 2600, "Service Pack 2", 0x0A280105, true},
  };
  for (const auto& c : cases) {
    machine::MachineTraits traits;
    traits.os = c.os;
    testing::TestMachine machine(traits);
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwPlatformId, c.platform);
    EXPECT_EQ(info.dwMajorVersion, c.major);
    EXPECT_EQ(info.dwMinorVersion, c.minor);
    EXPECT_EQ(info.dwBuildNumber, c.build);
    EXPECT_STREQ(info.szCSDVersion, c.service_pack);
    EXPECT_EQ(GetVersion(), c.version_word);

    OSVERSIONINFOEX extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    EXPECT_EQ(GetVersionEx(&extended), c.extended ? TRUE : FALSE);
    if (c.extended) {
      EXPECT_EQ(extended.dwBuildNumber, c.build);
      EXPECT_EQ(extended.wServicePackMajor, std::stoi(c.service_pack + 13));
      EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionEx(&info));

    char user[32];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserName(user, &size));
    EXPECT_STREQ(user, traits.user.c_str());
  }
}

TEST(SystemInfoTest, NamesFoldersAndTheirBuffers) {
  machine::MachineTraits traits;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  testing::TestMachine machine(traits);

  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_TRUE(GetComputerName(buffer, &size));
  EXPECT_STREQ(buffer, "SALESPC");
  EXPECT_EQ(size, 7u);
  size = 3;
  EXPECT_FALSE(GetComputerName(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 8u);

  size = sizeof buffer;
  ASSERT_TRUE(GetUserName(buffer, &size));
  EXPECT_STREQ(buffer, "Ann");
  EXPECT_EQ(size, 4u);
  size = 2;
  EXPECT_FALSE(GetUserName(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4u);

  EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectory(buffer, 5), 20u);
  GetSystemDirectory(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\system32");
}

}  // namespace
}  // namespace win

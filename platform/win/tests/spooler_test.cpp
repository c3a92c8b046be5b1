#include "platform/win/spooler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace {

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  return traits;
}

void SetText(const std::string& key_path, const char* name, const std::string& text) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0,
                                win::KEY_SET_VALUE, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegSetValueEx(key, name, 0, win::REG_SZ,
                               reinterpret_cast<const win::BYTE*>(text.c_str()),
                               static_cast<win::DWORD>(text.size() + 1)),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
}

std::vector<win::BYTE> Enumerate(const char* environment, win::DWORD* count) {
  win::DWORD needed = 0;
  EXPECT_FALSE(win::EnumPrinterDrivers(nullptr, environment, 3, nullptr, 0, &needed, count));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  std::vector<win::BYTE> buffer(needed);
  EXPECT_FALSE(
      win::EnumPrinterDrivers(nullptr, environment, 3, buffer.data(), needed - 1, &needed, count));
  EXPECT_TRUE(
      win::EnumPrinterDrivers(nullptr, environment, 3, buffer.data(), needed, &needed, count));
  return buffer;
}

TEST(SpoolerTest, DriversOfTheNtFamilyLieInTheirVersionFolder) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWin2000));
  const std::string key =
      "System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
      "Version-2\\Old Printer";
  SetText(key, "Driver", "old.dll");
  SetText(key, "Datatype", "RAW");
  win::DWORD count = 0;
  auto buffer = Enumerate(nullptr, &count);
  ASSERT_EQ(count, 1u);
  const auto* info = reinterpret_cast<const win::DRIVER_INFO_3*>(buffer.data());
  EXPECT_EQ(info->cVersion, 2u);
  EXPECT_STREQ(info->pName, "Old Printer");
  EXPECT_STREQ(info->pEnvironment, "Windows NT x86");
  EXPECT_STREQ(info->pDriverPath, "C:\\WINNT\\system32\\spool\\drivers\\W32X86\\2\\old.dll");
  EXPECT_STREQ(info->pDataFile, "");
  EXPECT_STREQ(info->pDependentFiles, "");
  EXPECT_STREQ(info->pDefaultDataType, "RAW");

  for (auto [server, environment, level, error] :
       {std::tuple{"\\\\OTHER", "Windows NT x86", 3u, win::ERROR_INVALID_NAME},
        std::tuple{"", "Windows IA64", 3u, win::ERROR_INVALID_ENVIRONMENT},
        std::tuple{"", "Windows NT x86", 2u, win::ERROR_INVALID_LEVEL}}) {
    win::DWORD needed = 7, returned = 7;
    EXPECT_FALSE(win::EnumPrinterDrivers(server, environment, level, buffer.data(),
                                         static_cast<win::DWORD>(buffer.size()), &needed,
                                         &returned));
    EXPECT_EQ(win::GetLastError(), error) << environment;
    EXPECT_EQ(returned, 0u);
  }
}

TEST(SpoolerTest, DriversOf9xLieInTheSystemFolder) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWin98));
  const std::string key =
      "System\\CurrentControlSet\\Control\\Print\\Environments\\Windows 4.0\\Drivers\\Jet";
  SetText(key, "Driver", "jet.drv");
  win::DWORD count = 0;
  auto buffer = Enumerate(nullptr, &count);
  ASSERT_EQ(count, 1u);
  const auto* info = reinterpret_cast<const win::DRIVER_INFO_3*>(buffer.data());
  EXPECT_EQ(info->cVersion, 0u);
  EXPECT_STREQ(info->pEnvironment, "Windows 4.0");
  EXPECT_STREQ(info->pDriverPath, "C:\\WINDOWS\\SYSTEM\\jet.drv");
}

TEST(SpoolerTest, AddedDriversMoveTheirFilesIntoTheVersionFolder) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  char folder[win::MAX_PATH] = {};
  win::DWORD needed = 0;
  EXPECT_FALSE(win::GetPrinterDriverDirectory(nullptr, nullptr, 1, nullptr, 0, &needed));
  ASSERT_TRUE(win::GetPrinterDriverDirectory(
      nullptr, nullptr, 1, reinterpret_cast<win::BYTE*>(folder), sizeof folder, &needed));
  EXPECT_STREQ(folder, "C:\\WINDOWS\\system32\\spool\\drivers\\W32X86");
  auto host = machine.c() / "WINDOWS" / "system32" / "spool" / "drivers" / "W32X86";
  for (const char* name : {"laser.dll", "laser.gpd", "laserui.dll", "fonts.dat"})
    machine.WriteFile(host / name, name);

  char name[] = "Laser 5", environment[] = "Windows NT x86", driver_file[] = "laser.dll",
       data_file[] = "laser.gpd", config_file[] = "laserui.dll", help_file[] = "",
       dependent[] = "fonts.dat\0laser.dll\0", data_type[] = "RAW";
  win::DRIVER_INFO_3 info{3,           name,      environment, driver_file, data_file,
                          config_file, help_file, dependent,   nullptr,     data_type};
  ASSERT_TRUE(win::AddPrinterDriver(nullptr, 3, reinterpret_cast<win::BYTE*>(&info)));
  EXPECT_FALSE(std::filesystem::exists(host / "laser.dll"));
  EXPECT_TRUE(std::filesystem::exists(host / "3" / "fonts.dat"));

  win::DWORD count = 0;
  auto buffer = Enumerate(nullptr, &count);
  const win::DRIVER_INFO_3* added = nullptr;
  for (win::DWORD i = 0; i < count; ++i) {
    const auto* each = reinterpret_cast<const win::DRIVER_INFO_3*>(buffer.data()) + i;
    if (std::string(each->pName) == "Laser 5")
      added = each;
  }
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->cVersion, 3u);
  EXPECT_STREQ(added->pConfigFile, "C:\\WINDOWS\\system32\\spool\\drivers\\W32X86\\3\\laserui.dll");
  EXPECT_EQ(std::string(added->pDependentFiles),
            "C:\\WINDOWS\\system32\\spool\\drivers\\W32X86\\3\\fonts.dat");

  char missing[] = "absent.dll";
  info.pDriverPath = missing;
  EXPECT_FALSE(win::AddPrinterDriver(nullptr, 3, reinterpret_cast<win::BYTE*>(&info)));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(win::AddPrinterDriver(nullptr, 2, reinterpret_cast<win::BYTE*>(&info)));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_LEVEL);
}

}  // namespace

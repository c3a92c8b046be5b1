#include "shared/paths/install_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/file_path.h"

namespace {

// App Paths of this test program names the install folder; the folder then follows the process.
TEST(InstallPathTest, FoundThroughAppPathsThenSetOnlyToExistingFolders) {
  win::testing::TestMachine machine(machine::MachineTraits{});
  std::filesystem::create_directories(machine.c() / "Suite");
  std::filesystem::create_directories(machine.c() / "Other");
  const std::string program = FilePath::GetModuleFileName(nullptr).GetLastComponent();
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(
                win::HKEY_LOCAL_MACHINE,
                ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + program).c_str(), 0,
                nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  const std::string folder = "C:\\Suite";
  win::RegSetValueEx(key, "Path", 0, win::REG_SZ,
                     reinterpret_cast<const win::BYTE*>(folder.c_str()),
                     static_cast<win::DWORD>(folder.size() + 1));
  win::RegCloseKey(key);

  InstallPath& install = InstallPath::GetInstance();
  EXPECT_EQ(install.GetPath(), "C:\\Suite");
  EXPECT_FALSE(install.SetPath("..\\Other"));
  EXPECT_FALSE(install.SetPath(".\\Other"));
  EXPECT_FALSE(install.SetPath("C:\\Missing"));
  EXPECT_EQ(install.GetPath(), "C:\\Suite");
  EXPECT_TRUE(install.SetPath("C:\\Other"));
  EXPECT_EQ(install.GetPath(), "C:\\Other");
}

}  // namespace

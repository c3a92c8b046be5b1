#include "platform/win/shell_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/library.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

std::string Folder(int csidl, BOOL create = FALSE) {
  char path[MAX_PATH] = "untouched";
  if (!SHGetSpecialFolderPath(nullptr, path, csidl, create))
    return "<none:" + std::string(path) + ">";
  return path;
}

TEST(ShellFoldersTest, UserCommonAndSystemFolders) {
  machine::MachineTraits traits;
  traits.user = "Ann";
  testing::TestMachine machine(traits);
  const std::string profile = "C:\\Documents and Settings\\Ann";
  EXPECT_EQ(Folder(CSIDL_PERSONAL), profile + "\\My Documents");
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), profile + "\\Desktop");
  EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA), profile + "\\Local Settings\\Application Data");
  EXPECT_EQ(Folder(CSIDL_COMMON_DESKTOPDIRECTORY),
            "C:\\Documents and Settings\\All Users\\Desktop");
  EXPECT_EQ(Folder(CSIDL_WINDOWS), "C:\\WINDOWS");
  EXPECT_EQ(Folder(CSIDL_SYSTEM), "C:\\WINDOWS\\system32");
  EXPECT_EQ(Folder(CSIDL_PROGRAM_FILES), "C:\\Program Files");
  // Virtual folders, and folders the machine does not keep, have no path.
  EXPECT_EQ(Folder(0x03), "<none:>");
  EXPECT_EQ(Folder(0x1f), "<none:>");
  EXPECT_EQ(Folder(-1), "<none:>");

  EXPECT_EQ(Folder(CSIDL_FONTS), "<none:>");
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, nullptr, CSIDL_PERSONAL, FALSE));

  using Call = BOOL (*)(HWND, char*, int, BOOL);
  HMODULE shell = LoadLibrary("Shell32.dll");
  ASSERT_NE(shell, nullptr);
  auto call = reinterpret_cast<Call>(GetProcAddress(shell, "SHGetSpecialFolderPathA"));
  ASSERT_NE(call, nullptr);
  char path[MAX_PATH] = {};
  ASSERT_TRUE(call(nullptr, path, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(std::string(path), profile + "\\Application Data");
  FreeLibrary(shell);
}

TEST(ShellFoldersTest, CreateMakesAMissingFolder) {
  testing::TestMachine machine(machine::MachineTraits{});
  std::filesystem::remove_all(machine.c() / "Documents and Settings" / "User" / "Favorites");
  EXPECT_EQ(Folder(0x06), "C:\\Documents and Settings\\User\\Favorites");
  EXPECT_FALSE(
      std::filesystem::exists(machine.c() / "Documents and Settings" / "User" / "Favorites"));
  EXPECT_EQ(Folder(0x06, TRUE), "C:\\Documents and Settings\\User\\Favorites");
  EXPECT_TRUE(
      std::filesystem::is_directory(machine.c() / "Documents and Settings" / "User" / "Favorites"));
}

}  // namespace
}  // namespace win

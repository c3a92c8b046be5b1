#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/tests/wine_prefix_layout.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

constexpr char kShellFolders[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  traits.computer = "SHELLPC";
  traits.user = "Ann";
  return traits;
}

void SetFolder(const std::string& key_path, const char* name, const std::string& folder) {
  RegistryKey key(key_path);
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(RegistryValue(folder, name, win::REG_SZ)));
}

std::string Folder(int csidl) {
  return FilePath::GetSpecialFolder(csidl, win::HKEY_CURRENT_USER).GetString();
}

TEST(SpecialFolderTest, FoldersOfTheCurrentUserOnNT) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  const std::string profile = "C:\\Documents and Settings\\Ann";
  EXPECT_EQ(Folder(5), profile + "\\My Documents");
  EXPECT_EQ(Folder(16), profile + "\\Desktop");
  EXPECT_EQ(Folder(0), profile + "\\Desktop");
  EXPECT_EQ(Folder(11), profile + "\\Start Menu");
  EXPECT_EQ(Folder(25), "C:\\Documents and Settings\\All Users\\Desktop");
  EXPECT_EQ(FilePath::GetDesktopFolder(true).GetString(),
            "C:\\Documents and Settings\\All Users\\Desktop");
  EXPECT_EQ(FilePath::GetStartupFolder(false).GetString(),
            profile + "\\Start Menu\\Programs\\Startup");
  // A common folder the machine does not keep is the user's own.
  EXPECT_EQ(Folder(31), profile + "\\Favorites");
  EXPECT_TRUE(FilePath::IsCommonFolder(31));
  EXPECT_FALSE(FilePath::IsCommonFolder(6));
  // Folders without a registry row, and identifiers outside the table, have none.
  for (int csidl : {1, 3, 17, 39, -1, 40, 1000})
    EXPECT_EQ(Folder(csidl), "") << csidl;
  // The shell knows folders the table has no registry row for.
  EXPECT_EQ(Folder(35), "C:\\Documents and Settings\\All Users\\Application Data");
  for (int csidl = 0; csidl < 40; ++csidl)
    FilePath::GetSpecialFolder(csidl, win::HKEY_CURRENT_USER);
}

// A prefix as wineboot makes it keeps the user's folders through %USERPROFILE% and the common
// ones through %PUBLIC% and %ProgramData%. A folder kept through a variable the machine does not
// have is none, never a folder below the current one.
TEST(SpecialFolderTest, FoldersOfAWinePrefixAndUnknownVariables) {
  win::testing::WinePrefixLayout prefix("wineuser");
  EXPECT_EQ(Folder(5), "C:\\users\\wineuser\\Documents");
  EXPECT_EQ(Folder(25), "C:\\users\\Public\\Desktop");
  EXPECT_EQ(Folder(35), "C:\\ProgramData");

  const std::string user_folders =
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  RegistryKey folders(user_folders);
  ASSERT_TRUE(folders.Create());
  ASSERT_TRUE(
      folders.SetValue(RegistryValue("%NOSUCHFOLDER%\\Documents", "Personal", win::REG_EXPAND_SZ)));
  RegistryKey shell_folders(
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  ASSERT_TRUE(shell_folders.Open(win::KEY_ALL_ACCESS));
  ASSERT_TRUE(shell_folders.DeleteValue("Personal"));
  EXPECT_EQ(Folder(5), "");
}

// Another user's loaded hive: folders kept as "%USERPROFILE%\..." are that user's.
TEST(SpecialFolderTest, FoldersOfAnotherUsersHive) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  RegistryKey explorer("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
  ASSERT_TRUE(explorer.Open(RegistryKey::kFullAccess));
  ASSERT_TRUE(explorer.SaveHive("C:\\bob.dat"));
  RegistryKey bob("HKU\\Bob");
  ASSERT_TRUE(bob.LoadHive("C:\\bob.dat"));
  {
    RegistryKey software("HKU\\Bob");
    ASSERT_TRUE(software.Open(RegistryKey::kFullAccess));
    // Bob's hive, saved from Ann's Explorer key, is moved under the usual path.
    RegistryKey place("HKU\\Bob\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
    ASSERT_TRUE(place.Create());
    for (const char* name : {"Shell Folders", "User Shell Folders"}) {
      RegistryKey folders(software, name);
      ASSERT_TRUE(folders.Open(RegistryKey::kFullAccess));
      ASSERT_TRUE(folders.MoveTo(place)) << name;
    }
    SetFolder("HKU\\Bob\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
              "Desktop", "C:\\Documents and Settings\\Bob\\Desktop");
    RegistryKey shell_folders(
        "HKU\\Bob\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    ASSERT_TRUE(shell_folders.Open(RegistryKey::kFullAccess));
    ASSERT_TRUE(shell_folders.DeleteValue("Personal"));

    RegistryKey root("HKU\\Bob");
    ASSERT_TRUE(root.Open(RegistryKey::kFullAccess));
    EXPECT_EQ(FilePath::GetProfileFolderFromHive(root.GetKey()).GetString(),
              "C:\\Documents and Settings\\Bob");
    EXPECT_EQ(FilePath::GetSpecialFolder(5, root.GetKey()).GetString(),
              "C:\\Documents and Settings\\Bob\\My Documents");
    EXPECT_EQ(FilePath::GetSpecialFolder(5, root.GetKey(), "D:\\Profiles\\Bob").GetString(),
              "D:\\Profiles\\Bob\\My Documents");
    EXPECT_EQ(FilePath::GetSpecialFolder(16, root.GetKey()).GetString(),
              "C:\\Documents and Settings\\Bob\\Desktop");
    // The logged-on user's own keeps the process's profile.
    EXPECT_EQ(Folder(5), "C:\\Documents and Settings\\Ann\\My Documents");
  }
  EXPECT_TRUE(bob.UnloadHive());
}

TEST(SpecialFolderTest, CommonFoldersOn9xFallBackToTheShallowerUserFolder) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWin98));
  const std::string user_start = "C:\\WINDOWS\\Profiles\\Ann\\Start Menu";
  EXPECT_EQ(Folder(11), user_start);
  EXPECT_EQ(Folder(22), "C:\\WINDOWS\\Profiles\\All Users\\Start Menu");
  SetFolder(kShellFolders, "Common Start Menu",
            "C:\\WINDOWS\\Profiles\\All Users\\Deeper\\Start Menu");
  EXPECT_EQ(Folder(22), user_start);
  SetFolder(kShellFolders, "Common Start Menu", "C:\\WINDOWS\\Start Menu");
  EXPECT_EQ(Folder(22), "C:\\WINDOWS\\Start Menu");
  // The common desktop is never replaced.
  SetFolder(kShellFolders, "Common Desktop", "C:\\WINDOWS\\Profiles\\All Users\\X\\Y\\Desktop");
  EXPECT_EQ(Folder(25), "C:\\WINDOWS\\Profiles\\All Users\\X\\Y\\Desktop");
}

}  // namespace

// A machine root laid out as wineboot lays out a prefix: its drives, the links Wine makes for the
// user's folders, and the logged-on user with the environment Wine keeps for them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/shell_folders.h"
#include "platform/win/tests/wine_prefix_layout.h"
#include "platform/win/volumes.h"
#include "platform/win/walk_links.h"

namespace win {
namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  if (!GetEnvironmentVariable(name, value, MAX_PATH))
    return "<unset>";
  return value;
}

std::string Folder(int csidl) {
  char path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPath(nullptr, path, csidl, FALSE))
    return "<none:" + std::to_string(GetLastError()) + ">";
  return path;
}

class WinePrefixTest : public ::testing::Test {
 protected:
  testing::WinePrefixLayout prefix_{"wineuser"};
};

TEST_F(WinePrefixTest, OnlyTheMachinesOwnDrivesAreFixed) {
  EXPECT_EQ(GetDriveType("C:\\"), DRIVE_FIXED);
  // z: leads to the host's "/": a walk of the local drives must not take in the host.
  EXPECT_EQ(GetDriveType("Z:\\"), DRIVE_REMOTE);
}

TEST_F(WinePrefixTest, WalksDoNotFollowLinksOffTheDriveOrBackIntoTheWalk) {
  const fs::path c = prefix_.root() / "drive_c";
  fs::create_directories(prefix_.home() / "Projects");
  fs::create_directory_symlink(prefix_.home(), prefix_.home() / "Projects" / "home again");
  fs::create_directory_symlink(c / "ProgramData", c / "users" / "shared data");
  fs::create_directory_symlink(c / "users", c / "users" / "Public" / "all users");
  fs::create_directory_symlink(c / "nowhere", c / "users" / "dangling");
  const struct {
    const char* folder;
    const char* walk_root;
    bool walked;
  } cases[] = {
      // Wine's links to the home folder leave the drive.
      {"C:\\users\\wineuser\\Documents", "C:\\", false},
      {"C:\\users\\wineuser\\Desktop", "C:\\users", false},
      {"C:\\users\\wineuser\\AppData", "C:\\", true},
      // A link to a folder of the drive outside the walk is followed; into the walk it is not.
      {"C:\\users\\shared data", "C:\\users", true},
      {"C:\\users\\shared data", "C:\\", false},
      // A link to a folder that holds it would never end.
      {"C:\\users\\Public\\all users", "C:\\users\\Public", false},
      {"C:\\users\\dangling", "C:\\users", false},
      // A walk that begins at the user's linked Documents goes into its own folders, but not
      // through a link inside it back to where it began.
      {"C:\\users\\wineuser\\Documents\\Projects", "C:\\users\\wineuser\\Documents", true},
      {"C:\\users\\wineuser\\Documents\\Projects\\home again", "C:\\users\\wineuser\\Documents",
       false},
      {"C:\\users\\no such folder", "C:\\", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWalkedInto(c.folder, c.walk_root), c.walked) << c.folder << " in " << c.walk_root;
}

TEST_F(WinePrefixTest, TheLoggedOnUserAndTheirEnvironmentAreWinesUser) {
  // The host's user name is not the machine's.
  ::setenv("USER", "hostuser", 1);
  EXPECT_EQ(LoggedOnUserName(), "wineuser");
  const struct {
    const char* name;
    const char* value;
  } variables[] = {
      {"USERNAME", "wineuser"},
      {"USERPROFILE", "C:\\users\\wineuser"},
      {"PUBLIC", "C:\\users\\Public"},
      {"ProgramData", "C:\\ProgramData"},
      {"ALLUSERSPROFILE", "C:\\ProgramData"},
      {"APPDATA", "C:\\users\\wineuser\\AppData\\Roaming"},
      {"LOCALAPPDATA", "C:\\users\\wineuser\\AppData\\Local"},
      {"TEMP", "C:\\users\\wineuser\\Temp"},
  };
  for (const auto& v : variables)
    EXPECT_EQ(Variable(v.name), v.value) << v.name;
  EXPECT_EQ(Folder(CSIDL_PERSONAL), "C:\\users\\wineuser\\Documents");
  EXPECT_EQ(Folder(CSIDL_APPDATA), "C:\\users\\wineuser\\AppData\\Roaming");
  EXPECT_EQ(Folder(CSIDL_COMMON_DESKTOPDIRECTORY), "C:\\users\\Public\\Desktop");
  EXPECT_EQ(Folder(CSIDL_COMMON_DOCUMENTS), "C:\\users\\Public\\Documents");
  EXPECT_EQ(Folder(CSIDL_COMMON_APPDATA), "C:\\ProgramData");
}

TEST_F(WinePrefixTest, AFolderThroughAnUnknownVariableIsNoFolder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
                         "Folders",
                         0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const std::string text = "%NOSUCHFOLDER%\\Desktop";
  ASSERT_EQ(
      RegSetValueEx(key, "Desktop", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>(text.size() + 1)),
      ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY),
            "<none:" + std::to_string(ERROR_ENVVAR_NOT_FOUND) + ">");
}

}  // namespace
}  // namespace win

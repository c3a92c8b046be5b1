// The Windows 9x build on a Windows 98 sample machine whose logged-on user is "User": profiles
// made from the default user's hive and the reconciliation entries, shared profiles, and shell
// folders added through reconciliation entries of a profile's own.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/error.h"
#include "servers/accountprofile/tests/profile_test_support.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

// Drives the Windows 9x profile server through its COM interface and checks what it leaves on disk
// and in the registry. The fixture seeds the two sources a new profile is built from: the hive
// under HKEY_USERS\.Default and the reconciliation entries in the logged-on user's hive. A test
// takes an object for a user name, calls Create, Copy, Take or CreateShellFolder, then loads the
// profile where it needs to read the new hive. Hives and ProfileList entries are keyed by user
// name here, not by SID.
constexpr char kWindows[] = "C:\\WINDOWS";
constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

machine::MachineTraits Win98() {
  machine::MachineTraits traits;
  traits.os = machine::OsVersion::kWin98;
  return traits;
}

// Create must accept a key that is already there, since SetUp calls this several times for one
// path. A failed ASSERT ends only this helper: the test is marked failed, but the caller carries
// on, so the message names the key.
void SetText(const std::string& key_path, const std::string& name, const std::string& text) {
  RegistryKey key(key_path);
  ASSERT_TRUE(key.Create(0, RegistryKey::kFullAccess)) << key_path;
  ASSERT_TRUE(key.SetValue(RegistryValue(text, name, win::REG_SZ)));
}

class Profile9xTest : public server_testing::ServerMachineTest {
 protected:
  // The NT fixture asks for the same class identifier, so the library named here decides which
  // build answers CoCreateInstance.
  Profile9xTest() : ServerMachineTest("vrnl_prof9x_", "KYVAccountProfile9x.so", Win98()) {}

  void SetUp() override {
    ServerMachineTest::SetUp();
    const fs::path windows = dir_ / "drive_c" / "WINDOWS";
    fs::create_directories(windows / "Desktop");
    fs::create_directories(windows / "Start Menu" / "Programs");
    std::ofstream(windows / "Desktop" / "readme.txt") << "readme";
    std::ofstream(windows / "Start Menu" / "Programs" / "tool.lnk") << "tool";
    // Counterpart of tool.lnk: the Programs entry below accepts only *.lnk and *.pif, so this file
    // has to stay behind when a profile is made.
    std::ofstream(windows / "Start Menu" / "Programs" / "notes.txt") << "not a shortcut";

    // The default user's hive has its shell-folder keys and an empty reconciliation list.
    const std::string defaults = std::string("HKEY_USERS\\.Default\\") + kCurrentVersion;
    SetText(defaults + "\\Explorer\\Shell Folders", "Fonts", "C:\\WINDOWS\\FONTS");
    SetText(defaults + "\\Explorer\\User Shell Folders", "Fonts", "C:\\WINDOWS\\FONTS");
    ASSERT_TRUE(RegistryKey(defaults + "\\ProfileReconciliation").Create());

    // The system's reconciliation entries, as the logged-on user's hive holds them.
    const std::string user = std::string("HKEY_CURRENT_USER\\") + kCurrentVersion;
    // DefaultDir is the source and LocalFile the place inside the profile:
    // C:\WINDOWS\Desktop\readme.txt ends up as Profiles\Newbie\Desktop\readme.txt, with *.*
    // letting it through.
    const std::string desktop = user + "\\ProfileReconciliation\\Desktop";
    SetText(desktop, "LocalFile", "Desktop");
    SetText(desktop, "CentralFile", "Desktop");
    SetText(desktop, "RegValue", "");
    SetText(desktop, "DefaultDir", "*windir\\Desktop");
    SetText(desktop, "Name", "*.*");
    const std::string programs = user + "\\SecondaryProfileReconciliation\\Programs";
    SetText(programs, "LocalFile", "Start Menu\\Programs");
    SetText(programs, "RegValue", "Programs");
    // The mark is in capitals here and in small letters in the Desktop entry. Create has to
    // resolve both, or one of the two folders would come out without its files.
    SetText(programs, "DefaultDir", "*WINDIR\\Start Menu\\Programs");
    // This list is separated by commas, while entries written by CreateShellFolder use semicolons,
    // so the two forms must not be mixed up when comparing.
    SetText(programs, "Name", "*.lnk,*.pif");
    SetText(programs, "ParentKey", "Start Menu");
  }

  // Profiles lie inside the Windows folder on this system, which is why a profile's own folders
  // can also be written with the *windir mark.
  fs::path Profiles() const { return dir_ / "drive_c" / "WINDOWS" / "Profiles"; }
};

// No account is added for Newbie: the user name alone is enough to make, load and find the
// profile.
TEST_F(Profile9xTest, CreateBuildsTheReconciliationFoldersFromTheDefaults) {
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->Create(), win::S_OK) << Error(newbie.Get());
  const std::string folder = std::string(kWindows) + "\\Profiles\\Newbie";
  EXPECT_EQ(Text(newbie.Get(), &IAccountProfile::GetProfileFolderPath), folder);
  // ValueOf puts the type number before the text, so the expected answer is
  // "1:C:\WINDOWS\Profiles\Newbie". The path is stored as plain REG_SZ, where the NT build writes
  // REG_EXPAND_SZ.
  EXPECT_EQ(ValueOf(std::string("HKEY_LOCAL_MACHINE\\") + kCurrentVersion + "\\ProfileList\\Newbie",
                    "ProfileImagePath"),
            std::to_string(win::REG_SZ) + ":" + folder);
  EXPECT_TRUE(fs::exists(Profiles() / "Newbie" / "User.dat"));
  EXPECT_TRUE(fs::exists(Profiles() / "Newbie" / "Desktop" / "readme.txt"));
  EXPECT_TRUE(fs::exists(Profiles() / "Newbie" / "Start Menu" / "Programs" / "tool.lnk"));
  EXPECT_FALSE(fs::exists(Profiles() / "Newbie" / "Start Menu" / "Programs" / "notes.txt"));
  EXPECT_TRUE(Flag(newbie.Get(), &IAccountProfile::IsExistingProfile));
  EXPECT_FALSE(Flag(newbie.Get(), &IAccountProfile::IsSharedProfile));

  // The hive is visible under HKEY_USERS\Newbie only while loaded; without this step the ValueOf
  // calls below would get "" for a missing key.
  ASSERT_EQ(newbie->Load(), win::S_OK);
  EXPECT_EQ(Text(newbie.Get(), &IAccountProfile::GetLoadedProfileKeyPath), "HKEY_USERS\\Newbie");
  const std::string explorer = std::string("HKEY_USERS\\Newbie\\") + kCurrentVersion + "\\Explorer";
  const std::string sz = std::to_string(win::REG_SZ) + ":";
  // Both keys must hold the full path, built from the profile folder and the entry's LocalFile, so
  // Programs becomes C:\WINDOWS\Profiles\Newbie\Start Menu\Programs.
  for (const char* key : {"\\Shell Folders", "\\User Shell Folders"}) {
    EXPECT_EQ(ValueOf(explorer + key, "Desktop"), sz + folder + "\\Desktop") << key;
    EXPECT_EQ(ValueOf(explorer + key, "Programs"), sz + folder + "\\Start Menu\\Programs") << key;
  }
  ASSERT_EQ(newbie->Unload(), win::S_OK);
  EXPECT_FALSE(Flag(newbie.Get(), &IAccountProfile::IsLoaded));

  // The logged-on user, and a profile that exists, are left as they are.
  ComPtr<IAccountProfile3> caller = MakeProfile();
  EXPECT_EQ(caller->Create(), win::S_OK);
  EXPECT_EQ(newbie->Create(), win::S_OK);
  // A numbered sibling would show that the second Create had made another folder instead of
  // keeping the first.
  EXPECT_FALSE(fs::exists(Profiles() / "Newbie.000"));
}

TEST_F(Profile9xTest, WithProfilesSwitchedOffNothingIsMade) {
  RegistryKey logon(std::string("HKEY_LOCAL_MACHINE\\Network\\Logon"));
  ASSERT_TRUE(logon.Open(RegistryKey::kFullAccess));
  // Zero switches user profiles off for the machine. It is set before the object is made, so the
  // test does not depend on when the server reads it.
  ASSERT_TRUE(logon.SetValue(RegistryValue(win::DWORD{0}, "UserProfiles")));
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  EXPECT_FALSE(Flag(newbie.Get(), &IAccountProfile::IsMultiUserSystem));
  EXPECT_EQ(newbie->Create(), win::S_FALSE);
  // S_FALSE is a success code to COM, so callers have to compare with S_OK and fetch the reason
  // from get_LastError.
  EXPECT_EQ(Error(newbie.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fs::exists(Profiles() / "Newbie"));
  EXPECT_EQ(newbie->CreateWithNewAccount(0, Bstr("pw").Get(), Bstr("").Get()), win::S_FALSE);
}

TEST_F(Profile9xTest, AUserWithoutAProfileSharesTheWindowsFolder) {
  ComPtr<IAccountProfile3> ghost = ProfileOf("Ghost");
  EXPECT_EQ(Text(ghost.Get(), &IAccountProfile::GetProfileFolderPath), kWindows);
  EXPECT_TRUE(Flag(ghost.Get(), &IAccountProfile::IsSharedProfile));
  EXPECT_EQ(Text(ghost.Get(), &IAccountProfile::GetLoadedProfileKeyPath), "HKEY_USERS\\.Default");
  // Deleting reports success for a user without a profile, but the folder reported for Ghost is
  // C:\WINDOWS itself, so its contents must survive.
  EXPECT_EQ(ghost->Delete(0), win::S_OK);
  EXPECT_TRUE(fs::exists(dir_ / "drive_c" / "WINDOWS" / "Desktop" / "readme.txt"));

  // A copy of the shared profile is made from the defaults, not from the Windows folder.
  ASSERT_EQ(ghost->Copy(Bstr(kWindows).Get()), win::S_OK) << Error(ghost.Get());
  EXPECT_TRUE(fs::exists(Profiles() / "Ghost" / "Desktop" / "readme.txt"));
  // SYSTEM is not named by any reconciliation entry; finding it here would mean the Windows folder
  // had been copied wholesale.
  EXPECT_FALSE(fs::exists(Profiles() / "Ghost" / "SYSTEM"));
}

TEST_F(Profile9xTest, CreateShellFolderWritesItsOwnReconciliationEntry) {
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->Create(), win::S_OK) << Error(newbie.Get());
  const std::string folder = std::string(kWindows) + "\\Profiles\\Newbie";
  ASSERT_EQ(newbie->CreateShellFolder(Bstr("Programs").Get(), Bstr("Start Menu\\Programs").Get()),
            win::S_OK)
      << Error(newbie.Get());
  ASSERT_EQ(newbie->CreateShellFolder(Bstr("My Music").Get(), Bstr("Media\\My Music").Get()),
            win::S_OK)
      << Error(newbie.Get());

  ASSERT_EQ(newbie->Load(), win::S_OK);
  const std::string hive = std::string("HKEY_USERS\\Newbie\\") + kCurrentVersion;
  const std::string sz = std::to_string(win::REG_SZ) + ":";
  // The folder name is lower-cased before it is written: "Programs" is passed in and RegValue
  // holds "programs". A path below Start Menu goes to the secondary list with that folder as
  // ParentKey.
  const std::string programs = hive + "\\SecondaryProfileReconciliation\\programs";
  EXPECT_EQ(ValueOf(programs, "ParentKey"), sz + "Start Menu");
  EXPECT_EQ(ValueOf(programs, "Name"), sz + "*.lnk;*.pif;*.url");
  EXPECT_EQ(ValueOf(programs, "LocalFile"), sz + "Start Menu\\Programs");
  // CentralFile keeps just the last component, while LocalFile keeps the whole path below the
  // profile.
  EXPECT_EQ(ValueOf(programs, "CentralFile"), sz + "Programs");
  EXPECT_EQ(ValueOf(programs, "RegValue"), sz + "programs");
  EXPECT_EQ(ValueOf(programs, "MustBeRelative"), std::to_string(win::REG_DWORD) + ":1");
  // The hive's own Programs folder is the default, named by its place in the Windows folder.
  EXPECT_EQ(ValueOf(programs, "DefaultDir"),
            sz + "*windir\\Profiles\\Newbie\\Start Menu\\Programs");

  // Outside the Start Menu only the last component counts, and no default folder exists.
  const std::string music = hive + "\\ProfileReconciliation\\my music";
  EXPECT_EQ(ValueOf(music, "LocalFile"), sz + "My Music");
  EXPECT_EQ(ValueOf(music, "Name"), sz + "*.*");
  // ValueOf answers "" for a missing value, so this expects no DefaultDir to have been written.
  EXPECT_EQ(ValueOf(music, "DefaultDir"), "");
  EXPECT_EQ(ValueOf(music, "ParentKey"), "");
  EXPECT_EQ(ValueOf(hive + "\\Explorer\\Shell Folders", "my music"), sz + folder + "\\My Music");
  // The folder is made as well as registered, directly in the profile: the "Media" part of the
  // path is dropped.
  EXPECT_TRUE(fs::is_directory(Profiles() / "Newbie" / "My Music"));
  newbie->Unload();
}

TEST_F(Profile9xTest, CreateShellFolderNamesADefaultInsideTheWindowsFolderByItsMark) {
  // The shared profile's hive is the default user's: its Programs default is the Windows one.
  ComPtr<IAccountProfile3> ghost = ProfileOf("Ghost");
  // Name and path are independent: the entry is called "startup", while its default follows the
  // path, C:\WINDOWS\Start Menu\Programs shortened to *windir\Start Menu\Programs. The .Default
  // hive is read without a Load.
  ASSERT_EQ(ghost->CreateShellFolder(Bstr("Startup").Get(), Bstr("Start Menu\\Programs").Get()),
            win::S_OK)
      << Error(ghost.Get());
  const std::string entry = std::string("HKEY_USERS\\.Default\\") + kCurrentVersion +
                            "\\SecondaryProfileReconciliation\\startup";
  EXPECT_EQ(ValueOf(entry, "DefaultDir"),
            std::to_string(win::REG_SZ) + ":*windir\\Start Menu\\Programs");
}

TEST_F(Profile9xTest, TakeMovesAProfileFolderToAnotherUser) {
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->Create(), win::S_OK) << Error(newbie.Get());
  const std::string folder = std::string(kWindows) + "\\Profiles\\Newbie";
  ComPtr<IAccountProfile3> caller = MakeProfile();
  // The logged-on user may not take over a folder. The refusal must also leave Newbie's profile
  // intact, because Heir takes the same folder next.
  EXPECT_EQ(caller->Take(Bstr(folder).Get()), win::S_FALSE);
  EXPECT_EQ(Error(caller.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));

  ComPtr<IAccountProfile3> heir = ProfileOf("Heir");
  ASSERT_EQ(heir->Take(Bstr(folder).Get()), win::S_OK) << Error(heir.Get());
  // The folder keeps its old name; what changes hands is the ProfileList entry, and Newbie falls
  // back to the shared Windows folder.
  EXPECT_EQ(Text(heir.Get(), &IAccountProfile::GetProfileFolderPath), folder);
  EXPECT_FALSE(Flag(newbie.Get(), &IAccountProfile::IsExistingProfile)) << "its entry is gone";
  EXPECT_TRUE(Flag(newbie.Get(), &IAccountProfile::IsSharedProfile));
}

TEST_F(Profile9xTest, CopyMakesANewProfileWithItsShellFoldersMoved) {
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->Create(), win::S_OK) << Error(newbie.Get());
  ComPtr<IAccountProfile3> second = ProfileOf("Second");
  ASSERT_EQ(second->Copy(Bstr(std::string(kWindows) + "\\Profiles\\Newbie").Get()), win::S_OK)
      << Error(second.Get());
  const std::string folder = std::string(kWindows) + "\\Profiles\\Second";
  EXPECT_TRUE(fs::exists(Profiles() / "Second" / "Desktop" / "readme.txt"));
  ASSERT_EQ(second->Load(), win::S_OK);
  // The copied hive named C:\WINDOWS\Profiles\Newbie\Desktop; unless the value is rewritten,
  // Second would go on using Newbie's desktop.
  EXPECT_EQ(
      ValueOf(std::string("HKEY_USERS\\Second\\") + kCurrentVersion + "\\Explorer\\Shell Folders",
              "Desktop"),
      std::to_string(win::REG_SZ) + ":" + folder + "\\Desktop");
  second->Unload();

  // A folder without a hive is no profile: nothing is left of the attempt.
  fs::create_directories(Profiles() / "Empty");
  ComPtr<IAccountProfile3> third = ProfileOf("Third");
  EXPECT_EQ(third->Copy(Bstr(std::string(kWindows) + "\\Profiles\\Empty").Get()), win::S_FALSE);
  EXPECT_FALSE(fs::exists(Profiles() / "Third"));
}

}  // namespace

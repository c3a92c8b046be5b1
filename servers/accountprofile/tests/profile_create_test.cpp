// Making NT profiles on the XP sample machine: from the default user's profile, from a copy of
// another profile, and by taking a folder over; what each leaves behind, and what a failure or a
// cancellation undoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/security_descriptor.h"
#include "servers/accountprofile/profile_security.h"
#include "servers/accountprofile/tests/profile_test_support.h"
#include "servers/security_lib/security_descriptor.h"
#include "servers/security_lib/security_object.h"
#include "servers/security_lib/user_accounts.h"
#include "servers/security_lib/well_known_identifiers.h"
#include "servers/status/tests/status_test_support.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

// Exercises Create, Copy and Take of the NT profile server and checks the files, ProfileList
// entry, shell folders and security each leaves behind. Profiles are keyed by SID here, so a new
// user gets an account before a profile, and hive values are read between Load and Unload under
// HKEY_USERS\<sid>. Security is compared as text: Describe renders the descriptor found and
// Expected builds the one wanted. A status object attached through put_Status carries cancellation
// into a running operation. The last test calls the security code directly, with a file object
// whose read fails.
constexpr char kProfiles[] = "C:\\Documents and Settings";
constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
// The audit list is left out, because Windows lets only holders of a special privilege read it.
constexpr win::DWORD kParts = win::OWNER_SECURITY_INFORMATION | win::GROUP_SECURITY_INFORMATION |
                              win::DACL_SECURITY_INFORMATION;

// "owner <sid>, protected|unprotected: <sid>/<flags>, ..." of a descriptor's allowing entries.
std::string Describe(SecurityObject& object) {
  SecurityDescriptor descriptor;
  // The error number becomes part of the text, so a failed comparison shows why the descriptor
  // could not be read.
  if (!object.Read(descriptor))
    return "unreadable, error " + std::to_string(object.GetLastError());
  std::string text = "owner " + descriptor.GetOwner().ToString() +
                     (descriptor.IsDaclProtected() ? ", protected:" : ", unprotected:");
  // Entries are listed in stored order, so the comparison also fixes their order. One that grants
  // less than GENERIC_ALL gets "/partial", which Expected never produces, and so fails the test.
  for (AccessControlEntry* entry = descriptor.GetDacl().GetFirst(); entry;
       entry = entry->GetNext()) {
    text += " " + entry->GetIdentifier().ToString() + "/" +
            std::to_string(entry->GetInheritFlags()) +
            (entry->GetMask() == win::GENERIC_ALL ? "" : "/partial");
  }
  return text;
}

std::string FileDescription(const std::string& path) {
  FileSecurity object(path, kParts);
  return Describe(object);
}

std::string KeyDescription(const std::string& path) {
  RegistryKeySecurity object(RegistryKey(path), kParts);
  return Describe(object);
}

// Expected(sid, true, 3) gives "owner <sid>, protected: S-1-5-18/3 S-1-5-32-544/3 <sid>/3": Local
// System, Administrators, then the account. The top of a tree is protected so that entries of its
// parent do not flow in; everything below it stays unprotected and inherits from the top.
std::string Expected(const std::string& owner, bool top, int flags) {
  const std::string f = "/" + std::to_string(flags);
  return "owner " + owner + (top ? ", protected:" : ", unprotected:") + " S-1-5-18" + f +
         " S-1-5-32-544" + f + " " + owner + f;
}

class ProfileCreateTest : public AccountProfileTest {
 protected:
  void SetUp() override {
    AccountProfileTest::SetUp();
    // MakeStatus creates the status object by class identifier, which works only once its server
    // is registered.
    RegisterServer("TalvoraStatusImpl.dll");
    RefreshSidCache();
    // The default user's profile, with the shell folders a new profile starts from.
    const fs::path default_user = Profiles() / "Default User";
    // Desktop is not made here and has to exist after the base set-up, since ofstream creates no
    // folders and would fail without a word.
    fs::create_directories(default_user / "Start Menu" / "Programs");
    std::ofstream(default_user / "Desktop" / "welcome.txt") << "welcome";
    std::ofstream(default_user / "Start Menu" / "Programs" / "tour.lnk") << "tour";
    // The two keys differ on purpose. Desktop appears as an absolute path that must be moved to
    // the new folder, while Start Menu appears only with %USERPROFILE%, so its plain Shell Folders
    // value has to be worked out from there.
    std::ofstream(default_user / "NTUSER.DAT")
        << "WINE REGISTRY Version 2\n\n"
           "[Control Panel\\\\Desktop] 0\n\"Wallpaper\"=\"\"\n\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
           "\"Desktop\"=\"C:\\\\Documents and Settings\\\\Default User\\\\Desktop\"\n\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell "
           "Folders] 0\n"
           "\"Desktop\"=str(2):\"%USERPROFILE%\\\\Desktop\"\n"
           "\"Start Menu\"=str(2):\"%USERPROFILE%\\\\Start Menu\"\n";
    // The logged-on user has a folder of their own that only an absolute path names.
    RegistryKey shell(std::string("HKEY_CURRENT_USER\\") + kExplorer + "\\Shell Folders");
    ASSERT_TRUE(shell.Open(RegistryKey::kFullAccess));
    ASSERT_TRUE(shell.SetValue(
        RegistryValue("C:\\Documents and Settings\\User\\Pictures", "My Pictures", win::REG_SZ)));
  }

  static void AddAccount(const std::string& name) {
    ASSERT_EQ(win::AddUser({name, "", "", win::UF_NORMAL_ACCOUNT, false}, false), 0u);
  }

  static std::string ProfileEntry(const std::string& sid) {
    return std::string("HKEY_LOCAL_MACHINE\\") + kProfileList + "\\" + sid;
  }

  // Uses EXPECT because ASSERT can only be used in functions returning void; on failure the caller
  // receives an empty pointer.
  static ComPtr<ITalvoraStatus> MakeStatus() {
    ComPtr<ITalvoraStatus> status;
    EXPECT_EQ(win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                                    ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    return status;
  }
};

TEST_F(ProfileCreateTest, CreateCopiesTheDefaultUserAndGivesFolderAndHiveToTheAccount) {
  AddAccount("Newbie");
  const std::string sid = SidOf("Newbie");
  // The .WINPC suffix is added even though no folder called Newbie is in the way.
  const std::string folder = std::string(kProfiles) + "\\Newbie.WINPC";
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->Create(), win::S_OK) << Error(newbie.Get());

  EXPECT_TRUE(fs::exists(Profiles() / "Newbie.WINPC" / "Desktop" / "welcome.txt"));
  EXPECT_TRUE(fs::exists(Profiles() / "Newbie.WINPC" / "Start Menu" / "Programs" / "tour.lnk"));
  // Stored as an expandable string although it holds no variable, so the expected text begins with
  // "2:".
  EXPECT_EQ(ValueOf(ProfileEntry(sid), "ProfileImagePath"),
            std::to_string(win::REG_EXPAND_SZ) + ":" + folder);
  RegistryKey entry(ProfileEntry(sid));
  ASSERT_TRUE(entry.Open(win::KEY_READ));
  // The entry repeats the SID in binary form, which must agree with the text form that names the
  // key.
  auto sid_value = entry.FindValue("SID");
  ASSERT_TRUE(sid_value.IsValid());
  EXPECT_EQ(SecurityIdentifier(sid_value->GetData()).ToString(), sid);
  EXPECT_EQ(Text(newbie.Get(), &IAccountProfile::GetProfileFolderPath), folder);
  EXPECT_TRUE(Flag(newbie.Get(), &IAccountProfile::IsExistingProfile));

  // Inheritance flags 3 combine object inherit (1) and container inherit (2), so both files and
  // folders below receive the entries. The new account also has to own everything, not just the
  // top folder.
  EXPECT_EQ(FileDescription(folder), Expected(sid, true, 3));
  EXPECT_EQ(FileDescription(folder + "\\Desktop"), Expected(sid, false, 3));
  EXPECT_EQ(FileDescription(folder + "\\Start Menu\\Programs\\tour.lnk"), Expected(sid, false, 3));
  EXPECT_EQ(FileDescription(folder + "\\Favorites"), Expected(sid, false, 3))
      << "a shell folder the profile was given";

  ASSERT_EQ(newbie->Load(), win::S_OK);
  const std::string hive = "HKEY_USERS\\" + sid;
  // Keys contain only other keys, so container inherit (2) is the whole of the flags here, against
  // 3 for folders.
  EXPECT_EQ(KeyDescription(hive), Expected(sid, true, 2));
  EXPECT_EQ(KeyDescription(hive + "\\Control Panel\\Desktop"), Expected(sid, false, 2));
  const std::string shell = hive + "\\" + kExplorer + "\\Shell Folders";
  const std::string sz = std::to_string(win::REG_SZ) + ":";
  // Relocated from the default user's folder, filled from the new hive's and the caller's
  // %USERPROFILE% folders; the caller's own absolute folders stay theirs.
  EXPECT_EQ(ValueOf(shell, "Desktop"), sz + folder + "\\Desktop");
  EXPECT_EQ(ValueOf(shell, "Start Menu"), sz + folder + "\\Start Menu");
  EXPECT_EQ(ValueOf(shell, "Favorites"), sz + folder + "\\Favorites");
  // An empty answer means the value is missing. Copying the caller's absolute path would have
  // pointed Newbie at a folder inside User's profile.
  EXPECT_EQ(ValueOf(shell, "My Pictures"), "");
  EXPECT_TRUE(fs::is_directory(Profiles() / "Newbie.WINPC" / "Favorites"));
  ASSERT_EQ(newbie->Unload(), win::S_OK);
  EXPECT_FALSE(Flag(newbie.Get(), &IAccountProfile::IsLoaded));

  // A profile that exists is kept as it is.
  std::ofstream(Profiles() / "Newbie.WINPC" / "mine.txt") << "mine";
  ASSERT_EQ(newbie->Create(), win::S_OK);
  EXPECT_TRUE(fs::exists(Profiles() / "Newbie.WINPC" / "mine.txt"));
  EXPECT_FALSE(fs::exists(Profiles() / "Newbie.WINPC.000"));
}

TEST_F(ProfileCreateTest, ANewProfileFolderTakesTheFirstFreeNumber) {
  struct Case {
    const char* account;
    std::vector<const char*> taken;
    const char* folder;
  };
  // The plain name is tried first, then three-digit numbers from 000: with Hal.WINPC and
  // Hal.WINPC.000 both there, Hal gets Hal.WINPC.001.
  const Case cases[] = {
      {"Fay", {}, "Fay.WINPC"},
      {"Gus", {"Gus.WINPC"}, "Gus.WINPC.000"},
      {"Hal", {"Hal.WINPC", "Hal.WINPC.000"}, "Hal.WINPC.001"},
  };
  for (const Case& c : cases) {
    AddAccount(c.account);
    // These are bare folders without a ProfileList entry: being on disk is enough to make a name
    // taken.
    for (const char* taken : c.taken)
      fs::create_directories(Profiles() / taken);
    ComPtr<IAccountProfile3> profile = ProfileOf(c.account);
    ASSERT_EQ(profile->Create(), win::S_OK) << c.account;
    EXPECT_EQ(Text(profile.Get(), &IAccountProfile::GetProfileFolderPath),
              std::string(kProfiles) + "\\" + c.folder);
    // The folders made above were empty, so a hive here shows that the profile really went into
    // the numbered folder.
    EXPECT_TRUE(fs::exists(Profiles() / c.folder / "NTUSER.DAT")) << c.account;
  }
}

TEST_F(ProfileCreateTest, CancellingDuringTheCopyLeavesNeitherEntryNorFolder) {
  AddAccount("Newbie");
  ComPtr<ITalvoraStatus> status = MakeStatus();
  status_testing::AdvisedSink sink(status.Get());
  bool cancelled = false;
  // Called for status events while Create is running. It waits until the status text names
  // welcome.txt, so the cancellation arrives in the middle of the copy, when there is something to
  // undo.
  sink->on_event = [&](const status_testing::RecordedEvent&) {
    UniqueBstr text;
    status->get_StatusText(text.ReleaseAndGetAddressOf());
    if (!cancelled &&
        win::BstrToAnsi(text.Get()).value_or("").find("welcome.txt") != std::string::npos) {
      // Set before put_Cancelled, so that an event raised by that very call would not cancel a
      // second time.
      cancelled = true;
      status->put_Cancelled(1);
    }
  };
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->put_Status(status.Get()), win::S_OK);
  EXPECT_EQ(newbie->Create(), win::S_FALSE);
  // The handler captures local variables by reference, so it is detached as soon as Create has
  // returned.
  sink.Unadvise();
  // Without this check the test would also pass if Create had failed for some other reason before
  // reaching the file.
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(fs::exists(Profiles() / "Newbie.WINPC"));
  EXPECT_FALSE(EntryExists(SidOf("Newbie")));
  EXPECT_TRUE(fs::exists(Profiles() / "Default User" / "Desktop" / "welcome.txt"));
}

TEST_F(ProfileCreateTest, CopyMovesOnlyShellFoldersInsideTheCopiedProfile) {
  // Bob's hive names a folder of his, and one of Bobby's whose name begins like his.
  const std::string bob = std::string(kProfiles) + "\\Bob";
  // Replaces the hive from the base set-up. BOB in capitals must still match the folder Bob and
  // become Newbie.WINPC, so case is ignored. Bobby starts with the same letters but is another
  // folder, so a match has to end at a path separator.
  std::ofstream(Profiles() / "Bob" / "NTUSER.DAT")
      << "WINE REGISTRY Version 2\n\n"
         "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
         "\"Desktop\"=\"C:\\\\Documents and Settings\\\\BOB\\\\Desktop\"\n"
         "\"Shared\"=\"C:\\\\Documents and Settings\\\\Bobby\\\\Desktop\"\n";
  AddAccount("Newbie");
  const std::string folder = std::string(kProfiles) + "\\Newbie.WINPC";
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  ASSERT_EQ(newbie->Copy(Bstr(bob).Get()), win::S_OK) << Error(newbie.Get());
  EXPECT_TRUE(fs::exists(Profiles() / "Newbie.WINPC" / "Desktop" / "note.txt"));
  ASSERT_EQ(newbie->Load(), win::S_OK);
  const std::string shell = "HKEY_USERS\\" + SidOf("Newbie") + "\\" + kExplorer + "\\Shell Folders";
  const std::string sz = std::to_string(win::REG_SZ) + ":";
  EXPECT_EQ(ValueOf(shell, "Desktop"), sz + folder + "\\Desktop");
  EXPECT_EQ(ValueOf(shell, "Shared"), sz + "C:\\Documents and Settings\\Bobby\\Desktop");
  newbie->Unload();

  // A folder without a hive is no profile: nothing is made.
  fs::create_directories(Profiles() / "Empty");
  // Ann already has a profile in a folder without the suffix. The copy has to fail before her
  // entry is changed, or she would lose a working profile.
  ComPtr<IAccountProfile3> ann = ProfileOf("Ann");
  EXPECT_EQ(ann->Copy(Bstr(std::string(kProfiles) + "\\Empty").Get()), win::S_FALSE);
  EXPECT_EQ(Error(ann.Get()), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs::exists(Profiles() / "Ann.WINPC"));
  EXPECT_EQ(Text(ann.Get(), &IAccountProfile::GetProfileFolderPath),
            std::string(kProfiles) + "\\Ann")
      << "Ann's own profile keeps its entry";
}

TEST_F(ProfileCreateTest, TakeAdoptsAFolderAndDropsOtherEntriesOnlyWhenItSucceeds) {
  const std::string bob_folder = std::string(kProfiles) + "\\Bob";
  AddAccount("Newbie");
  const std::string newbie_sid = SidOf("Newbie");

  // The logged-on user's folder, or the logged-on user taking one: refused.
  std::ofstream(Profiles() / "User" / "NTUSER.DAT") << "in use";
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  EXPECT_EQ(newbie->Take(Bstr(std::string(kProfiles) + "\\User").Get()), win::S_FALSE);
  EXPECT_EQ(Error(newbie.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  ComPtr<IAccountProfile3> caller = MakeProfile();
  EXPECT_EQ(caller->Take(Bstr(bob_folder).Get()), win::S_FALSE);
  EXPECT_EQ(Error(caller.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));

  // Cancelled, the take fails: Bob keeps his entry and Newbie gets none.
  ComPtr<ITalvoraStatus> status = MakeStatus();
  // Cancelled before the call even starts. Bob's entry may be dropped only after everything else
  // has succeeded, otherwise a failed take would leave his folder without an owner in the list.
  ASSERT_EQ(status->put_Cancelled(1), win::S_OK);
  ASSERT_EQ(newbie->put_Status(status.Get()), win::S_OK);
  EXPECT_EQ(newbie->Take(Bstr(bob_folder).Get()), win::S_FALSE);
  EXPECT_TRUE(EntryExists(sids_["Bob"]));
  EXPECT_FALSE(EntryExists(newbie_sid));
  EXPECT_TRUE(fs::exists(Profiles() / "Bob" / "Desktop" / "note.txt"));

  // Passing null detaches the status object; the successful attempt below uses a new profile
  // object and has no status at all.
  ASSERT_EQ(newbie->put_Status(nullptr), win::S_OK);
  ASSERT_EQ(status->put_Cancelled(0), win::S_OK);
  ComPtr<IAccountProfile3> taker = ProfileOf("Newbie");
  ASSERT_EQ(taker->Take(Bstr(bob_folder).Get()), win::S_OK) << Error(taker.Get());
  EXPECT_FALSE(EntryExists(sids_["Bob"]));
  // The folder is taken over in place: it stays C:\Documents and Settings\Bob and gets no .WINPC
  // name.
  EXPECT_EQ(Text(taker.Get(), &IAccountProfile::GetProfileFolderPath), bob_folder);
  // Ownership and access are rewritten through the whole tree, so a file Bob already had now
  // belongs to Newbie and Bob's own entry is gone from it.
  EXPECT_EQ(FileDescription(bob_folder), Expected(newbie_sid, true, 3));
  EXPECT_EQ(FileDescription(bob_folder + "\\Desktop\\note.txt"), Expected(newbie_sid, false, 3));
  EXPECT_FALSE(Flag(taker.Get(), &IAccountProfile::IsLoaded));
}

// A descriptor that cannot be read once the folder was taken over.
class UnreadableFileSecurity : public FileSecurity {
 public:
  using FileSecurity::FileSecurity;
  // Behaves like a real failed read: it records an error, returns false and leaves the descriptor
  // untouched.
  bool Read(SecurityDescriptor&) override {
    last_error_ = win::ERROR_ACCESS_DENIED;
    return false;
  }
};

TEST_F(ProfileCreateTest, SecuringATopWhoseDescriptorCannotBeReadFails) {
  const std::string folder = std::string(kProfiles) + "\\Ann";
  // The folder is real, made by the base set-up, so the failing Read is the only thing out of
  // order.
  UnreadableFileSecurity object(folder, kParts);
  const SecurityDescriptor acl = profile_security::ProfileAcl(SecurityIdentifier(sids_["Ann"]),
                                                              profile_security::kFolderInheritance);
  EXPECT_FALSE(profile_security::SecureTop(object, TokenUserSid(), acl));
  // The error recorded by Read has to survive until the caller asks for it, not be replaced by
  // that of a later step.
  EXPECT_EQ(object.GetLastError(), win::ERROR_ACCESS_DENIED);
}

}  // namespace

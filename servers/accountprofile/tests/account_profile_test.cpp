// The account-profile server's identity, queries, hives and removal, as the engine meets them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "servers/accountprofile/tests/profile_test_support.h"

namespace {

// Drives the account-profile objects through their COM interfaces on a machine laid out under a
// directory, from class registration through queries and hive loading to deletion and account
// creation. A refused action returns S_FALSE and leaves a Windows error number on the object, so
// refusals are mostly checked as a pair, the result and then Error(). The fixture supplies the
// caller User, the accounts Ann and Bob, and a profile entry for Cyd, whose account is gone; sids_
// finds their SIDs by name. Within a test the steps build on each other, so their order matters.
TEST_F(AccountProfileTest, ClassesAreCreatedByClassIdAndProgId) {
  for (const char16_t* prog_id :
       {u"KYVAccountProfile.AccountProfile", u"KYVAccountProfile.AccountProfile.1"}) {
    win::CLSID clsid{};
    ASSERT_EQ(win::CLSIDFromProgID(prog_id, &clsid), win::S_OK);
    EXPECT_EQ(clsid, CLSID_AccountProfile);
  }
  for (const char16_t* prog_id : {u"KYVAccountProfile.AccountProfileIterator",
                                  u"KYVAccountProfile.AccountProfileIterator.1"}) {
    win::CLSID clsid{};
    ASSERT_EQ(win::CLSIDFromProgID(prog_id, &clsid), win::S_OK);
    EXPECT_EQ(clsid, CLSID_AccountProfileIterator);
  }
  ComPtr<IAccountProfile3> profile = MakeProfile();
  ASSERT_TRUE(profile);
  for (const win::IID& iid : {IAccountProfile::kIid, IAccountProfile2::kIid, win::IID_IDispatch}) {
    ComPtr<win::IUnknown> other;
    EXPECT_EQ(profile->QueryInterface(iid, other.ReleaseAndGetVoidAddressOf()), win::S_OK);
  }
  EXPECT_EQ(Text(profile.Get(), &IAccountProfile::GetProfileImageFileName), "NTUser.dat");
}

// Sets up a second machine beside the fixture's and makes it current, so the same class
// identifiers lead to the other library. The image file name tells which build answered:
// "User.dat" here, "NTUser.dat" in the test before.
TEST_F(AccountProfileTest, TheOtherBuildRegistersTheSameIdentifiersOnA98Machine) {
  const fs::path old_machine = dir_.string() + "_98";
  // A run that broke off may have left this directory behind, and its contents would mix with the
  // new machine.
  fs::remove_all(old_machine);
  machine::MachineTraits traits;
  traits.os = machine::OsVersion::kWin98;
  machine::CreateMachine(old_machine, traits);
  machine::SetCurrentRoot(old_machine);
  RegisterServer("KYVAccountProfile9x.so");
  win::CLSID clsid{};
  ASSERT_EQ(win::CLSIDFromProgID(u"KYVAccountProfile.AccountProfile", &clsid), win::S_OK);
  EXPECT_EQ(clsid, CLSID_AccountProfile);
  ComPtr<IAccountProfile3> profile = MakeProfile();
  ASSERT_TRUE(profile);
  EXPECT_EQ(Text(profile.Get(), &IAccountProfile::GetProfileImageFileName), "User.dat");
  win::LONG flag = 0;
  // S_FALSE is the answer "no" of a flag method, not a failure.
  EXPECT_EQ(profile->IsSystemAccount(&flag), win::S_FALSE);
  // The object is released while its own machine is still current; only then is the root set back
  // and the directory removed, so that the current root never names a deleted tree.
  profile = nullptr;
  machine::SetCurrentRoot(dir_);
  fs::remove_all(old_machine);
}

// Walks the iterator to its end and gathers what each profile says of itself. The map is keyed by
// SID, so the order of iteration does not matter, while a missing or an extra profile makes the
// comparison fail.
TEST_F(AccountProfileTest, IteratorListsProfilesAndResolveNamesThem) {
  ComPtr<IAccountProfileIterator> iterator;
  ASSERT_EQ(
      win::CoCreateInstance(CLSID_AccountProfileIterator, nullptr, win::CLSCTX_INPROC_SERVER,
                            IAccountProfileIterator::kIid, iterator.ReleaseAndGetVoidAddressOf()),
      win::S_OK);
  std::map<std::string, std::string> found;  // SID text -> "DOMAIN\name resolved"
  win::LONG valid = 0;
  // IsValid both returns S_FALSE and writes 0 once the end is passed; the loop ends on the first,
  // and the check after it covers the second.
  while (iterator->IsValid(&valid) == win::S_OK) {
    ComPtr<win::IUnknown> object;
    ASSERT_EQ(iterator->GetIteratedObject(object.ReleaseAndGetAddressOf()), win::S_OK);
    ComPtr<IAccountProfile> profile;
    object->QueryInterface(IAccountProfile::kIid, profile.ReleaseAndGetVoidAddressOf());
    const std::string sid = Text(profile.Get(), &IAccountProfile::get_SID);
    // Kept in a variable because the names are read after it in either case: a profile that cannot
    // be resolved must still give its domain and user name.
    const bool resolved = profile->Resolve() == win::S_OK;
    found[sid] = Text(profile.Get(), &IAccountProfile::get_Domain) + "\\" +
                 Text(profile.Get(), &IAccountProfile::get_UserName) +
                 (resolved ? " resolved" : " error " + std::to_string(Error(profile.Get())));
    ASSERT_EQ(iterator->Increment(), win::S_OK);
  }
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(iterator->Increment(), win::E_FAIL);
  ComPtr<win::IUnknown> past_end;
  // E_POINTER stands for the passed end here, as the out pointer given is a good one.
  EXPECT_EQ(iterator->GetIteratedObject(past_end.ReleaseAndGetAddressOf()), win::E_POINTER);
  // Cyd's account no longer exists, so Resolve fails with 2221. Her names are still known, in the
  // spelling of her folder, cyd.OLDPC.001.
  EXPECT_EQ(found, (std::map<std::string, std::string>{
                       {user_sid_, "WINPC\\User resolved"},
                       {sids_["Ann"], "WINPC\\Ann resolved"},
                       {sids_["Bob"], "WINPC\\Bob resolved"},
                       {sids_["Cyd"], "OLDPC\\cyd error 2221"},
                   }));
}

// Asks the same questions of three profiles chosen in different ways: by setting nothing, which
// means the caller, by name, and by assigning the default user. Equality, the system account and a
// malformed SID follow.
TEST_F(AccountProfileTest, NamesAndQueriesOfEachKindOfProfile) {
  ComPtr<IAccountProfile3> caller = MakeProfile();
  // The lower-case name must find the account Ann; the table expects her SID and the folder as it
  // is spelled on disk.
  ComPtr<IAccountProfile3> ann = ProfileOf("ann");
  ComPtr<IAccountProfile3> default_user = MakeProfile();
  default_user->AssignDefaultUserProfile();
  struct Case {
    const char* what;
    IAccountProfile* profile;
    std::string key_name;
    std::string folder;
    bool existing_profile;
    bool logged;
    bool special;
  };
  // The key name of an account is its SID, but the default user has none and goes by its profile
  // name, so its loaded key path is "HKEY_USERS\Default User".
  const Case cases[] = {
      {"nothing set: the caller", caller.Get(), user_sid_, "C:\\Documents and Settings\\User", true,
       true, false},
      {"by name", ann.Get(), sids_["Ann"], "C:\\Documents and Settings\\Ann", true, false, false},
      {"default user", default_user.Get(), "Default User",
       "C:\\Documents and Settings\\Default User", true, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.profile, &IAccountProfile::GetProfileKeyName), c.key_name) << c.what;
    EXPECT_EQ(Text(c.profile, &IAccountProfile::GetLoadedProfileKeyPath),
              "HKEY_USERS\\" + c.key_name);
    EXPECT_EQ(Text(c.profile, &IAccountProfile::GetProfileKeyPath),
              "HKEY_LOCAL_MACHINE\\" + std::string(kProfileList) + "\\" + c.key_name);
    EXPECT_EQ(Text(c.profile, &IAccountProfile::GetProfileFolderPath), c.folder) << c.what;
    EXPECT_EQ(Flag(c.profile, &IAccountProfile::IsExistingProfile), c.existing_profile) << c.what;
    EXPECT_EQ(Flag(c.profile, &IAccountProfile::IsLoggedAccount), c.logged) << c.what;
    EXPECT_EQ(Flag(c.profile, &IAccountProfile::IsSpecialAccountProfile), c.special) << c.what;
  }
  EXPECT_EQ(Text(ann.Get(), &IAccountProfile::GetAllUsersName), "All Users");
  EXPECT_EQ(Text(ann.Get(), &IAccountProfile::GetProfilesFolderPath), "C:\\Documents and Settings");
  EXPECT_TRUE(Flag(caller.Get(), &IAccountProfile::IsAdministratorAccount));
  EXPECT_FALSE(Flag(ann.Get(), &IAccountProfile::IsAdministratorAccount));
  EXPECT_TRUE(Flag(ann.Get(), &IAccountProfile::IsLocalAccount));

  win::LONG equal = 0;
  // The same account reached by SID alone, without a name, must equal the one reached by name.
  ComPtr<IAccountProfile3> ann_by_sid = MakeProfile();
  ann_by_sid->put_SID(UniqueBstr(win::AnsiToBstr(sids_["Ann"])).Get());
  EXPECT_EQ(ann->Equals(ann_by_sid.Get(), &equal), win::S_OK);
  EXPECT_EQ(ann->Equals(caller.Get(), &equal), win::S_FALSE);
  // A missing argument is an error and must not pass for "not equal", which is S_FALSE.
  EXPECT_EQ(ann->Equals(nullptr, &equal), win::E_POINTER);

  ComPtr<IAccountProfile3> system = MakeProfile();
  EXPECT_EQ(system->AssignSystemAccount(), win::S_OK);
  win::LONG flag = 0;
  EXPECT_EQ(system->IsSystemAccount(&flag), win::S_OK);
  EXPECT_EQ(system->IsBuiltInAccount(&flag), win::S_OK);
  EXPECT_EQ(Text(system.Get(), &IAccountProfile::get_SID), "S-1-5-18");

  // A SID text that does not parse.
  ComPtr<IAccountProfile3> bad = MakeProfile();
  bad->put_SID(UniqueBstr(win::AnsiToBstr("S-1-x")).Get());
  // The result of put_SID is not looked at; it is Resolve that has to report the malformed text.
  EXPECT_EQ(bad->Resolve(), win::S_FALSE);
  EXPECT_EQ(Error(bad.Get()), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
}

// Follows the load count of Bob's hive through 1, 2, 1 and 0: only the last Unload may take the
// hive out. A second process looks as well, which shows that the hive is loaded for the whole
// machine and not just noted in the object.
TEST_F(AccountProfileTest, LoadAndUnloadAreCountedAndSeenByAnotherProcess) {
  ComPtr<IAccountProfile3> bob = ProfileOf("Bob");
  const std::string sid = sids_["Bob"];
  ASSERT_EQ(bob->Load(), win::S_OK);
  EXPECT_TRUE(Flag(bob.Get(), &IAccountProfile::IsLoaded));
  EXPECT_NE(OwnerSeenByAnotherProcess(sid).find("Bob"), std::string::npos);
  ASSERT_EQ(bob->Load(), win::S_OK);
  ASSERT_EQ(bob->Unload(), win::S_OK);
  EXPECT_TRUE(Flag(bob.Get(), &IAccountProfile::IsLoaded)) << "the first Unload only counts";
  ASSERT_EQ(bob->Unload(), win::S_OK);
  EXPECT_FALSE(Flag(bob.Get(), &IAccountProfile::IsLoaded));
  EXPECT_EQ(OwnerSeenByAnotherProcess(sid).find("Bob"), std::string::npos);

  // The caller's hive is loaded already: Load counts it as someone else's and Unload keeps it.
  ComPtr<IAccountProfile3> caller = MakeProfile();
  ASSERT_EQ(caller->Load(), win::S_OK);
  ASSERT_EQ(caller->Unload(), win::S_OK);
  EXPECT_TRUE(Flag(caller.Get(), &IAccountProfile::IsLoaded));

  // No ProfileList entry: error 2. Dee, made after the deleted Cyd, gets a number of her own
  // and so does not inherit Cyd's entry.
  ASSERT_EQ(win::AddUser({"Dee", "", "", win::UF_NORMAL_ACCOUNT, false}, false), 0u);
  EXPECT_NE(SidOf("Dee"), sids_["Cyd"]);
  ComPtr<IAccountProfile3> dee = ProfileOf("Dee");
  EXPECT_EQ(dee->Load(), win::S_FALSE);
  EXPECT_EQ(Error(dee.Get()), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
}

// Tries the refusals first and the real deletions last. Each refusal must leave the entry or
// folder in place, since the later steps still need Ann, Bob and Cyd.
TEST_F(AccountProfileTest, DeleteRemovesFolderThenEntryAndRefusesWhatIsNotThatProfile) {
  // Entries whose folders reach beyond their own profile.
  const std::map<std::string, std::string> guarded = {
      {"Root", "C:\\"},
      {"Sys32", "C:\\WINDOWS\\system32"},
      {"Programs", "C:\\Program Files"},
      {"Profiles", "C:\\Documents and Settings"},
      {"Common", "C:\\Documents and Settings\\All Users"},
      {"Thief", "C:\\Documents and Settings\\Ann"},
      {"Parent", "C:\\Documents and Settings\\..\\Documents and Settings"},
  };
  // Made here so that the check after the loop can tell whether it survived.
  fs::create_directories(dir_ / "drive_c" / "WINDOWS" / "system32");
  // Every entry is in place before the first Delete, so each one is judged with all the others
  // present.
  for (const auto& [name, folder] : guarded)
    AddAccountWithProfile(name, folder);
  for (const auto& [name, folder] : guarded) {
    ComPtr<IAccountProfile3> profile = ProfileOf(name);
    EXPECT_EQ(profile->Delete(0), win::S_FALSE) << name;
    EXPECT_EQ(Error(profile.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED)) << name;
    EXPECT_TRUE(EntryExists(sids_[name])) << name;
  }
  EXPECT_TRUE(fs::exists(Profiles() / "Ann" / "Desktop" / "note.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "drive_c" / "WINDOWS" / "system32"));

  struct Case {
    const char* what;
    ComPtr<IAccountProfile3> profile;
  };
  ComPtr<IAccountProfile3> default_user = MakeProfile();
  default_user->AssignDefaultUserProfile();
  // These two are refused for what the profile is, whatever its folder: a profile with nothing set
  // is the caller, who is logged on.
  for (const Case& c :
       {Case{"logged-on user", MakeProfile()}, Case{"default user", default_user}}) {
    EXPECT_EQ(c.profile->Delete(0), win::S_FALSE) << c.what;
    EXPECT_EQ(Error(c.profile.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED)) << c.what;
  }
  EXPECT_TRUE(EntryExists(user_sid_));
  EXPECT_TRUE(fs::exists(Profiles() / "User"));
  EXPECT_TRUE(fs::exists(Profiles() / "Default User"));

  // A loaded hive keeps its profile.
  ComPtr<IAccountProfile3> bob = ProfileOf("Bob");
  ASSERT_EQ(bob->Load(), win::S_OK);
  EXPECT_EQ(bob->Delete(0), win::S_FALSE);
  EXPECT_EQ(Error(bob.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  // Takes back the Load above, so that Bob's hive is not left loaded for the steps that follow.
  bob->Unload();

  // A link inside the profile goes as a link: what it points at stays.
  const fs::path outside = dir_ / "drive_c" / "Shared";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  // One link to a folder and one to a file: a removal that followed the first would empty Shared,
  // and keep.txt would be gone.
  fs::create_directory_symlink(outside, Profiles() / "Ann" / "Shared");
  fs::create_symlink(outside / "keep.txt", Profiles() / "Ann" / "keep-link.txt");

  // With no other entry on its folder, Ann's profile goes, and her account with it.
  ASSERT_EQ(win::RegDeleteKey(win::HKEY_LOCAL_MACHINE,
                              (std::string(kProfileList) + "\\" + sids_["Thief"]).c_str()),
            0);
  ComPtr<IAccountProfile3> ann = ProfileOf("Ann");
  ASSERT_EQ(ann->Delete(1), win::S_OK) << Error(ann.Get());
  EXPECT_FALSE(fs::exists(Profiles() / "Ann"));
  EXPECT_FALSE(EntryExists(sids_["Ann"]));
  EXPECT_FALSE(win::FindAccountByName("Ann").has_value());
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  // An entry without its folder loses only the entry.
  fs::remove_all(Profiles() / "cyd.OLDPC.001");
  // Chosen by SID, as there is no account left to find by her name.
  ComPtr<IAccountProfile3> cyd = MakeProfile();
  cyd->put_SID(UniqueBstr(win::AnsiToBstr(sids_["Cyd"])).Get());
  // A folder that is already gone counts as removed, so Delete goes on to the entry and succeeds.
  EXPECT_EQ(cyd->Delete(0), win::S_OK) << Error(cyd.Get());
  EXPECT_FALSE(EntryExists(sids_["Cyd"]));
}

// Covers making an account together with its profile, making one alone, and deleting accounts that
// exist, do not exist or must stay.
TEST_F(AccountProfileTest, AccountsAreCreatedAndAFailedProfileRollsTheAccountBack) {
  ComPtr<IAccountProfile3> newbie = ProfileOf("Newbie");
  UniqueBstr password(win::AnsiToBstr("pa55"));
  UniqueBstr comment(win::AnsiToBstr("migrated"));
  // Without the default user's hive to copy, the profile cannot be made.
  fs::remove(Profiles() / "Default User" / "NTUSER.DAT");
  // The account is made before the profile fails, so it has to be taken back. The error must still
  // be that of the missing hive, not one left by the rollback.
  EXPECT_EQ(newbie->CreateWithNewAccount(0, password.Get(), comment.Get()), win::S_FALSE);
  EXPECT_EQ(Error(newbie.Get()), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(win::FindAccountByName("Newbie").has_value());
  EXPECT_FALSE(fs::exists(Profiles() / "Newbie.WINPC"));

  ComPtr<IAccountProfile3> fresh = ProfileOf("Fresh");
  EXPECT_EQ(fresh->CreateAccount(0, password.Get(), comment.Get()), win::S_OK);
  EXPECT_TRUE(win::FindAccountByName("Fresh").has_value());
  // A second creation under the same name is refused and leaves the first account alone, which the
  // deletion below then finds.
  EXPECT_EQ(fresh->CreateAccount(0, password.Get(), comment.Get()), win::S_FALSE);
  EXPECT_EQ(Error(fresh.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
  EXPECT_EQ(fresh->DeleteAccount(), win::S_OK);
  EXPECT_FALSE(win::FindAccountByName("Fresh").has_value());

  ComPtr<IAccountProfile3> nobody = ProfileOf("Nobody");
  // Deleting an account that does not exist succeeds with error 0, since the wanted state is
  // already there.
  EXPECT_EQ(nobody->DeleteAccount(), win::S_OK);
  EXPECT_EQ(Error(nobody.Get()), 0);
  ComPtr<IAccountProfile3> administrator = MakeProfile();
  ASSERT_EQ(administrator->AssignAdministratorAccount(), win::S_OK);
  // The built-in administrator is found without trouble, so the refusal comes from DeleteAccount
  // itself.
  EXPECT_EQ(administrator->DeleteAccount(), win::S_FALSE);
  EXPECT_EQ(Error(administrator.Get()), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
}

}  // namespace

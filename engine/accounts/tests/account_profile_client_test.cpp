// The clients of the account-profile server against the real server on a sample XP machine whose
// logged-on user is "User", with the profiles of Ann, Bob and of Cyd, whose account is gone.
#include "engine/accounts/account_profile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "servers/accountprofile/tests/profile_test_support.h"

namespace {

using ClientTest = AccountProfileTest;

TEST_F(ClientTest, ProfilesAreListedAndQuestionsAnswered) {
  std::set<std::string> names;
  for (AccountProfileIterator it; it.GetProfile(); it.Increment()) {
    AccountProfile& profile = *it.GetProfile();
    profile.Resolve();
    names.insert(profile.GetUserName() + (profile.IsExistingAccount() ? "" : " (gone)"));
  }
  EXPECT_EQ(names, (std::set<std::string>{"User", "Ann", "Bob", "cyd (gone)"}));

  AccountProfile caller;
  ASSERT_TRUE(caller.IsValid());
  EXPECT_EQ(caller.GetLastResult(), win::S_OK);
  EXPECT_TRUE(caller.IsLoggedAccount());
  EXPECT_TRUE(caller.IsMultiUserSystem());
  EXPECT_EQ(caller.GetProfileImageFileName(), "NTUser.dat");

  AccountProfile ann;
  ann.SetUserName("Ann");
  EXPECT_TRUE(ann.Resolve());
  EXPECT_EQ(ann.GetSID(), sids_["Ann"]);
  EXPECT_FALSE(ann.IsLoggedAccount());
  EXPECT_EQ(ann.GetProfileFolderPath(), "C:\\Documents and Settings\\Ann");
  EXPECT_FALSE(ann.Equals(caller));

  // The server answers S_FALSE for a profile it cannot make: that is no success.
  AccountProfile nobody;
  nobody.SetUserName("Nobody");
  EXPECT_FALSE(nobody.Create());
  EXPECT_EQ(nobody.GetLastResult(), win::S_FALSE);
  EXPECT_NE(nobody.GetLastError().GetError(), 0u);
}

TEST_F(ClientTest, ValidityFollowsTheInterfacesOffered) {
  AccountProfile base;
  EXPECT_TRUE(AccountProfile2(base).IsValid());
  AccountProfile3 third(base);
  EXPECT_TRUE(third.IsValid());
  EXPECT_FALSE(third.IsBuiltInAccount());
  AccountProfile4 fourth(base);
  EXPECT_FALSE(fourth.IsValid());
  EXPECT_EQ(fourth.GetLastResult(), win::E_NOINTERFACE);
  EXPECT_EQ(fourth.SetProfileStyle(true), win::E_NOINTERFACE);

  // The Windows 9x build offers the same three interfaces.
  const fs::path old_machine = dir_.string() + "_98";
  fs::remove_all(old_machine);
  machine::MachineTraits traits;
  traits.os = machine::OsVersion::kWin98;
  machine::CreateMachine(old_machine, traits);
  machine::SetCurrentRoot(old_machine);
  RegisterServer("KYVAccountProfile9x.so");
  EXPECT_TRUE(AccountProfile3().IsValid());
  EXPECT_FALSE(AccountProfile4().IsValid());

  // Without a registered server a client has no object and keeps the creation's failure.
  const fs::path bare_machine = dir_.string() + "_bare";
  fs::remove_all(bare_machine);
  machine::CreateMachine(bare_machine, machine::MachineTraits{});
  machine::SetCurrentRoot(bare_machine);
  AccountProfile none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(none.HasInterface());
  EXPECT_TRUE(win::FAILED(none.GetLastResult()));
  EXPECT_FALSE(AccountProfileIterator().GetProfile());

  machine::SetCurrentRoot(dir_);
  fs::remove_all(old_machine);
  fs::remove_all(bare_machine);
}

}  // namespace

// AccountProfileCommand on an XP machine joined to CORP: what it creates for an account that has
// a profile, an account without one and a missing account under each "Orphan account profile
// interpretation", the groups it adds the account to, what its undo takes away, and its undo
// record.
#include "engine/accounts/account_profile_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/account_profile.h"
#include "engine/accounts/tests/account_machine.h"
#include "engine/executor/executor_logs.h"
#include "engine/files/tests/filter_test_support.h"
#include "engine/request/option_names.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"

namespace {

using Mapping = AccountProfileMapping;

// Both logs are searched for this text after a command has run; it must not turn up in either.
constexpr char kPassword[] = "Pa55-secret";
// The flags of a resolved source account that is local to an NT machine. The carol cases pass
// kSourceIsNT alone, and the 9x case leaves it out.
constexpr std::uint32_t kLocalNT =
    Mapping::kSourceIsNT | Mapping::kSourceIsLocal | Mapping::kSourceResolved;

bool AccountExists(const std::string& account) {
  return win::FindAccountByName(account).has_value();
}

// Asks the account-profile server, which needs the name and the domain set separately:
// "corp\carol" is split into carol and corp.
bool ProfileExists(const std::string& account) {
  AccountProfile profile;
  const AccountPath path(account);
  profile.SetUserName(path.GetAccountName());
  profile.SetDomain(path.GetDomainName());
  return profile.IsExistingProfile();
}

// Members are compared by name alone, so callers pass "carol" and not "corp\carol". A group that
// cannot be read counts as one without the account.
bool IsMember(const std::string& group, bool domain, const std::string& account) {
  const auto members = win::GroupMembers(group, domain);
  return members && std::any_of(members->begin(), members->end(),
                                [&](const auto& member) { return member.name == account; });
}

// Gives each test a machine with three starting points: carol of CORP with a profile, Bert of the
// local machine with an account but no profile, and names such as Dan that have no account. The
// local group Editors and the CORP group Staff stand ready for membership tests, and both executor
// logs are recorded in the fixture.
class AccountProfileCommandTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    account_testing::RegisterAccountServers();
    account_testing::JoinCorp();
    // A newly created profile starts from this hive, so it must exist before a command creates
    // one.
    account_testing::AddDefaultUserHive();
    account_testing::AddAccount("carol", true, "carol");
    // Names no other test of this process gives an account of WINPC: the servers keep what
    // they found of an account for the life of the process.
    account_testing::AddAccount("Bert", false, "");
    ASSERT_EQ(win::AddGroup("Editors", "", false), 0u);
    ASSERT_EQ(win::AddGroup("Staff", "", true), 0u);
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
  }
  // ExecutorLogs was given the addresses of this fixture's members, so they are taken back before
  // the members are destroyed.
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    EngineMachineTest::TearDown();
  }

  // Source and destination start as the same account, so a test can see whether the command
  // changed the destination.
  Mapping MappingOf(const std::string& account, std::uint32_t flags) {
    Mapping mapping;
    mapping.SetId(1024);
    mapping.SetSourceAccount(AccountPath(account));
    mapping.SetDestinationAccount(AccountPath(account));
    // The flags arrive already combined, and the cast lets a single call set them together.
    mapping.SetFlag(static_cast<Mapping::Flag>(flags), true);
    // The mapping takes the password in encrypted form, made with the option manager's cipher and
    // key.
    mapping.SetPassword(EncryptedString(kPassword, Manager().GetCipher(), Manager().GetKey()));
    return mapping;
  }

  // Matches any part of a line in either log, so callers need not know which log a message goes
  // to.
  bool LogsHold(const std::string& text) const {
    for (const RecordingLog* log : {&debug_log_, &event_log_}) {
      for (const std::string& line : log->lines()) {
        if (line.find(text) != std::string::npos)
          return true;
      }
    }
    return false;
  }

  RecordingLog debug_log_;
  RecordingLog event_log_;
};

TEST_F(AccountProfileCommandTest, WhatIsCreatedAndWhatUndoRemoves) {
  struct Case {
    const char* what;
    int interpretation;
    const char* account;
    std::uint32_t flags;
    bool account_created;
    bool profile_created;
    // The destination account afterwards, and whether it and its profile are left by the undo.
    const char* destination;
    bool account_after_undo;
    bool profile_after_undo;
    std::vector<std::string> messages;
  };
  const std::string done = "Successfully executed and resolved account for user: ";
  // Interpretations 0 and 1 create the missing account and its profile; 2 leaves it missing, yet
  // Execute still succeeds and logs the final message. Bert shows that 2 does not stop a profile
  // from being made for an account that exists. The undo takes away just what the command made:
  // Bert loses the new profile but keeps the account, carol keeps both, and Dan loses both.
  const Case cases[] = {
      {"existing profile",
       1,
       "corp\\carol",
       Mapping::kSourceIsNT,
       false,
       false,
       "corp\\carol",
       true,
       true,
       {done + "corp\\carol"}},
      {"existing account", 2, "Bert", kLocalNT, false, true, "Bert", true, false, {done + "Bert"}},
      {"missing account, 0",
       0,
       "Dan",
       kLocalNT,
       true,
       true,
       "Dan",
       false,
       false,
       {"Created account \"WINPC\\Dan\".", done + "Dan"}},
      {"missing account, 1",
       1,
       "Dan",
       kLocalNT,
       true,
       true,
       "Dan",
       false,
       false,
       {"Created account \"WINPC\\Dan\".", done + "Dan"}},
      {"missing account, 2", 2, "Dan", kLocalNT, false, false, "Dan", false, false, {done + "Dan"}},
      // A Windows 9x account is created in the first domain of the search order that takes it.
      {"missing 9x account",
       1,
       "Eve",
       Mapping::kSourceResolved,
       true,
       true,
       "Eve",
       false,
       false,
       {"Failed to create account profile for \"NOWHERE\\Eve\": \"",
        "Created account \"WINPC\\Eve\".", done + "Eve"}},
  };
  // The order matters for the 9x case: "nowhere" is tried first and fails, which gives the logged
  // failure for NOWHERE\Eve, and WINPC then takes the account.
  DomainSearchOrderListPtr order(new DomainSearchOrderList());
  order->AddDomain("nowhere");
  order->AddDomain("WINPC");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the command is built, so that each case runs under its own interpretation.
    Manager().SetIntOption(option_names::kOrphanAccountProfileInterpretation, c.interpretation,
                           true);
    AccountProfileCommand command(nullptr, c.account, MappingOf(c.account, c.flags), order, false);
    ASSERT_TRUE(command.Execute());
    EXPECT_EQ(command.IsAccountCreated(), c.account_created);
    EXPECT_EQ(command.IsProfileCreated(), c.profile_created);
    const Mapping& mapping = command.GetMapping();
    EXPECT_EQ(mapping.GetDestinationAccount().GetString(), c.destination);
    // Dan is the one account that can be missing here. With interpretation 2 both sides of the
    // "or" are false, so no account is expected; Bert and carol exist although nothing was
    // created.
    EXPECT_EQ(AccountExists(c.account), c.account_created || std::string(c.account) != "Dan");
    // This leaves out the case where Dan stays missing and has neither a profile nor a SID. The
    // key is compared before the undo, while the account can still be looked up.
    if (c.profile_created || std::string(c.what) == "existing profile") {
      EXPECT_TRUE(ProfileExists(c.account));
      EXPECT_EQ(mapping.GetDestinationProfileKey(),
                "HKEY_USERS\\" + account_testing::SidOf(c.account));
    }
    for (const std::string& message : c.messages)
      EXPECT_TRUE(LogsHold(message)) << message;
    EXPECT_FALSE(LogsHold(kPassword));

    // The undo also prepares the next case: three cases in a row use Dan, and each must find the
    // account missing.
    command.Undo();
    EXPECT_EQ(AccountExists(c.account), c.account_after_undo);
    EXPECT_EQ(ProfileExists(c.account), c.profile_after_undo);
    EXPECT_TRUE(LogsHold("Successfully undid account for user: " + std::string(c.destination)));
  }
}

TEST_F(AccountProfileCommandTest, TheAccountJoinsItsGroupsAndLeavesThemOnUndo) {
  Mapping mapping = MappingOf("corp\\carol", Mapping::kSourceIsNT);
  // The domain given with a group decides where the account is added. Editors of another machine
  // and the BUILTIN groups are sought on this machine, while Staff of OTHER becomes corp\Staff, in
  // the account's own domain. Missing does not exist, to show that one failure does not fail the
  // command.
  for (const GroupInformationEntry& entry : {
           GroupInformationEntry("Editors", "SOURCE-PC", 3),
           // A group of the account's own domain holds it already.
           GroupInformationEntry("Engineers", "CORP", 4),
           GroupInformationEntry("Staff", "OTHER", 4),
           GroupInformationEntry("Power Users", "BUILTIN", 6),
           GroupInformationEntry("Missing", "BUILTIN", 6),
           GroupInformationEntry("Universal", "CORP", 5),
       })
    mapping.GetGroups().Add(entry);
  AccountProfileCommand command(nullptr, "corp\\carol", mapping, DomainSearchOrderListPtr(), false);
  ASSERT_TRUE(command.Execute());

  const std::vector<std::string> lines = debug_log_.lines();
  const auto first = std::find(lines.begin(), lines.end(),
                               "corp\\carol successfully added to local group Editors.");
  // The lines after this one are read by position, so the search must succeed first. Their being
  // adjacent also shows that Engineers, which comes between Editors and Staff in the list, logged
  // nothing.
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(first[1], "corp\\carol successfully added to group corp\\Staff.");
  EXPECT_EQ(first[2], "corp\\carol successfully added to local group Power Users.");
  // Only the start of the line is compared, since the error text after it is not fixed here.
  EXPECT_EQ(
      first[3].rfind("Failed to add corp\\carol to local group Missing.  Error returned: ", 0), 0u)
      << first[3];
  EXPECT_FALSE(LogsHold("Engineers"));
  EXPECT_FALSE(LogsHold("Universal"));
  // The group results go to the debug log; the event log receives a single line for the whole
  // command.
  EXPECT_EQ(event_log_.lines().size(), 1u);
  EXPECT_TRUE(IsMember("Editors", false, "carol"));
  EXPECT_TRUE(IsMember("Staff", true, "carol"));
  EXPECT_TRUE(IsMember("Power Users", false, "carol"));
  std::vector<bool> added;
  for (const GroupInformationEntry& entry : command.GetMapping().GetGroups().GetEntries())
    added.push_back(entry.IsAdded());
  // In list order, true for Editors, Staff and Power Users, the three that took the account.
  // Skipped and failed groups stay in the list, unmarked.
  EXPECT_EQ(added, (std::vector<bool>{true, false, true, true, false, false}));

  // Undone from its undo record, which names its class and keeps no password.
  const filter_testing::Bytes record =
      filter_testing::Store([&](mfc::CArchive& archive) { archive.WriteObject(&command); });
  const std::string name = "AccountProfileCommand";
  EXPECT_NE(std::search(record.begin(), record.end(), name.begin(), name.end()), record.end());
  // ReadObject creates the object from the class named in the record, and the caller owns it. No
  // expected class is passed, so the cast below checks the type.
  std::unique_ptr<mfc::CObject> object;
  filter_testing::Load(record,
                       [&](mfc::CArchive& archive) { object.reset(archive.ReadObject(nullptr)); });
  auto* read_command = dynamic_cast<AccountProfileCommand*>(object.get());
  ASSERT_TRUE(read_command);
  AccountProfileCommand& read = *read_command;
  EXPECT_EQ(read.GetMapping().GetGroups(), command.GetMapping().GetGroups());
  EXPECT_EQ(read.GetMapping().GetDestinationAccount().GetString(), "corp\\carol");
  EXPECT_EQ(read.GetMapping().GetDestinationProfileKey(),
            command.GetMapping().GetDestinationProfileKey());
  EXPECT_FALSE(read.GetMapping().GetPassword().IsValid());
  // The account and profile existed before the command ran, so neither is recorded as created.
  // That is why the undo below ends the memberships but leaves carol's profile in place.
  EXPECT_FALSE(read.IsAccountCreated());
  EXPECT_FALSE(read.IsProfileCreated());
  // The record ends with the profile-created and account-created bytes.
  EXPECT_EQ(std::vector<unsigned char>(record.end() - 2, record.end()),
            (std::vector<unsigned char>{0, 0}));
  // Runs on the object read back, so what it needs must have come from the record; the missing
  // password does not hinder it.
  read.Undo();
  EXPECT_FALSE(IsMember("Editors", false, "carol"));
  EXPECT_FALSE(IsMember("Staff", true, "carol"));
  EXPECT_FALSE(IsMember("Power Users", false, "carol"));
  EXPECT_TRUE(ProfileExists("corp\\carol"));
}

TEST_F(AccountProfileCommandTest, LoadAndUnloadBracketTheProfilesHive) {
  AccountProfileCommand command(nullptr, "corp\\carol",
                                MappingOf("corp\\carol", Mapping::kSourceIsNT),
                                DomainSearchOrderListPtr(), false);
  // Nothing to load before the command has its account.
  EXPECT_TRUE(command.Load());
  ASSERT_TRUE(command.Execute());
  // AddAccount wrote Software\Sample into carol's NTUSER.DAT, so this key can be opened only while
  // that hive is loaded under the account's SID.
  const std::string hive =
      "HKEY_USERS\\" + account_testing::SidOf("CORP\\carol") + "\\Software\\Sample";
  // Execute alone does not leave the hive loaded. The same key is tried again after Load, when it
  // must open, and after Unload, when it must be gone.
  EXPECT_FALSE(RegistryKey(hive).Open(win::KEY_READ));
  ASSERT_TRUE(command.Load());
  EXPECT_TRUE(RegistryKey(hive).Open(win::KEY_READ));
  EXPECT_TRUE(LogsHold("Successfully loaded account for user: corp\\carol"));
  ASSERT_TRUE(command.Unload());
  EXPECT_FALSE(RegistryKey(hive).Open(win::KEY_READ));
  EXPECT_TRUE(LogsHold("Successfully unloaded account for user: corp\\carol"));
}

}  // namespace

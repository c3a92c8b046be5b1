// The source machine's account profile map on an XP machine whose logged-on administrator is
// "User", with the profiles of the local user Ann and of carol, an account of the domain CORP
// the machine joined, and the default user's.
#include "engine/accounts/source_account_profile_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/accounts/tests/account_machine.h"
#include "engine/testing/recording_log.h"
#include "servers/testing/server_machine_test.h"

namespace {

using Mapping = AccountProfileMapping;

class SourceAccountProfileMapTest : public server_testing::ServerMachineTest {
 protected:
  SourceAccountProfileMapTest() : ServerMachineTest("vrnl_srcmap_", "KYVAccountProfileNT.so") {}

  void SetUp() override {
    ServerMachineTest::SetUp();
    account_testing::AddCorpAccounts();
    ASSERT_EQ(win::AddGroup("Engineers", "", true), 0u);
    ASSERT_EQ(win::AddGroupMember("Engineers", "carol", true), 0u);
    ASSERT_EQ(win::AddGroupMember("Power Users", "CORP\\carol", false), 0u);
    ASSERT_EQ(win::AddGroup("Editors", "", false), 0u);
    ASSERT_EQ(win::AddGroupMember("Editors", "CORP\\carol", false), 0u);
  }

  // "id account flags" of every mapping.
  static std::vector<std::string> Describe(AccountProfileMap& map) {
    std::vector<std::string> lines;
    for (AccountProfileMap::Iterator it = map.Begin(); it.IsValid(); ++it) {
      const Mapping& mapping = it.GetMapping();
      lines.push_back(std::to_string(mapping.GetId()) + " " +
                      mapping.GetSourceAccount().GetString() + " " +
                      std::to_string(mapping.GetFlags()));
    }
    return lines;
  }

  RecordingLog log_;
};

TEST_F(SourceAccountProfileMapTest, EveryProfileIsMappedWithItsGroups) {
  // The logged-on user's domain that is only this computer's name is dropped.
  account_testing::SetText(account_testing::kWinlogon, "DefaultDomainName", "winpc");
  AccountProfileMapPtr map(new SourceAccountProfileMap(&log_));
  EXPECT_EQ(map->GetCurrentUser().GetString(), "User");
  EXPECT_EQ(map->GetComputer().GetString(), "CORP\\WINPC");
  ASSERT_TRUE(map->Build(StatusPtr()));

  // The administrator and the default user first, whether or not they have profiles; then every
  // profile, a domain account with its domain and without the local flag.
  // The profiles come in the order of their SIDs, which each machine draws at random.
  std::vector<std::string> described = Describe(*map);
  ASSERT_EQ(described.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(described.begin(), described.begin() + 2),
            (std::vector<std::string>{"1 Administrator 7", "2 Default User 5"}));
  std::vector<std::string> profiles;
  for (auto line = described.begin() + 2; line != described.end(); ++line)
    profiles.push_back(line->substr(line->find(' ') + 1));
  std::sort(profiles.begin(), profiles.end());
  EXPECT_EQ(profiles, (std::vector<std::string>{"Ann 7", "CORP\\carol 6", "User 7"}));
  const Mapping& ann = map->FindByAccount(AccountPath("Ann"), map->Begin()).GetMapping();
  EXPECT_EQ(ann.GetSourceSID(), account_testing::SidOf("Ann"));
  EXPECT_EQ(ann.GetSourceProfileKey(), "HKEY_USERS\\" + account_testing::SidOf("Ann"));
  EXPECT_EQ(ann.GetSourceHiveFile(), "C:\\Documents and Settings\\Ann\\NTUser.dat");

  const Mapping& carol = map->FindByAccount(AccountPath("CORP\\carol"), map->Begin()).GetMapping();
  GroupInformationList groups;
  groups.Add(GroupInformationEntry("Power Users", "BUILTIN", 6));
  groups.Add(GroupInformationEntry("Editors", "WINPC", 3));
  groups.Add(GroupInformationEntry("Domain Users", "CORP", 4));
  groups.Add(GroupInformationEntry("Engineers", "CORP", 4));
  EXPECT_EQ(carol.GetGroups(), groups);
  const std::vector<std::string> lines = log_.lines();
  const auto found = std::find(lines.begin(), lines.end(), "Groups found for CORP\\carol :");
  ASSERT_NE(found, lines.end());
  EXPECT_EQ(
      std::vector<std::string>(found + 1, found + 5),
      (std::vector<std::string>{"BUILTIN\\Power Users  type = 6", "WINPC\\Editors  type = 3",
                                "CORP\\Domain Users  type = 4", "CORP\\Engineers  type = 4"}));
  EXPECT_EQ(found[5], "AccountProfileMap::Added mapping: " + std::to_string(carol.GetId()) +
                          ", \"CORP\\carol\" -> \"\"");
}

TEST_F(SourceAccountProfileMapTest, AnOrdinaryUserBuildsNothing) {
  // A machine of its own, named otherwise: the servers keep what they found of an account (by
  // its SID, which the computer's name gives) for the life of the process.
  const std::filesystem::path clerk = dir_.string() + "-clerk";
  const std::string tool = VRNL_BINARY_DIR "/bin/winmachine ";
  ASSERT_EQ(std::system(("(" + tool + "create '" + clerk.string() +
                         "' --os xp --computer CLERKPC --user Clerk && " + tool + "group '" +
                         clerk.string() + "' delete Administrators Clerk) >/dev/null")
                            .c_str()),
            0);
  machine::SetCurrentRoot(clerk);
  account_testing::RegisterAccountServers();
  AccountProfileMapPtr map(new SourceAccountProfileMap(&log_));
  EXPECT_FALSE(map->Build(StatusPtr()));
  EXPECT_EQ(map->GetCount(), 0u);
  machine::SetCurrentRoot(dir_);
  std::filesystem::remove_all(clerk);
}

}  // namespace

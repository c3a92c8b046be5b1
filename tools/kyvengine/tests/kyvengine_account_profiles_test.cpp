// A Real-Time migration's account profiles over block 10: `kyvengine /W` serves source-xp, where
// the administrator Ann is logged on, with the profiles of Bob, of carol of the domain CORP the
// machine joined, and of the default user; netpeer on dest-xp reads the source's map and tree,
// a profile's path and shortcut maps, and switches the source's registry reads to one profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/source_account_profile_map.h"
#include "engine/accounts/tests/account_machine.h"
#include "engine/network/testing/archive_hex.h"
#include "platform/com/runtime.h"
#include "platform/mfc/archive.h"
#include "tools/kyvengine/tests/engine_process.h"

namespace {

using kyvengine_testing::AddressOf;
using kyvengine_testing::Engine;
using network_testing::Fields;
using network_testing::Peer;

class KyvengineAccountProfilesTest : public network_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-kyvengine-accounts-"));
    kyvengine_testing::WriteEngineOptions(Source(), kyvengine_testing::TestPort(), "");
    ASSERT_TRUE(kyvengine_testing::NameProgramFolder(Source()));
    machine::SetCurrentRoot(Source());
    account_testing::JoinCorp();
    account_testing::AddDefaultUserHive();
    account_testing::AddAccount("Bob", false, "Bob");
    account_testing::AddAccount("carol", true, "carol");
    // What the source serves, as this process builds it there.
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    {
      AccountProfileMapPtr map(new SourceAccountProfileMap());
      ASSERT_TRUE(map->Build(StatusPtr()));
      expected_map_ = new std::string(
          std::to_string(map->GetCount()) + " 0 " +
          ArchiveHex([&](mfc::CArchive& archive) { map->Serialize(archive, nullptr, nullptr); }));
      const AccountProfileTree::ExportFilter everything(true);
      const AccountProfileTreePtr tree = AccountProfileManager::BuildLocalTree();
      expected_tree_ = new std::string("0 " + ArchiveHex([&](mfc::CArchive& archive) {
                                         tree->Serialize(archive, &everything);
                                       }));
      ann_ = map->FindByAccount(AccountPath("Ann"), map->Begin()).GetMapping().GetId();
      bob_ = map->FindByAccount(AccountPath("Bob"), map->Begin()).GetMapping().GetId();
      bob_sid_ = new std::string(account_testing::SidOf("Bob"));
    }
    win::CoUninitialize();
  }
  static void TearDownTestSuite() {
    delete expected_map_;
    delete expected_tree_;
    delete bob_sid_;
    SampleMachinesTest::TearDownTestSuite();
  }

  inline static std::string* expected_map_ = nullptr;
  inline static std::string* expected_tree_ = nullptr;
  inline static std::string* bob_sid_ = nullptr;
  inline static std::int32_t ann_ = 0;
  inline static std::int32_t bob_ = 0;
};

TEST_F(KyvengineAccountProfilesTest, TheDestinationReadsAndPreparesTheSourcesProfiles) {
  Engine source(Source(), "/W");
  ASSERT_TRUE(source.WaitFor("Waiting for connection..."))
      << testing::PrintToString(source.Lines());
  const std::string owner = "read-value|HKEY_USERS\\" + *bob_sid_ + "\\Software\\Sample|Owner";
  Peer destination(
      Destination(),
      "connect " + AddressOf(Source()) + " --port " +
          std::to_string(kyvengine_testing::TestPort()) +
          " --linger 10000 --executor 'account-map;account-tree;account-request|9;multi-user;"
          "profile-maps|" +
          std::to_string(ann_) + ";profile-maps|5000;profile-prepare|" + std::to_string(ann_) +
          ";profile-switch|" + std::to_string(bob_) + ";" + owner + ";profile-switch|0;" + owner +
          "'");
  EXPECT_EQ(Fields(destination.ReadLine()).at("connected"), "1");
  EXPECT_EQ(destination.ReadLine(), "account-map " + *expected_map_);
  EXPECT_EQ(destination.ReadLine(), "account-tree " + *expected_tree_);
  // A request of no known code is refused; both machines support a multi-user migration.
  EXPECT_EQ(destination.ReadLine(), "request 9 87");
  EXPECT_EQ(destination.ReadLine(), "multi-user 1 1");

  // Ann's own folders and shortcuts, prepared on the source.
  std::string line = destination.ReadLine();
  std::istringstream words(line);
  std::string verb;
  std::int32_t id = 0;
  int folders = 0;
  int folders_error = -1;
  int shortcuts = 0;
  int shortcuts_error = -1;
  words >> verb >> id >> folders >> folders_error >> shortcuts >> shortcuts_error;
  EXPECT_EQ(verb, "profile-maps");
  EXPECT_EQ(id, ann_);
  EXPECT_GT(folders, 0) << line;
  EXPECT_EQ(folders_error, 0) << line;
  EXPECT_EQ(shortcuts_error, 0) << line;
  bool desktop = false;
  for (line = destination.ReadLine(); line.rfind("profile-folder ", 0) == 0;
       line = destination.ReadLine())
    desktop |= line == "profile-folder C:\\Documents and Settings\\Ann\\Desktop";
  EXPECT_TRUE(desktop);
  // No profile has id 5000.
  EXPECT_EQ(line, "profile-maps 5000 0 87 0 87");

  // Prepared here: Ann's account has its profile on dest-xp; her folders come from the source
  // and land in her profile here.
  line = destination.ReadLine();
  EXPECT_EQ(line.rfind("prepared " + std::to_string(ann_) + " 1 Ann ", 0), 0u) << line;
  EXPECT_NE(line, "prepared " + std::to_string(ann_) + " 1 Ann -1");
  desktop = false;
  for (line = destination.ReadLine(); line.rfind("prepared-folder ", 0) == 0;
       line = destination.ReadLine())
    desktop |= line ==
               "prepared-folder C:\\Documents and Settings\\Ann\\Desktop|C:\\Documents and "
               "Settings\\Ann\\Desktop";
  EXPECT_TRUE(desktop);

  // Bob's hive is loaded on the source while his profile is the context, and only then.
  EXPECT_EQ(line, "switched " + std::to_string(bob_) + " 1");
  EXPECT_EQ(destination.ReadLine(), "value 1 426f6200");
  EXPECT_EQ(destination.ReadLine(), "switched 0 1");
  EXPECT_NE(destination.ReadLine(), "value 1 426f6200");
  source.Interrupt();
}

}  // namespace

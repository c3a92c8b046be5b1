// Block 10 over a loopback pair of connections, served from an XP machine whose logged-on
// administrator is "User", with the profiles of Ann and Bob: the map and tree as the serving
// executor holds them, a profile's own maps, refused requests, the context switch, the
// notifications and the multi-user question.
#include "engine/accounts/account_profile_protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

#include "engine/accounts/account_profile_command_block.h"
#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/tests/filter_test_support.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/settings/settings_tree.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/mfc/archive.h"
#include "servers/accountprofile/tests/profile_test_support.h"

namespace {

using Block = AccountProfileCommandBlock;
using filter_testing::Bytes;

// Counts the requests it serves.
class CountingServer : public AccountProfileProtocol {
 public:
  // The count goes up before the base handles the block, so a test that has its answer already
  // sees the request counted.
  void OnRequest(CommandBlock* block) override {
    ++requests;
    AccountProfileProtocol::OnRequest(block);
  }
  // Atomic, so that a test can read it while the serving side may be counting.
  std::atomic<int> requests{0};
};

class AccountProfileProtocolTest : public AccountProfileTest {
 protected:
  // The server has to be advertised while the pair is set to its serving side, with the executor
  // already registered to answer for it. Only then does the pair turn to the asking side, from
  // which the tests send.
  void SetUp() override {
    AccountProfileTest::SetUp();
    for (const char* server :
         {"TalvoraSecurityAccess.so", "KYVShortcutMap.dll", "TalvoraStatusImpl.dll"})
      RegisterServer(server);
    // Ann's hive names her desktop folder.
    std::ofstream(Profiles() / "Ann" / "NTUSER.DAT")
        << "WINE REGISTRY Version 2\n\n[Software\\\\Sample] 0\n\"Owner\"=\"Ann\"\n\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell "
           "Folders] 0\n\"Desktop\"=\"C:\\\\Documents and Settings\\\\Ann\\\\Desktop\"\n";
    serving_.SetFlag(ExecutorThread::kSourceSide, true);
    ExecutorThreadManager::GetInstance().SetExecutorThread(&serving_);
    pair_.UseServing();
    ASSERT_TRUE(server_.Advertise());
    pair_.UseAsking();
  }
  // Goes backwards: serving stops first, then the global manager lets go of serving_, a member of
  // this fixture that must not stay registered after it is destroyed.
  void TearDown() override {
    server_.Cancel();
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    AccountProfileTest::TearDown();
  }

  // A notification, once the serving side has taken it.
  void Notify(const std::function<bool(AccountProfileProtocol&)>& send) {
    AccountProfileProtocol asker;
    ASSERT_TRUE(send(asker));
    // A notification brings no reply to wait for, so the test waits here before it looks at the
    // effect. A failed assertion in this helper ends the helper, not the test that called it.
    pair_.Serving().WaitUntilDelivered();
  }

  // Reads the serving executor's map directly, past the connection, as the standard to compare
  // answers with. It is built on first use.
  AccountProfileMapPtr ServedMap() {
    return serving_.GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), true);
  }
  std::int32_t IdOf(const std::string& account) {
    // The local pointer keeps the map alive while the iterator is in use. The account has to be in
    // the map, because the result is not checked.
    AccountProfileMapPtr map = ServedMap();
    return map->FindByAccount(AccountPath(account), map->Begin()).GetMapping().GetId();
  }
  // Marks the serving executor's three settings trees built; true while all still are.
  void BuildSettingsTrees() {
    for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind)
      serving_.GetSettingsTreeManager().GetCurrentTree(kind)->SetBuilt(true);
  }
  // One tree that is no longer built is enough for false, so a false result does not say that all
  // of them were cleared.
  bool SettingsTreesBuilt() {
    for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
      if (!serving_.GetSettingsTreeManager().GetCurrentTree(kind)->IsBuilt())
        return false;
    }
    return true;
  }

  // Members are destroyed in reverse order: the server goes before the pair it works over, and the
  // executor goes last.
  ExecutorThread serving_{ExecutorThread::NextNumber()};
  ProtocolPair pair_;
  CountingServer server_;
};

TEST_F(AccountProfileProtocolTest, TheMapAndTreeArriveAsTheServingExecutorHoldsThem) {
  AccountProfileMapPtr map(new AccountProfileMap());
  ASSERT_TRUE(AccountProfileProtocol().FetchMap(map));
  // Comparing the stored bytes covers everything the record holds, so no field has to be named
  // here.
  const Bytes served = filter_testing::Store(
      [&](mfc::CArchive& archive) { ServedMap()->Serialize(archive, nullptr, nullptr); });
  EXPECT_EQ(filter_testing::Store(
                [&](mfc::CArchive& archive) { map->Serialize(archive, nullptr, nullptr); }),
            served);
  EXPECT_EQ(map->GetCount(), 6u);  // the administrator, the default user, User, Ann, Bob, cyd

  AccountProfileTreePtr tree(new AccountProfileTree());
  ASSERT_TRUE(AccountProfileProtocol().FetchTree(tree));
  // One filter serves both sides, so a difference between the trees cannot come from the export
  // itself.
  const AccountProfileTree::ExportFilter everything(true);
  const AccountProfileTreePtr served_tree =
      serving_.GetAccountProfileManager().GetAccountProfileTree(StatusPtr(), true);
  EXPECT_EQ(
      filter_testing::Store([&](mfc::CArchive& archive) { tree->Serialize(archive, &everything); }),
      filter_testing::Store(
          [&](mfc::CArchive& archive) { served_tree->Serialize(archive, &everything); }));
}

TEST_F(AccountProfileProtocolTest, AProfilesOwnMapsAndRefusedRequests) {
  AccountProfileMapPtr map(new AccountProfileMap());
  ASSERT_TRUE(AccountProfileProtocol().FetchMap(map));
  AccountProfileMap::Iterator ann = map->FindById(IdOf("Ann"));
  ASSERT_TRUE(ann.IsValid());
  // The asker's mapping gets new maps of its own, so whatever they hold after the fetches came
  // over the connection.
  ann.GetMapping().SetPathMap(PathMapPtr(new PathMap()));
  ann.GetMapping().SetShortcutMap(ShortcutMapPtr(new ShortcutMap(true)));
  ASSERT_TRUE(AccountProfileProtocol().FetchPathMap(ann));
  ASSERT_TRUE(AccountProfileProtocol().FetchShortcutMap(ann));
  // Looked up after the fetches, since it is the request that makes the serving side prepare the
  // mapping and fill its maps.
  const AccountProfileMapping& served = ServedMap()->FindById(IdOf("Ann")).GetMapping();
  ASSERT_TRUE(served.GetPathMap());
  EXPECT_EQ(filter_testing::Store(
                [&](mfc::CArchive& archive) { ann.GetMapping().GetPathMap()->Serialize(archive); }),
            filter_testing::Store(
                [&](mfc::CArchive& archive) { served.GetPathMap()->Serialize(archive); }));
  // This folder is named in the hive written by SetUp, so finding it shows that the path map was
  // drawn from Ann's own registry.
  EXPECT_TRUE(ann.GetMapping()
                  .GetPathMap()
                  ->FindByPath(FilePath("C:\\Documents and Settings\\Ann\\Desktop"), true)
                  .IsValid());
  // The shortcut maps are compared by their number of mappings, not by content.
  EXPECT_EQ(ann.GetMapping().GetShortcutMap()->NumMappings(true),
            served.GetShortcutMap()->NumMappings(true));
  // The served mapping was prepared once, and its hive unloaded again.
  EXPECT_TRUE(
      ServedMap()->FindById(IdOf("Ann")).GetMapping().HasFlag(AccountProfileMapping::kPrepared));
  // An empty answer means that no other process sees the hive: serving a request loads it for the
  // preparation alone.
  EXPECT_EQ(OwnerSeenByAnotherProcess(sids_["Ann"]), "");

  // No mapping has id 5000.
  ann.GetMapping().SetId(5000);
  StatusPtr status(new Status(0, 100));
  EXPECT_FALSE(AccountProfileProtocol(status).FetchPathMap(ann));
  EXPECT_EQ(status->GetErrorCode(), 87u);

  // Request 9 has no object and no reply of its own: the base's reply carries the refusal.
  Block request = Block::MakeRequest(static_cast<Block::Request>(9));
  AccountProfileProtocol asker(status);
  EXPECT_EQ(asker.CreateReplyBlock(&request, 8192, 0, 0, 87), nullptr);
  const NetworkCommand completion;
  ASSERT_TRUE(asker.SendRequest(&completion, request));
  // The refusal comes back with the reply, so the status is read only after this wait.
  NetworkCommand(status.get()).Wait();
  EXPECT_EQ(status->GetErrorCode(), 87u);
}

TEST_F(AccountProfileProtocolTest, AContextSwitchLoadsThatProfileUntilTheNext) {
  // The destination's mappings, complete once they have a destination account.
  AccountProfileMapping ann;
  // The id is the link between the machines: it picks the serving side's mapping, from which the
  // profile to load is taken.
  ann.SetId(IdOf("Ann"));
  ann.SetDestinationAccount(AccountPath("Ann"));
  AccountProfileMapping bob;
  bob.SetId(IdOf("Bob"));
  // The null entry stands for a switch to no profile at all.
  AccountProfileMapping* switches[] = {&ann, &bob, nullptr};
  Notify([&](AccountProfileProtocol& asker) { return asker.SendContextSwitch(switches[0]); });
  EXPECT_NE(OwnerSeenByAnotherProcess(sids_["Ann"]).find("REG_SZ    Ann"), std::string::npos);
  // An incomplete mapping switches to no profile.
  Notify([&](AccountProfileProtocol& asker) { return asker.SendContextSwitch(switches[1]); });
  // Bob's mapping has no destination account yet, so his hive is not loaded, but the request still
  // ends Ann's context.
  EXPECT_EQ(OwnerSeenByAnotherProcess(sids_["Ann"]), "");
  EXPECT_EQ(OwnerSeenByAnotherProcess(sids_["Bob"]), "");
  // With the account filled in, the very same mapping is complete and the switch goes through.
  bob.SetDestinationAccount(AccountPath("Bob"));
  Notify([&](AccountProfileProtocol& asker) { return asker.SendContextSwitch(switches[1]); });
  EXPECT_NE(OwnerSeenByAnotherProcess(sids_["Bob"]).find("REG_SZ    Bob"), std::string::npos);
  Notify([&](AccountProfileProtocol& asker) { return asker.SendContextSwitch(switches[2]); });
  // A switch to null unloads the last profile, so none stays loaded after the final notification.
  EXPECT_EQ(OwnerSeenByAnotherProcess(sids_["Bob"]), "");
}

TEST_F(AccountProfileProtocolTest, NotificationsClearTheSettingsTreesOnlyWhenSomethingChanged) {
  BuildSettingsTrees();
  // The executor is already in single-user mode, so this notification changes nothing and the
  // trees stay as they are.
  Notify([](AccountProfileProtocol& asker) { return asker.SendCurrentOrMulti(false); });
  EXPECT_TRUE(SettingsTreesBuilt());
  // A real change of mode makes the settings trees out of date, and they have to be built again.
  Notify([](AccountProfileProtocol& asker) { return asker.SendCurrentOrMulti(true); });
  EXPECT_TRUE(serving_.IsMultiUser());
  EXPECT_FALSE(SettingsTreesBuilt());

  const AccountProfileTreePtr tree =
      serving_.GetAccountProfileManager().GetAccountProfileTree(StatusPtr(), true);
  AccountProfileTree::Node* ann = nullptr;
  // The tree is the serving executor's own, so the node found here shows directly what a
  // notification did to it.
  for (AccountProfileTree::Walker walker(&tree->GetRoot()); !walker.AtEnd(); walker.Advance()) {
    if (walker.Get()->value.GetName() == "Ann")
      ann = walker.Get();
  }
  ASSERT_TRUE(ann);
  const std::string path = AccountProfileTree::PathOf(*ann);
  // The change of mode above cleared the trees, so they are marked built again before the next
  // check.
  BuildSettingsTrees();
  // No node has this path, so the request is dropped without touching Ann's state or the settings
  // trees.
  Notify([&](AccountProfileProtocol& asker) { return asker.SendCheck(path + "x", true); });
  EXPECT_TRUE(SettingsTreesBuilt());
  EXPECT_EQ(ann->value.GetState(), AccountProfileObject::Unselected);
  // With the right path Ann becomes selected, and as this changes what the settings trees should
  // show, they are cleared.
  Notify([&](AccountProfileProtocol& asker) { return asker.SendCheck(path, true); });
  EXPECT_EQ(ann->value.GetState(), AccountProfileObject::Selected);
  EXPECT_FALSE(SettingsTreesBuilt());
}

TEST_F(AccountProfileProtocolTest, TheOtherMachineIsAskedOncePerConnection) {
  // Only the addresses count as connection keys. Both values are 0, yet they are two different
  // connections.
  const int first_key = 0;
  const int second_key = 0;
  EXPECT_TRUE(SystemSupportsMultiUser(true, &first_key, true));
  // The second question under the same key is answered from what the first one learned, so the
  // server has seen one request.
  EXPECT_TRUE(SystemSupportsMultiUser(true, &first_key, true));
  EXPECT_EQ(server_.requests, 1);
  // A new key means a new connection, possibly to another machine, so the server is asked again
  // and the count reaches 2.
  EXPECT_TRUE(SystemSupportsMultiUser(true, &second_key, true));
  EXPECT_EQ(server_.requests, 2);
  // False asks about this machine, which is answered without the connection; the count stays at 2.
  EXPECT_TRUE(SystemSupportsMultiUser(false, &first_key, true));
  EXPECT_EQ(server_.requests, 2);
}

}  // namespace

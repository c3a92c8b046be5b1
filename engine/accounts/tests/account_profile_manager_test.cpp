// The account profile manager and the profile context on a sample XP machine whose logged-on
// user is "User", with the profiles of Ann, Bob and of Cyd, whose account is gone.
#include "engine/accounts/account_profile_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/account_profile_context.h"
#include "engine/accounts/tests/prepared_profile_map.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/peer_executor.h"
#include "engine/testing/recording_log.h"
#include "servers/accountprofile/tests/profile_test_support.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"

namespace {

using Node = AccountProfileTree::Node;
using Object = AccountProfileObject;

// Expected paths are put together from GetGroupName, so they follow whatever text that function
// returns for a group. Each constant builds on kAll, which has to be defined first because
// constants in one file are initialised from top to bottom.
const std::string kAll = Object::GetGroupName(Object::kAllProfilesName);
const std::string kDomain = kAll + "\\" + Object::GetGroupName(Object::kDomainProfilesName);
const std::string kLocal = kAll + "\\" + Object::GetGroupName(Object::kLocalProfilesName);
const std::string kSpecial = kAll + "\\" + Object::GetGroupName(Object::kSpecialProfilesName);

// Every node below the root as "path kind state".
std::vector<std::string> Describe(AccountProfileTree& tree) {
  std::vector<std::string> lines;
  // The walker starts on the root itself; the Advance in the loop's first clause steps past it, so
  // the root gets no line.
  AccountProfileTree::Walker walker(&tree.GetRoot());
  for (walker.Advance(); !walker.AtEnd(); walker.Advance()) {
    const Node& node = *walker.Get();
    // Cutting kAll off the front leaves the top group with an empty path, so its line starts with
    // the space: " 5 1". A node under it reads "\\<local group>\\Ann 1 1". substr would throw for
    // a path shorter than kAll.
    lines.push_back(AccountProfileTree::PathOf(node).substr(kAll.size()) + " " +
                    std::to_string(node.value.GetKind()) + " " +
                    std::to_string(node.value.GetState()));
  }
  return lines;
}

class AccountProfileManagerTest : public AccountProfileTest {
 protected:
  void SetUp() override {
    AccountProfileTest::SetUp();
    RegisterServer("KYVShortcutMap.dll");
    RegisterServer("TalvoraStatusImpl.dll");
    // The log slot is given the address of a fixture member, so TearDown has to empty it before
    // the fixture is destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
  }
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    AccountProfileTest::TearDown();
  }

  RecordingLog debug_log_;
  ExecutorThread executor_{1001};
  // Declared after executor_ because members are constructed in declaration order and this one is
  // built from the executor.
  AccountProfileManager manager_{executor_};
};

TEST_F(AccountProfileManagerTest, TheLocalTreeGroupsTheMachinesProfiles) {
  // The second argument asks for the tree to be built if need be. A null status is accepted here.
  AccountProfileTreePtr tree = manager_.GetAccountProfileTree(StatusPtr(), true);
  const std::string local = "\\" + Object::GetGroupName(Object::kLocalProfilesName);
  const std::string special = "\\" + Object::GetGroupName(Object::kSpecialProfilesName);
  // Cyd's account is gone: an orphan named after its folder; the default user is special.
  EXPECT_EQ(Describe(*tree), (std::vector<std::string>{
                                 " 5 1",
                                 local + " 3 1",
                                 local + "\\Ann 1 1",
                                 local + "\\Bob 1 1",
                                 local + "\\cyd (cyd.OLDPC.001) 4 1",
                                 local + "\\User 1 1",
                                 special + " 3 1",
                                 special + "\\Default User 1 1",
                             }));
  // Without the build flag the manager hands out the tree it already holds, so the pointer is the
  // same as the one above.
  EXPECT_EQ(manager_.GetAccountProfileTree(StatusPtr(), false), tree);
}

TEST_F(AccountProfileManagerTest, OnlyTheLoggedOnUserCanBeKept) {
  // Asked first without building, the tree stays empty: there is no node of the user.
  EXPECT_TRUE(manager_.GetAccountProfileTree(StatusPtr(), false)->GetRoot().children.empty());
  // The choice keeps the user's node and drops the rest, so it fails while the tree holds no such
  // node.
  EXPECT_FALSE(manager_.SelectLoggedOnUserOnly());
  // The earlier request settled the matter for this manager: asking for a build now still gives an
  // empty tree, and the map below stays empty too, though the map object itself exists.
  EXPECT_TRUE(manager_.GetAccountProfileTree(StatusPtr(), true)->GetRoot().children.empty());
  EXPECT_TRUE(manager_.GetAccountProfileMap(StatusPtr(), false));
  EXPECT_EQ(manager_.GetAccountProfileMap(StatusPtr(), true)->GetCount(), 0u);

  // A second manager on the same executor starts afresh and builds first, so the user's node is
  // there when the choice is made.
  AccountProfileManager built(executor_);
  built.GetAccountProfileTree(StatusPtr(), true);
  ASSERT_TRUE(built.SelectLoggedOnUserOnly());
  AccountProfileTreePtr tree = built.GetAccountProfileTree(StatusPtr(), false);
  const std::string local = "\\" + Object::GetGroupName(Object::kLocalProfilesName);
  // Ann, Bob, the orphan and the whole special group are gone. What remains is the chain from the
  // top group to User, and the state numbers have moved as well: the groups from 1 to 2, User from
  // 1 to 0.
  EXPECT_EQ(Describe(*tree),
            (std::vector<std::string>{" 5 2", local + " 3 2", local + "\\User 1 0"}));
  EXPECT_TRUE(built.IsSingleProfileSelected());
}

TEST_F(AccountProfileManagerTest, AContextLoadsTheHiveAndChainsTheMaps) {
  // The map pointer takes the object over; this raw pointer is kept to read the recorded switches
  // later and must not be deleted.
  auto* prepared = new PreparedProfileMap();
  AccountProfileMapPtr map(prepared);
  AccountProfileMapping ann;
  ann.SetSourceAccount(AccountPath("WINPC\\Ann"));
  ann.SetPathMap(PathMapPtr(new PathMap()));
  ann.SetShortcutMap(ShortcutMapPtr(new ShortcutMap(true)));
  AccountProfileMap::Iterator position = map->Add(ann);

  PathMapPtr client(new PathMap());
  PathMapPtr earlier_chain(new PathMap());
  // An earlier chain is set so that the end of the context can be told apart: it has to put this
  // map back, not merely drop its own.
  client->SetChained(earlier_chain);
  ShortcutMapPtr scripts = executor_.GetScriptState().GetShortcutMap(StatusPtr(), true);
  const ShortcutMapPtr earlier_child = scripts->GetChildMap();
  {
    // The context works by scope. Its constructor loads the profile and hooks in the mapping's two
    // maps, and its destructor undoes both, so the inner block ends before the restored state is
    // checked.
    AccountProfileContext context(StatusPtr(), executor_, client, map, position);
    EXPECT_TRUE(context.IsSelected());
    EXPECT_NE(OwnerSeenByAnotherProcess(sids_["Ann"]).find("REG_SZ    Ann"), std::string::npos);
    EXPECT_EQ(client->GetChained(), position.GetMapping().GetPathMap());
    // The child map is compared by its interface, not by the ShortcutMapPtr.
    EXPECT_EQ(scripts->GetChildMap()->GetInterface(),
              position.GetMapping().GetShortcutMap()->GetInterface());
  }
  EXPECT_EQ(OwnerSeenByAnotherProcess(sids_["Ann"]), "");
  EXPECT_EQ(client->GetChained(), earlier_chain);
  // Checks whether a child map is there, as before the context, not that it is the same one.
  EXPECT_EQ(scripts->HasChildMap(), static_cast<bool>(earlier_child));
  // Ann was added without an id and got the first one, 1024. The switch to her is recorded under
  // it, and the switch back to no profile as 0.
  EXPECT_EQ(prepared->switches, (std::vector<std::int32_t>{1024, 0}));

  // A profile that cannot be prepared is not loaded.
  AccountProfileMapPtr plain(new AccountProfileMap());
  // Despite the variable's name this is Ann's mapping again, in a map that does not prepare it.
  // That is why the check below looks at Ann's SID: hers is the hive that would have been loaded.
  AccountProfileMap::Iterator bob = plain->Add(ann);
  {
    // A failed selection does not throw; IsSelected is how a caller learns of it, and the debug
    // log gets a line.
    AccountProfileContext context(StatusPtr(), executor_, client, plain, bob);
    EXPECT_FALSE(context.IsSelected());
    EXPECT_EQ(OwnerSeenByAnotherProcess(sids_["Ann"]), "");
  }
  const std::vector<std::string> lines = debug_log_.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("failed to select"), std::string::npos);
}

TEST_F(AccountProfileManagerTest, ANonNTSourcesCommonFoldersAreAppliedAgainForEachProfile) {
  // A Windows 98 source's all-users Start Menu and Desktop, and its My Documents, each holding
  // an entry that an earlier profile's pass applied.
  const std::string kStartMenu = "C:\\WINDOWS\\Start Menu";
  const std::string kDesktop = "C:\\WINDOWS\\Desktop";
  const std::string kDocuments = "C:\\My Documents";
  // Only a connected executor with a non-NT source clears the flags. The other two cases change
  // one condition each, so each condition is shown to be needed.
  struct Case {
    bool connected;
    bool source_nt;
    bool cleared;
  } cases[] = {
      {true, false, true},
      {true, true, false},
      {false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "connected " << c.connected << " nt " << c.source_nt);
    auto storage = std::make_unique<MemoryStorage>();
    ASSERT_TRUE(storage->Create());
    PeerExecutor executor(true, c.connected, std::move(storage));
    executor.GetScriptState().SetSourceShortcutMap(ShortcutMapPtr(new ShortcutMap(true)));
    const FileCatalogPtr& catalog = executor.GetFileCatalog();
    // Every entry starts with kApplied set. Whatever the flag shows after the context has ended is
    // therefore the context's doing.
    for (const std::string& folder : {kStartMenu, kDesktop, kDocuments})
      ASSERT_TRUE(catalog
                      ->Change(FilePath(folder), FileKYV("entry.lnk", KYV::kValue | KYV::kApplied,
                                                         FileKYV::kFile, 0x20))
                      ->IsValid());

    AccountProfileMapPtr map(new PreparedProfileMap());
    AccountProfileMapping ann;
    ann.SetId(AccountProfileMapping::kFirstId);
    ann.SetSourceAccount(AccountPath("WINPC\\Ann"));
    // Whether the source is NT is read from the profile's mapping, so the flag is set there and
    // not on the executor.
    ann.SetFlag(AccountProfileMapping::kSourceIsNT, c.source_nt);
    PathMapPtr profile_paths(new PathMap());
    const std::pair<std::int32_t, std::string> folders[] = {
        {PathMapping::kShellFolderIdBase + 22, kStartMenu},
        {PathMapping::kShellFolderIdBase + 25, kDesktop},
        {PathMapping::kShellFolderIdBase + 5, kDocuments}};
    // Source and destination are the same folder, so the mapping names the folder without moving
    // it.
    for (const auto& [id, source] : folders) {
      PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, id));
      mapping->SetSourcePath(FilePath(source));
      mapping->SetDestinationPath(FilePath(source));
      ASSERT_TRUE(profile_paths->Add(mapping).IsValid());
    }
    ann.SetPathMap(profile_paths);
    ann.SetShortcutMap(ShortcutMapPtr(new ShortcutMap(true)));
    {
      // The context is gone again before the flags are read; they have to keep their new value
      // after it ends.
      AccountProfileContext context(StatusPtr(), executor, PathMapPtr(new PathMap()), map,
                                    map->Add(ann));
      ASSERT_TRUE(context.IsSelected());
    }
    // The entry has to exist, because the result of Find is used without a check.
    auto applied = [&](const std::string& folder) {
      return (catalog->Find(FilePath(folder + "\\entry.lnk"), 1, false, false)->Get().GetFlags() &
              KYV::kApplied) != 0;
    };
    EXPECT_EQ(applied(kStartMenu), !c.cleared);
    EXPECT_EQ(applied(kDesktop), !c.cleared);
    // My Documents is the counter-example: it is mapped like the other two folders, yet its entry
    // stays applied even in the case that clears them.
    EXPECT_TRUE(applied(kDocuments));
  }
}

}  // namespace

// The drive pass in multi-user mode on a sample XP machine with the profiles of Ann and Bob: each
// selected profile remembers the drives of its own path map, and a drive of the executor's map
// only once, in the hive of the profile, which the system reads at the profile's next logon.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/connect_drive_account_profile_tree_evaluator.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/accounts/tests/prepared_profile_map.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/options_manager.h"
#include "engine/testing/recording_log.h"
#include "servers/accountprofile/tests/profile_test_support.h"

namespace {

using Object = AccountProfileObject;

// The destination is left empty for the caller to set. The provider given here differs from the
// name later found in the hive, Microsoft Windows Network.
PathMappingPtr RemoteDrive(const std::string& source, const std::string& share) {
  PathMappingPtr mapping(new PathMapping(PathMapping::kDrive, 0));
  mapping->SetSourcePath(FilePath(source));
  mapping->SetSourceVolumeType(PathMapping::kRemoteVolume);
  mapping->SetNetworkPath(UNCPath(share));
  mapping->SetProvider("Microsoft Network");
  return mapping;
}

// Sets up a multi-user executor on its destination side, with logs the tests own, and offers
// helpers that add selected profiles and read their hives back from disk.
class ConnectDriveProfilesTest : public AccountProfileTest {
 protected:
  void SetUp() override {
    AccountProfileTest::SetUp();
    for (const char* server :
         {"KYVShortcutMap.dll", "TalvoraStatusImpl.dll", "VrnlXmlParser.dll", "KYVXMLAccess.dll"})
      RegisterServer(server);
    ASSERT_TRUE(OptionsManager::Initialize());
    // The log slots are static and receive pointers to members of this fixture, so TearDown has to
    // clear them before those members are destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
    executor_.SetMultiUser(true);
  }
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    // Initialize and Uninitialize come in pairs, and one Uninitialize may not release the last
    // instance. Repeating until GetInstance returns null keeps options from leaking into the next
    // test.
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    AccountProfileTest::TearDown();
  }

  // A selected profile whose own path map holds `drive`; its hive is where it is loaded.
  void AddProfile(AccountProfileMap& map, const std::string& name, const PathMappingPtr& drive) {
    // The destination account gets the DEST domain in front of the name, which is the user name
    // later expected in the hive: DEST\Ann for Ann.
    AccountProfileMapping mapping;
    mapping.SetSourceAccount(AccountPath(name));
    mapping.SetSourceSID(sids_[name]);
    mapping.SetDestinationAccount(AccountPath("DEST\\" + name));
    AccountProfile profile;
    profile.SetUserName(name);
    // The profile is resolved from its user name before its loaded key path is read; that path
    // tells the mapping where the hive can be reached.
    profile.Resolve();
    mapping.SetDestinationProfileKey(profile.GetLoadedProfileKeyPath());
    PathMapPtr own(new PathMap);
    // Each profile's drive lands on K:, which is no conflict because every profile has a path map
    // and a hive of its own.
    own->Add(drive).GetMapping()->SetDestinationPath(FilePath("K:\\"));
    mapping.SetPathMap(own);
    map.Add(mapping);
    // Adding the mapping is not enough: the profile must also be selected in the tree, where it is
    // found by group path and name.
    executor_.GetAccountProfileManager()
        .GetAccountProfileTree(StatusPtr(), true)
        ->FindByPath(kLocal + "\\" + name)
        ->value.SetState(Object::Selected);
  }

  // Reads the hive file from disk instead of asking the registry, which shows that the drives were
  // really stored there. The tests search its raw text, in which backslashes are doubled.
  std::string HiveText(const std::string& name) const {
    std::ifstream hive(Profiles() / name / "NTUSER.DAT", std::ios::binary);
    std::ostringstream text;
    text << hive.rdbuf();
    return text.str();
  }

  const std::string kLocal = Object::GetGroupName(Object::kAllProfilesName) + "\\" +
                             Object::GetGroupName(Object::kLocalProfilesName);
  RecordingLog debug_log_;
  RecordingLog event_log_;
  ExecutorThread executor_{1001};
};

TEST_F(ConnectDriveProfilesTest, EachProfileRemembersItsDrivesInItsOwnHive) {
  AccountProfileMapPtr map(new PreparedProfileMap);
  // The prepared map is installed before the tree is first requested, and AddProfile fills the
  // same object afterwards.
  executor_.GetAccountProfileManager().SetAccountProfileMap(map);
  // Both profiles use K: but with different shares, so a connection written to the wrong hive
  // would be noticed.
  AddProfile(*map, "Ann", RemoteDrive("K:\\", "\\\\SERVER\\ann"));
  AddProfile(*map, "Bob", RemoteDrive("K:\\", "\\\\SERVER\\bob"));
  executor_.GetAccountProfileManager().GetAccountProfileTree(StatusPtr(), true)->UpdateStates();
  // A drive of the executor's own map goes to the first profile only.
  PathMapPtr shared = executor_.GetPathMapManager().GetPathMap(StatusPtr(), true);
  shared->Add(RemoteDrive("S:\\", "\\\\SERVER\\shared"))
      .GetMapping()
      ->SetDestinationPath(FilePath("S:\\"));

  ConnectDriveAccountProfileTreeEvaluator evaluator(executor_);
  ASSERT_TRUE(evaluator.Evaluate(StatusPtr()));
  const std::string ann = HiveText("Ann");
  const std::string bob = HiveText("Bob");
  // Backslashes are escaped twice, once by the hive text and once by C++. The eight before SERVER
  // are four in the file and stand for the two that begin a share path.
  EXPECT_NE(ann.find("\"RemotePath\"=\"\\\\\\\\SERVER\\\\ann\""), std::string::npos) << ann;
  EXPECT_NE(ann.find("\"UserName\"=\"DEST\\\\Ann\""), std::string::npos) << ann;
  EXPECT_NE(ann.find("\"ProviderName\"=\"Microsoft Windows Network\""), std::string::npos);
  EXPECT_NE(ann.find("\\\\SERVER\\\\shared"), std::string::npos);
  EXPECT_NE(bob.find("\"RemotePath\"=\"\\\\\\\\SERVER\\\\bob\""), std::string::npos) << bob;
  // The shared drive went to Ann, who was added first. Finding it here as well would mean that it
  // was remembered twice.
  EXPECT_EQ(bob.find("\\\\SERVER\\\\shared"), std::string::npos);
}

}  // namespace

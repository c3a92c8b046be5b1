// The destination's account profile map: the domain search order, and the destination accounts
// it chooses on an XP machine joined to CORP (the local user Ann, the CORP account carol) and on
// a Windows 98 machine.
#include "engine/accounts/destination_account_profile_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/path_mapping.h"
#include "engine/accounts/tests/account_machine.h"
#include "engine/testing/recording_log.h"
#include "servers/testing/server_machine_test.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

using Mapping = AccountProfileMapping;

// An account of an NT source that the source could resolve. The local variant adds one more bit,
// and a Windows 9x account is resolved without the NT bit.
constexpr std::uint32_t kNT = Mapping::kSourceIsNT | Mapping::kSourceResolved;
constexpr std::uint32_t kLocalNT = kNT | Mapping::kSourceIsLocal;
constexpr std::uint32_t kWindows9x = Mapping::kSourceResolved;

// One account as the source describes it. The SID may be empty, as it is for the Windows 9x rows
// and Default User.
struct Source {
  std::int32_t id;
  std::string account;
  std::string sid;
  std::uint32_t flags;
};

using DestinationMapPtr = ShareableReferenceCounterPtr<DestinationAccountProfileMap>;

// A map as the source sends it: from SOURCE-PC of the domain corp, built by Ann.
DestinationMapPtr MapOf(const std::vector<Source>& sources, Log* log) {
  DestinationMapPtr map(new DestinationAccountProfileMap(log));
  // The domain is written in lower case on purpose: the search order turns it into CORP, where it
  // falls together with this machine's own domain.
  map->SetComputer(AccountPath("corp\\SOURCE-PC"));
  map->SetCurrentUser(AccountPath("Ann"));
  for (const Source& source : sources) {
    Mapping mapping;
    mapping.SetId(source.id);
    mapping.SetSourceAccount(AccountPath(source.account));
    mapping.SetSourceSID(source.sid);
    // The row's flags are combined bits cast to the enum, so a single call sets several of them;
    // kLocalNT, for example, carries three.
    mapping.SetFlag(static_cast<Mapping::Flag>(source.flags), true);
    map->Add(mapping);
  }
  return map;
}

// A map of folder mappings by id, each with its source folder.
PathMapPtr FolderMap(const std::vector<std::pair<std::int32_t, std::string>>& folders) {
  // No destinations are set: the tests use these maps only to say which folder belongs to which
  // id.
  PathMapPtr map(new PathMap());
  for (const auto& [id, folder] : folders) {
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, id));
    mapping->SetSourcePath(FilePath(folder));
    map->Add(mapping);
  }
  return map;
}

// "id destination-account destination-sid" of every mapping.
std::vector<std::string> Destinations(AccountProfileMap& map) {
  std::vector<std::string> lines;
  for (AccountProfileMap::Iterator it = map.Begin(); it.IsValid(); ++it) {
    const Mapping& mapping = it.GetMapping();
    // The three parts are joined by single spaces, so an account without a SID leaves a space at
    // the end of its line, as in "1027 zed ".
    lines.push_back(std::to_string(mapping.GetId()) + " " +
                    mapping.GetDestinationAccount().GetString() + " " +
                    mapping.GetDestinationSID());
  }
  return lines;
}

TEST(DomainSearchOrderListTest, NamesAreUpperCaseWithoutRepeatsOrBlanks) {
  DomainSearchOrderList list;
  // Five names go in and two stay: corp and the second CORP repeat the first, the empty name is
  // skipped, and Sales is stored as SALES in its place of first arrival.
  for (const char* domain : {"CORP", "corp", "", "Sales", "CORP"})
    list.AddDomain(domain);
  EXPECT_EQ(list.GetDomains(), (std::vector<std::string>{"CORP", "SALES"}));

  // The number given to the recording log decides whether the dump appears: at 1 the heading and
  // the tab-indented names are written, at 0 nothing is.
  RecordingLog log(1);
  list.Dump(&log);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Domain search order:", "\tCORP", "\tSALES"}));
  RecordingLog quiet(0);
  list.Dump(&quiet);
  EXPECT_TRUE(quiet.lines().empty());
}

// Runs on a machine served by the NT account profile server, with the CORP accounts added.
class DestinationAccountProfileMapTest : public server_testing::ServerMachineTest {
 protected:
  DestinationAccountProfileMapTest()
      : ServerMachineTest("vrnl_dstmap_", "KYVAccountProfileNT.so") {}

  void SetUp() override {
    // The machine has to exist before accounts can be added to it, so the base class goes first.
    ServerMachineTest::SetUp();
    account_testing::AddCorpAccounts();
  }

  RecordingLog log_;
};

TEST_F(DestinationAccountProfileMapTest, EachSourceAccountFindsItsDestinationAccount) {
  // The SIDs are looked up at run time, so the expectations follow whatever the test machine
  // assigned to the accounts.
  const std::string carol = account_testing::SidOf("CORP\\carol");
  const std::string ann = account_testing::SidOf("Ann");
  // The rows cover the ways an account can be matched. The local accounts carry source SIDs
  // beginning S-1-5-21-7-7-7, which must not survive: Build replaces them with the SIDs of the
  // accounts of the same name here. Carol appears twice, once with domain and SID and once by bare
  // name, and both rows must end at the same account.
  DestinationMapPtr map = MapOf(
      {
          {1, "Administrator", "S-1-5-21-7-7-7-500", kLocalNT},
          {2, "Default User", "", Mapping::kSourceIsNT},
          // A local account of the source, resolved here by its name.
          {1024, "Ann", "S-1-5-21-7-7-7-1001", kLocalNT},
          // A domain account keeps its domain and SID.
          {1025, "CORP\\carol", carol, kNT},
          // A Windows 9x source names no domain: the search order finds CORP\carol.
          {1026, "carol", "", kWindows9x},
          // Nobody of that name anywhere: the source's name stays.
          {1027, "zed", "", kWindows9x},
      },
      &log_);
  ASSERT_TRUE(map->Build(StatusPtr()));
  EXPECT_EQ(Destinations(*map), (std::vector<std::string>{
                                    "1 Administrator " + account_testing::SidOf("Administrator"),
                                    "2 Default User ",
                                    "1024 Ann " + ann,
                                    "1025 CORP\\carol " + carol,
                                    "1026 CORP\\carol " + carol,
                                    "1027 zed ",
                                }));
  // The profile key is formed from the destination SID, not from the one the source sent.
  EXPECT_EQ(map->FindById(1024).GetMapping().GetDestinationProfileKey(), "HKEY_USERS\\" + ann);
  // The search order: this machine's domain, the source's (the same), this computer.
  EXPECT_EQ(map->GetDomainSearchOrder()->GetDomains(), (std::vector<std::string>{"CORP", "WINPC"}));
  const std::vector<std::string> lines = log_.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "AccountProfileMap::Mapped mapping: 1024, \"Ann\" -> \"Ann\""),
            lines.end());
  const auto order = std::find(lines.begin(), lines.end(), "Domain search order:");
  // Stops the test if the heading is missing, because the iterator arithmetic below starts from it
  // and takes the two lines that follow.
  ASSERT_NE(order, lines.end());
  EXPECT_EQ(std::vector<std::string>(order + 1, order + 3),
            (std::vector<std::string>{"\tCORP", "\tWINPC"}));

  // Built again, the mapped accounts stay as they are.
  map->FindById(1027).GetMapping().SetDestinationAccount(AccountPath("kept"));
  // The second run could still search for zed, but it leaves an account that is already mapped
  // alone, so the replaced name survives.
  ASSERT_TRUE(map->Build(StatusPtr()));
  EXPECT_EQ(map->FindById(1027).GetMapping().GetDestinationAccount().GetString(), "kept");
}

// On this XP machine the call succeeds for a profile that was neither created nor loaded by the
// test. The Windows 98 test further down shows the values the same method writes there.
TEST_F(DestinationAccountProfileMapTest, CreatingShellFoldersIsOnlyForWindows9x) {
  AccountProfile ann;
  ann.SetUserName("Ann");
  const PathMapPtr profile_map = FolderMap({{90, "C:\\WINDOWS\\Profiles\\Ann\\Application Data"}});
  DestinationAccountProfileMap map;
  EXPECT_TRUE(map.CreateShellFolders(StatusPtr(new Status(0, 100)),
                                     FolderMap({{32, "C:\\WINDOWS"}}), profile_map, ann));
}

TEST_F(DestinationAccountProfileMapTest, APreparedProfileIsLeftAsItIs) {
  DestinationMapPtr map = MapOf({{1024, "Ann", "", kLocalNT}}, nullptr);
  const AccountProfileMap::Iterator ann = map->FindById(1024);
  // The flag is set by hand, so PrepareProfile meets a mapping that claims to be finished although
  // it has neither a path map nor a destination.
  ann.GetMapping().SetFlag(Mapping::kPrepared, true);
  // No executor is needed: nothing is ensured, loaded or filled.
  StatusPtr status(new Status(0, 100));
  EXPECT_TRUE(map->PrepareProfile(status, nullptr, ann));
  EXPECT_FALSE(ann.GetMapping().GetPathMap());
  EXPECT_FALSE(ann.GetMapping().IsMapped());
  // Cancellation wins over the prepared flag: the same call that just succeeded now returns false.
  status->SetCancelled(true);
  EXPECT_FALSE(map->PrepareProfile(status, nullptr, ann));
}

// The same map on a Windows 98 machine, where accounts have no domain or SID and profiles lie
// below the Windows folder.
class Windows98DestinationTest : public server_testing::ServerMachineTest {
 protected:
  Windows98DestinationTest()
      : ServerMachineTest("vrnl_dstmap98_", "KYVAccountProfile9x.so", Traits()) {}

  // Static because its result is passed to the base class constructor, at a time when no member of
  // this object exists yet.
  static machine::MachineTraits Traits() {
    machine::MachineTraits traits;
    traits.os = machine::OsVersion::kWin98;
    traits.computer = "OLDPC";
    return traits;
  }
};

TEST_F(Windows98DestinationTest, ShellFoldersOfAProfileBelowTheWindowsFolderAreMade) {
  // A new profile starts from the default user's shell-folder keys.
  const std::string defaults = "HKEY_USERS\\.Default\\Software\\Microsoft\\Windows\\CurrentVersion";
  for (const char* key :
       {"\\Explorer\\Shell Folders", "\\Explorer\\User Shell Folders", "\\ProfileReconciliation"})
    ASSERT_TRUE(RegistryKey(defaults + key).Create()) << key;
  AccountProfile newbie;
  newbie.SetUserName("Newbie");
  // The profile has to exist before shell folders can be written to it; the default keys made
  // above are what it starts from.
  ASSERT_TRUE(newbie.Create()) << newbie.GetLastError().Message();
  const std::string folder = "C:\\WINDOWS\\Profiles\\Newbie";
  const PathMapPtr profile_map = FolderMap({
      {66, folder + "\\Start Menu\\Programs"},
      {71, folder + "\\Start Menu\\Programs\\Startup"},
      // Outside the profile folder, and an id without a value name: nothing to make.
      {69, "D:\\Documents"},
      {99, folder + "\\Other"},
  });
  DestinationAccountProfileMap map;
  // The map with id 32 supplies the Windows folder, and the profile map supplies the folders to
  // register. The last argument is the profile whose hive receives the values.
  ASSERT_TRUE(map.CreateShellFolders(StatusPtr(new Status(0, 100)),
                                     FolderMap({{32, "C:\\WINDOWS"}}), profile_map, newbie))
      << newbie.GetLastError().Message();

  // The values are read through HKEY_USERS\Newbie, which is there only while the profile is
  // loaded. The Unload at the end pairs with this call.
  ASSERT_TRUE(newbie.Load());
  const std::string shell_folders =
      "HKEY_USERS\\Newbie\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
      "Folders";
  RegistryKey key(shell_folders);
  ASSERT_TRUE(key.Open(win::KEY_READ));
  std::vector<std::string> values;
  for (const char* name : {"programs", "startup", "personal"}) {
    auto value = key.FindValue(name);
    // A missing value is recorded as an empty string. The empty third entry therefore shows that
    // nothing was written for the documents folder on D:, which lies outside the profile.
    values.push_back(value.IsValid() ? value->GetString() : std::string());
  }
  EXPECT_EQ(values, (std::vector<std::string>{folder + "\\Start Menu\\Programs",
                                              folder + "\\Start Menu\\Programs\\Startup", ""}));
  newbie.Unload();
}

// CORP\carol is reduced to carol and both source SIDs disappear, so each line ends in a space with
// nothing after it.
TEST_F(Windows98DestinationTest, DomainsAndSidsAreDropped) {
  DestinationMapPtr map = MapOf({{1024, "CORP\\carol", "S-1-5-21-1-2-3-1000", kNT},
                                 {1025, "Ann", "S-1-5-21-7-7-7-1001", kLocalNT}},
                                nullptr);
  ASSERT_TRUE(map->Build(StatusPtr()));
  EXPECT_EQ(Destinations(*map), (std::vector<std::string>{"1024 carol ", "1025 Ann "}));
}

}  // namespace

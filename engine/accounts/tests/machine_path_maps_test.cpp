// The source map built on the sample source machine, carried as its "PthM" record to the sample
// destination machine and resolved there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/client_path_map.h"
#include "engine/accounts/server_path_map.h"
#include "engine/accounts/tests/sample_path_machines.h"
#include "engine/storage/tests/file_test_support.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"

namespace {

using path_map_testing::SamplePathMachines;
using path_map_testing::Store;

// The memory file works directly on the buffer it is given, so the bytes are taken by value: they
// stay alive and writable until Serialize has read them.
void Load(std::vector<win::BYTE> bytes, PathMap& map) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  map.Serialize(archive);
}

// The ids a map holds itself, chain not included.
std::vector<std::int32_t> OwnIds(PathMap& map) {
  std::vector<std::int32_t> ids;
  for (PathMap::Iterator it = map.Begin(false); it.IsValid(); ++it)
    ids.push_back(it.GetMapping()->GetId());
  return ids;
}

bool Holds(const std::vector<std::int32_t>& ids, std::int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Only one sample machine is current at a time, and directory lookups answer for that one. Each
// test therefore chooses a machine before it initialises a map or asks for a system folder.
class MachinePathMapsTest : public ::testing::Test {
 protected:
  void SetUp() override { machines_.Build(); }

  // The source's map, initialised on the source machine.
  PathMapPtr SourceMap() {
    machines_.UseSource();
    PathMapPtr map(new ServerPathMap);
    // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(map->Initialize(StatusPtr()));
    return map;
  }

  SamplePathMachines machines_;
  EngineResources resources_;
};

// The source map has two levels: the map itself holds what belongs to the machine, its chained map
// what belongs to the user. Find searches both, so OwnIds is needed to tell on which level a
// mapping sits.
TEST_F(MachinePathMapsTest, TheSourceRecordsItsDrivesFoldersAndTheUsersLevel) {
  PathMapPtr map = SourceMap();
  const std::vector<std::int32_t> machine_ids = OwnIds(*map);
  ASSERT_TRUE(map->GetChained());
  const std::vector<std::int32_t> user_ids = OwnIds(*map->GetChained());

  // A drive's id is the place of its letter in the alphabet: 3 for C, 4 for D and 6 for F.
  const PathMappingPtr c = map->Find(3).GetMapping();
  const PathMappingPtr d = map->Find(4).GetMapping();
  ASSERT_TRUE(c && d);
  EXPECT_EQ(c->GetSourcePath().GetString(), "C:\\");
  EXPECT_EQ(d->GetSourceVolumeType(), PathMapping::kFixedVolume);
  EXPECT_EQ(d->GetSourceTitle(), "Data (D:)");
  // The source knows nothing of the other machine, so the destination stays empty until the map is
  // resolved there.
  EXPECT_TRUE(d->GetDestinationPath().IsEmpty());
  EXPECT_TRUE(Holds(machine_ids, 3) && Holds(machine_ids, 4));
  EXPECT_FALSE(Holds(machine_ids, 6));  // the network drive is the user's

  // The source machine is still current, so these lookups give its own folders.
  EXPECT_EQ(map->Find(32).GetMapping()->GetSourcePath(), FilePath::GetWindowsDirectory());
  EXPECT_EQ(map->Find(33).GetMapping()->GetSourcePath(), FilePath::GetSystemDirectory());
  EXPECT_EQ(map->Find(35).GetMapping()->GetSourcePath().GetString(), "C:\\Program Files");
  for (std::int32_t id : {32, 33, 34, 35, 64 + 22, 64 + 23, 64 + 25})
    EXPECT_TRUE(Holds(machine_ids, id)) << id;
  // These ids are an offset of 64 plus a folder number: 64 + 5 = 69 is My Documents, which differs
  // from user to user and so sits on the chained level.
  for (std::int32_t id : {64 + 5, 64 + 16})  // My Documents, Desktop
    EXPECT_TRUE(Holds(user_ids, id)) << id;
  EXPECT_EQ(map->Find(64 + 5).GetMapping()->GetSourcePath().GetString(),
            "C:\\Documents and Settings\\Ann\\My Documents");

  ASSERT_TRUE(Holds(user_ids, 6));
  const PathMappingPtr f = map->Find(6).GetMapping();
  EXPECT_EQ(f->GetSourcePath().GetString(), "F:\\");
  EXPECT_EQ(f->GetSourceVolumeType(), PathMapping::kRemoteVolume);
  EXPECT_EQ(f->GetNetworkPath().GetString(), "\\\\SOURCE-PC\\Team");
  EXPECT_EQ(f->GetSourceTitle(), "Team on 'Source-pc' (F:)");
  EXPECT_FALSE(f->GetProvider().empty());
}

// The three kinds get the same paths, so only the kind decides: two are refused with an invalid
// iterator, and the script kind is accepted without its destination.
TEST_F(MachinePathMapsTest, TheSourceRefusesUserChoicesAndKeepsNoDestinations) {
  machines_.UseSource();
  PathMapPtr map(new ServerPathMap);
  for (std::int32_t kind : {PathMapping::kApplication, PathMapping::kFileDestination}) {
    PathMappingPtr choice(new PathMapping(kind, 0));
    choice->SetSourcePath(FilePath("C:\\Apps"));
    choice->SetDestinationPath(FilePath("E:\\Apps"));
    EXPECT_FALSE(map->Add(choice).IsValid()) << kind;
  }
  PathMappingPtr script(new PathMapping(PathMapping::kScript, 0));
  script->SetSourcePath(FilePath("C:\\Apps"));
  script->SetDestinationPath(FilePath("E:\\Apps"));
  script->SetDestinationTitle("Apps");
  ASSERT_TRUE(map->Add(script).IsValid());
  // Add clears the destination in the caller's own object, which is why the checks can read it
  // from script.
  EXPECT_TRUE(script->GetDestinationPath().IsEmpty());
  EXPECT_TRUE(script->GetDestinationTitle().empty());
  EXPECT_EQ(script->GetDestinationVolumeType(), PathMapping::kNoVolume);
  // The folder name takes its proper spelling while the drive letter keeps the case it was given.
  EXPECT_EQ(map->MapPath(FilePath("c:\\program files"), true, true, false).GetString(),
            "c:\\Program Files");
}

TEST_F(MachinePathMapsTest, TheDestinationResolvesTheSourceMapOnItsOwnMachine) {
  PathMapPtr source = SourceMap();
  // The record has to be taken before the switch below, while the source machine is current.
  const std::vector<win::BYTE> record = Store(*source);

  machines_.UseDestination();
  ShareableReferenceCounterPtr<ClientPathMap> map(new ClientPathMap);
  Load(record, *map);
  ASSERT_TRUE(map->GetChained());
  // Added before Initialize so that it is resolved together with the loaded mappings. It has no
  // destination of its own: Program Files goes to E:\Programs, and the remaining "Sample Editor"
  // is appended to that.
  PathMappingPtr script(new PathMapping(PathMapping::kScript, 0));
  script->SetSourcePath(FilePath("C:\\Program Files\\Sample Editor"));
  script->SetScriptPath(FilePath("C:\\Scripts\\editor.script"));
  script->SetName("APPLICATIONPATH");
  map->Add(script);
  ASSERT_TRUE(map->Initialize(StatusPtr()));

  struct Case {
    std::int32_t id;
    const char* destination;
    std::int32_t type;
  } cases[] = {
      {3, "C:\\", PathMapping::kFixedVolume},
      {4, "C:\\", PathMapping::kFixedVolume},  // its D: is a CD-ROM
      {6, "F:\\", PathMapping::kRemoteVolume},
      {35, "E:\\Programs", PathMapping::kNoVolume},
      {64 + 5, "C:\\Documents and Settings\\Bob\\My Documents", PathMapping::kNoVolume},
  };
  // Ids 3, 4, 6 and 35 are found on the levels the source gave them, and each now has a
  // destination on this machine; folders carry no volume type.
  for (const auto& c : cases) {
    const PathMappingPtr mapping = map->Find(c.id).GetMapping();
    ASSERT_TRUE(mapping) << c.id;
    EXPECT_EQ(mapping->GetDestinationPath().GetString(), c.destination) << c.id;
    EXPECT_EQ(mapping->GetDestinationVolumeType(), c.type) << c.id;
  }
  EXPECT_EQ(map->Find(6).GetMapping()->GetDestinationTitle(), "Team on 'Source-pc' (F:)");
  EXPECT_EQ(script->GetDestinationPath().GetString(), "E:\\Programs\\Sample Editor");
  // The next id has to lie above the one the script mapping holds, or a mapping added later could
  // share it.
  EXPECT_GT(map->GetNextId(), script->GetId());

  // The user's folder is replaced and the rest of the path kept, so report.txt moves from Ann's
  // documents to Bob's.
  EXPECT_EQ(map->MapPath(FilePath("C:\\Documents and Settings\\Ann\\My Documents\\report.txt"),
                         false, false, true)
                .GetString(),
            "C:\\Documents and Settings\\Bob\\My Documents\\report.txt");
  EXPECT_EQ(map->MapPath(FilePath("D:\\Projects\\plan.txt"), false, false, true).GetString(),
            "C:\\Projects\\plan.txt");
}

}  // namespace

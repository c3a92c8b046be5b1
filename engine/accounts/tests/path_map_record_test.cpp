/*
 * Builds path map records byte by byte and holds them against what PathMap and PathMapping store
 * and load through an archive. PutMapHeader and PutRecord lay down the fields, and
 * TwoMappingsAndAChain joins them into one sample that serves as the expected output of the
 * storing test and the input of the loading test. The refusal tests alter one property of such a
 * sample and compare the archive's cause. The last test skips the hand-made bytes and sends a
 * single mapping with a filter through a store and a load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/files/tests/filter_test_support.h"
#include "platform/mfc/exception.h"
#include "platform/win/environment.h"
#include "platform/win/tests/test_machine.h"

namespace {

using filter_testing::Bytes;
using filter_testing::PutLong;
using filter_testing::PutTag;
using filter_testing::PutText;

// The values that differ between the samples. PutRecord fills the other fields of a record with
// empty strings, kNoVolume or zero bytes.
struct Record {
  std::int32_t id;
  std::int32_t kind;
  std::string destination;
  std::string source;
  std::string script;
  std::int32_t destination_volume;
  std::string destination_title;
};

// Appends one mapping in stored order, where the destination comes before the source. The tag is a
// reference to five chars, so a tag that isn't four letters plus the terminator doesn't compile.
void PutRecord(Bytes& bytes, const Record& r, const char (&tag)[5] = "PtMg", int version = 2) {
  PutTag(bytes, tag);
  bytes.push_back(static_cast<unsigned char>(version));
  bytes.push_back(0);  // no filter
  PutLong(bytes, r.id);
  PutLong(bytes, r.kind);
  for (const std::string& text : {r.destination, r.source, r.script, std::string()})
    PutText(bytes, text);
  PutLong(bytes, r.destination_volume);
  // Record has no member for this second volume type, so the samples must leave it unset on the
  // mappings they are compared with.
  PutLong(bytes, PathMapping::kNoVolume);
  for (const std::string& text : {r.destination_title, std::string(), std::string(), std::string()})
    PutText(bytes, text);
  bytes.push_back(0);
  bytes.push_back(0);
}

// Writes the count as given, without checking it against the records that follow; the tests use
// this to announce more than they supply.
void PutMapHeader(Bytes& bytes,
                  std::int32_t count,
                  const char (&tag)[5] = "PthM",
                  int version = 1) {
  PutTag(bytes, tag);
  bytes.push_back(static_cast<unsigned char>(version));
  PutLong(bytes, count);
}

// The ids are those the maps give out: 3 for drive C:, the fixed id of the temp folder, and 1024
// as the first number from the counter. A volume type of 6 is what a mapping stores when none was
// set.
const Record kDrive = {3, PathMapping::kDrive, "D:\\", "C:\\", "", 2, "D:"};
const Record kTemp = {34, PathMapping::kFolder, "%VRNL_RECORD_ROOT%\\Temp", "C:\\Temp", "", 6, ""};
const Record kScript = {1024, PathMapping::kScript, "E:\\X", "C:\\X", "C:\\s\\x.kys", 6, ""};

// A map of kDrive and kTemp with a chained map of kScript.
Bytes TwoMappingsAndAChain() {
  Bytes bytes;
  PutMapHeader(bytes, 2);
  PutRecord(bytes, kDrive);
  PutRecord(bytes, kTemp);
  // A map ends with one byte: 1 says that a chained map follows directly, 0 ends the chain.
  bytes.push_back(1);
  PutMapHeader(bytes, 1);
  PutRecord(bytes, kScript);
  bytes.push_back(0);
  return bytes;
}

class PathMapRecordTest : public ::testing::Test {
 protected:
  // kTemp's destination depends on this variable: with D: it expands to D:\Temp. TearDown deletes
  // it again, so that it doesn't reach other tests.
  void SetUp() override { ASSERT_TRUE(win::SetEnvironmentVariable("VRNL_RECORD_ROOT", "D:")); }
  void TearDown() override { win::SetEnvironmentVariable("VRNL_RECORD_ROOT", nullptr); }

  // The archive's cause when reading `bytes` into a new map throws; 0 otherwise.
  static int ReadCause(const Bytes& bytes, PathMapPtr into = PathMapPtr(new PathMap)) {
    // The default argument is evaluated at each call, so calls without a map don't see each
    // other's mappings. A caller that wants to look at the result passes its own map.
    return filter_testing::ReadCause(bytes,
                                     [&](mfc::CArchive& archive) { into->Serialize(archive); });
  }

  win::testing::TestMachine machine_;
};

TEST_F(PathMapRecordTest, WritesOwnMappingsThenTheChain) {
  PathMapPtr map(new PathMap);
  PathMappingPtr drive(new PathMapping(PathMapping::kDrive, 0));
  drive->SetSourcePath(FilePath("C:\\"));
  drive->SetDestinationPath(FilePath("D:\\"));
  drive->SetDestinationTitle("D:");
  drive->SetDestinationVolumeType(PathMapping::kFixedVolume);
  PathMappingPtr temp(new PathMapping(PathMapping::kFolder, PathMapping::kTempFolderId));
  temp->SetSourcePath(FilePath("C:\\Temp"));
  // The text with the variable goes into the record unexpanded, so the expected bytes hold the
  // percent signs and not D:\Temp.
  temp->SetDestinationPath(FilePath(kTemp.destination));
  // Added in reverse: the record is in ascending id order.
  map->Add(temp);
  map->Add(drive);
  PathMappingPtr script(new PathMapping(PathMapping::kScript, 0));
  script->SetSourcePath(FilePath("C:\\X"));
  script->SetScriptPath(FilePath("C:\\s\\x.kys"));
  script->SetDestinationPath(FilePath("E:\\X"));
  // The chained map numbers this mapping itself and starts at 1024, although its parent already
  // holds two mappings.
  map->CreateChained()->Add(script);

  EXPECT_EQ(filter_testing::Store([&](mfc::CArchive& archive) { map->Serialize(archive); }),
            TwoMappingsAndAChain());
}

TEST_F(PathMapRecordTest, ReadsThroughAddAndExpandsVariables) {
  PathMapPtr map(new PathMap);
  ASSERT_EQ(ReadCause(TwoMappingsAndAChain(), map), 0);
  EXPECT_EQ(map->GetCount(false), 2);
  EXPECT_EQ(map->GetCount(true), 3);
  const PathMappingPtr temp = map->Find(PathMapping::kTempFolderId).GetMapping();
  ASSERT_TRUE(temp);
  EXPECT_TRUE(temp->HoldsVariables());
  EXPECT_EQ(temp->GetDestinationPath().GetString(), "D:\\Temp");
  EXPECT_EQ(temp->GetDestinationText().GetString(), kTemp.destination);
  EXPECT_FALSE(temp->IsChanged());
  const PathMappingPtr script = map->Find(1024).GetMapping();
  ASSERT_TRUE(script);
  EXPECT_EQ(script->GetScriptPath().GetString(), "C:\\s\\x.kys");
  // Loading moves the counter of the chained map past the id it read, 1024, so a later mapping
  // can't collide with it.
  EXPECT_EQ(map->GetChained()->GetNextId(), 1025);

  // Reading again merges into what the map holds.
  ASSERT_EQ(ReadCause(TwoMappingsAndAChain(), map), 0);
  EXPECT_EQ(map->GetCount(true), 3);
  // The same object is still in the map, so pointers taken before the second read stay current.
  EXPECT_EQ(map->Find(PathMapping::kTempFolderId).GetMapping().get(), temp.get());
}

TEST_F(PathMapRecordTest, RefusesWrongTagsVersionsAndDeepChains) {
  auto with_map = [](const char(&tag)[5], int version) {
    Bytes bytes;
    PutMapHeader(bytes, 1, tag, version);
    PutRecord(bytes, kDrive);
    bytes.push_back(0);
    return bytes;
  };
  auto with_record = [](const char(&tag)[5], int version) {
    Bytes bytes;
    PutMapHeader(bytes, 1);
    PutRecord(bytes, kDrive, tag, version);
    bytes.push_back(0);
    return bytes;
  };
  // `depth` maps, each chained to the next.
  auto chain = [](int depth) {
    Bytes bytes;
    for (int i = 0; i < depth; ++i) {
      PutMapHeader(bytes, 0);
      // For a depth of 2 this writes 1 after the first header and 0 after the second.
      bytes.push_back(i + 1 < depth ? 1 : 0);
    }
    return bytes;
  };
  // The wrong tags differ in a single letter, once just in its case, and the record version is
  // refused when it is older too. The depth limit counts the outermost map.
  const struct {
    const char* name;
    Bytes bytes;
    int cause;
  } cases[] = {
      {"good", with_map("PthM", 1), 0},
      {"map tag", with_map("PthX", 1), mfc::CArchiveException::badSchema},
      {"map version", with_map("PthM", 2), mfc::CArchiveException::badSchema},
      {"record tag", with_record("PtMG", 2), mfc::CArchiveException::badSchema},
      {"record version", with_record("PtMg", 1), mfc::CArchiveException::badSchema},
      {"chain of 8", chain(PathMap::kMostChainDepth), 0},
      {"chain of 9", chain(PathMap::kMostChainDepth + 1), mfc::CArchiveException::badSchema},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadCause(c.bytes), c.cause) << c.name;
}

TEST_F(PathMapRecordTest, AHugeCountEndsAtTheEndOfTheArchive) {
  Bytes bytes;
  PutMapHeader(bytes, 0x7FFFFFFF);
  PutRecord(bytes, kDrive);
  PathMapPtr map(new PathMap);
  // The record that is not there reads as a missing tag.
  EXPECT_EQ(ReadCause(bytes, map), mfc::CArchiveException::badSchema);
  // A failed read isn't rolled back: the mapping read before the error stays in the map.
  EXPECT_EQ(map->GetCount(false), 1);
}

TEST_F(PathMapRecordTest, AMappingWithAFilterRoundTrips) {
  PathMappingPtr mapping(new PathMapping(PathMapping::kFileDestination, 1030));
  FileTreeFilterPtr filter(new FileTreeFilter);
  filter->SetMatch("*.doc");
  filter->SetLookIn(FilePath("C:\\Data"));
  mapping->SetFilter(filter);
  mapping->SetDestinationPath(FilePath("E:\\Docs"));
  mapping->SetKeepSourceFolders(true);
  mapping->SetConnected(true);
  mapping->SetProvider("Net");
  const Bytes bytes =
      filter_testing::Store([&](mfc::CArchive& archive) { mapping->Serialize(archive); });
  // Kind and id start as 0, so the values checked below must come from the bytes.
  PathMappingPtr read(new PathMapping(0, 0));
  filter_testing::Load(bytes, [&](mfc::CArchive& archive) { read->Serialize(archive); });
  ASSERT_TRUE(read->GetFilter());
  EXPECT_EQ(read->GetFilter()->GetMatch(), "*.doc");
  EXPECT_EQ(read->GetFilter()->GetLookIn().GetString(), "C:\\Data");
  EXPECT_EQ(read->GetId(), 1030);
  EXPECT_EQ(read->GetKind(), PathMapping::kFileDestination);
  EXPECT_EQ(read->GetDestinationPath().GetString(), "E:\\Docs");
  EXPECT_TRUE(read->GetKeepSourceFolders());
  EXPECT_TRUE(read->IsConnected());
  EXPECT_EQ(read->GetProvider(), "Net");
}

}  // namespace

// The shortcut map wrappers against the real server: the "ScMp" and "ScMg" records byte for
// byte, reading into filled maps, the script path texts, old and unknown versions, nesting and
// count limits, and a map filled from the special folders of a sample machine.
#include "engine/settings/shortcut_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/files/tests/filter_test_support.h"
#include "engine/settings/tests/shortcut_map_test_support.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace shortcut_client_testing {
namespace {

using filter_testing::Bytes;
using filter_testing::PutLong;
using filter_testing::PutTag;
using filter_testing::PutText;

// Checks the shortcut map's archive format against records built by hand, so a change that alters
// the writer and the reader alike still fails here. A stored map is a header with its mapping
// count, the mappings, then one byte: 1 when a child map of the same layout follows, 0 when none
// does. Store and Load pass a live map through the same Serialize, whose direction follows the
// archive it is given. The later tests fill a map from sample shortcuts on disk, search it, copy
// it through the archive and swap its child for a while.
void PutMapping(Bytes& bytes, const Fields& f, const std::string& scripts, int version = 3) {
  PutTag(bytes, "ScMg");
  bytes.push_back(static_cast<unsigned char>(version));
  bytes.push_back(static_cast<unsigned char>(f.origin));
  for (const std::string& text : {f.executable, f.menu_folder, scripts, f.shortcut})
    PutText(bytes, text);
  if (version >= 3) {
    PutText(bytes, f.generic);
    PutText(bytes, f.msi_target);
  }
}

// The count is written as given, whatever follows it, so a test can claim -1 mappings or too many.
// The caller adds the mappings and the closing child byte.
void PutMapHeader(Bytes& bytes, std::int32_t count, int version = 0) {
  PutTag(bytes, "ScMp");
  bytes.push_back(static_cast<unsigned char>(version));
  PutLong(bytes, count);
}

// kEditor and kViewer with a child map of kCalc.
Bytes MapWithAChild() {
  Bytes bytes;
  PutMapHeader(bytes, 2);
  // The scripts go in as one text joined by bars and must match kEditor.scripts, or the
  // comparisons with kEditor fail.
  PutMapping(bytes, kEditor, "C:\\Scripts\\editor.script|C:\\Scripts\\editor2.script");
  PutMapping(bytes, kViewer, "");
  // Announces the child map; the 0 at the end belongs to the child and says that nothing is nested
  // below it.
  bytes.push_back(1);
  PutMapHeader(bytes, 1);
  PutMapping(bytes, kCalc, "");
  bytes.push_back(0);
  return bytes;
}

Bytes Store(const ShortcutMapPtr& map) {
  return filter_testing::Store([&](mfc::CArchive& archive) { map->Serialize(archive); });
}

void Load(const Bytes& bytes, const ShortcutMapPtr& map) {
  filter_testing::Load(bytes, [&](mfc::CArchive& archive) { map->Serialize(archive); });
}

// The archive's cause when reading `bytes` into a new map throws; 0 otherwise.
int ReadCause(const Bytes& bytes) {
  ShortcutMapPtr map(new ShortcutMap(true));
  return filter_testing::ReadCause(bytes, [&](mfc::CArchive& archive) { map->Serialize(archive); });
}

using ShortcutMapTest = ShortcutMapMachineTest;

TEST_F(ShortcutMapTest, AMapWithAChildIsStoredAsItsRecords) {
  ShortcutMapPtr map = MakeMap({kEditor, kViewer});
  map->CreateChildMap()->Enter(MakeMapping(kCalc));
  EXPECT_EQ(Store(map), MapWithAChild());

  // Even an empty map writes its header, with count 0, and the child byte.
  ShortcutMapPtr empty(new ShortcutMap(true));
  Bytes bytes;
  PutMapHeader(bytes, 0);
  bytes.push_back(0);
  EXPECT_EQ(Store(empty), bytes);
}

TEST_F(ShortcutMapTest, ReadingAppendsToTheMapAndItsChild) {
  const Fields kOld = {2, "C:\\Old\\old.exe", "", "C:\\Old.lnk", "", "", {}};
  ShortcutMapPtr map = MakeMap({kOld, kOld, kOld});
  Load(MapWithAChild(), map);
  // Three mappings were there and two are read: 3 + 2 = 5. The stored child's kCalc is not counted
  // without children.
  EXPECT_EQ(map->NumMappings(false), 5);
  EXPECT_EQ(ReadAll(map, true), (std::vector<Fields>{kOld, kOld, kOld, kEditor, kViewer, kCalc}));

  // A child map already there takes the stored child's mappings.
  Load(MapWithAChild(), map);
  // The second load brings the map to 5 + 2 = 7 and the existing child to 1 + 1 = 2.
  EXPECT_EQ(map->NumMappings(false), 7);
  EXPECT_EQ(map->GetChildMap()->NumMappings(false), 2);

  // A wrapper without a map object makes one.
  ShortcutMapPtr bare(new ShortcutMap(false));
  EXPECT_TRUE(bare->IsEmpty(true));
  Load(MapWithAChild(), bare);
  EXPECT_EQ(ReadAll(bare, true), (std::vector<Fields>{kEditor, kViewer, kCalc}));
}

// A bar ends a script, so "A||B" keeps the empty one in the middle, while the bar at the end of
// "A|B|" adds nothing after it. By the same rule "|" is one empty script, and an empty text is
// none.
TEST_F(ShortcutMapTest, TheScriptTextIsCutAtEachBar) {
  struct Case {
    std::string stored;
    std::vector<std::string> scripts;
  } cases[] = {
      {"", {}},
      {"C:\\a.script", {"C:\\a.script"}},
      {"A||B", {"A", "", "B"}},
      {"A|B|", {"A", "B"}},
      {"|", {""}},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    PutMapHeader(bytes, 1);
    PutMapping(bytes, kCalc, c.stored);
    bytes.push_back(0);
    ShortcutMapPtr map(new ShortcutMap(true));
    Load(bytes, map);
    ASSERT_EQ(map->NumMappings(true), 1) << c.stored;
    EXPECT_EQ(ReadFields(map->GetIterator(false).GetMapping()).scripts, c.scripts) << c.stored;
  }
}

TEST_F(ShortcutMapTest, AVersionTwoMappingHasNoGenericOrInstallerPath) {
  Bytes bytes;
  PutMapHeader(bytes, 1);
  // For version 2 PutMapping leaves out the last two texts. kViewer has both filled, so the
  // expected fields must be cleared.
  PutMapping(bytes, kViewer, "C:\\v.script", 2);
  bytes.push_back(0);
  ShortcutMapPtr map(new ShortcutMap(true));
  Load(bytes, map);
  Fields expected = kViewer;
  expected.generic.clear();
  expected.msi_target.clear();
  expected.scripts = {"C:\\v.script"};
  EXPECT_EQ(ReadAll(map, true), std::vector<Fields>{expected});
}

TEST_F(ShortcutMapTest, UnknownOrDamagedRecordsAreRefused) {
  // Wraps the body in an otherwise complete map without a child, so each case differs from a
  // readable record in one respect.
  auto map_with = [](const std::function<void(Bytes&)>& body, int version = 0, int count = 1) {
    Bytes bytes;
    PutMapHeader(bytes, count, version);
    body(bytes);
    bytes.push_back(0);
    return bytes;
  };
  auto nested = [](int depth) {
    Bytes bytes;
    // Each level is an empty map whose child byte is 1 except on the last: depth 3 gives header,
    // 1, header, 1, header, 0.
    for (int i = 0; i < depth; ++i) {
      PutMapHeader(bytes, 0);
      bytes.push_back(i + 1 < depth ? 1 : 0);
    }
    return bytes;
  };
  Bytes wrong_tag = map_with([](Bytes& b) { PutMapping(b, kCalc, ""); });
  wrong_tag[3] = 'q';
  Bytes unknown_origin = map_with([](Bytes& b) {
    Fields odd = kCalc;
    odd.origin = 9;
    PutMapping(b, odd, "");
  });
  struct Case {
    const char* what;
    Bytes bytes;
  } bad_schema[] = {
      {"mapping version 4", map_with([](Bytes& b) { PutMapping(b, kCalc, "", 4); })},
      {"mapping version 1", map_with([](Bytes& b) { PutMapping(b, kCalc, "", 1); })},
      {"map version 1", map_with([](Bytes& b) { PutMapping(b, kCalc, ""); }, 1)},
      {"map tag", wrong_tag},
      {"origin the map does not know", unknown_origin},
      {"more mappings than a map may hold",
       map_with([](Bytes&) {}, 0, static_cast<int>(ShortcutMap::kMostMappings) + 1)},
      {"a negative count", map_with([](Bytes&) {}, 0, -1)},
      {"maps nested too deep", nested(ShortcutMap::kMostMapDepth + 1)},
  };
  // The exact cause matters: the oversized count has no mappings behind it, so it must be refused
  // as a count, not by running out of bytes.
  for (const Case& c : bad_schema)
    EXPECT_EQ(ReadCause(c.bytes), mfc::CArchiveException::badSchema) << c.what;

  // The deepest permitted nesting still reads, which pins the limit from both sides together with
  // the kMostMapDepth + 1 case.
  EXPECT_EQ(ReadCause(nested(ShortcutMap::kMostMapDepth)), 0);
  Bytes truncated = MapWithAChild();
  truncated.resize(truncated.size() / 2);
  // Only some failure is required here, since the cause can depend on where the cut falls.
  EXPECT_NE(ReadCause(truncated), 0);
}

// Shortcuts in the all-users Start Menu and on the user's desktop.
class FilledShortcutMapTest : public ShortcutMapMachineTest {
 protected:
  void SetUp() override {
    ShortcutMapMachineTest::SetUp();
    MakeSampleShortcuts();
  }
};

TEST_F(FilledShortcutMapTest, TheMapIsFilledFoundAndStored) {
  ShortcutMapPtr map(new ShortcutMap(true));
  StatusPtr status(new Status(0, 100));
  ASSERT_TRUE(map->InitializeDefaults(status));
  EXPECT_FALSE(status->IsHooked());
  EXPECT_EQ(map->NumMappings(false), 1);
  ASSERT_TRUE(map->HasChildMap());
  EXPECT_EQ(map->NumMappings(true), 2);

  // Searches by file name alone, without the folder, and reaches into the child map.
  ShortcutMap::Iterator calc = map->FindExecutableName("calc.exe");
  ASSERT_TRUE(calc.IsValid());
  EXPECT_EQ(calc.GetMapping().GetShortcutPath().GetString(),
            std::string(kUserDesktop) + "\\Calc.lnk");
  EXPECT_EQ(calc.GetMap()->NumMappings(false), 1);  // the child map holds it
  EXPECT_FALSE(map->FindExecutableName("missing.exe").IsValid());

  // Ties the script to the mapping with this executable path, wherever it sits; here that is the
  // one in the child map.
  ASSERT_TRUE(map->AssociateScript(FilePath("C:\\Scripts\\calc.script"), FilePath(kCalcPath)));
  ShortcutMap::Iterator scripted = map->FindScriptPath(FilePath("C:\\Scripts\\calc.script"));
  ASSERT_TRUE(scripted.IsValid());
  EXPECT_EQ(scripted.GetMapping().GetExecutablePath().GetString(), kCalcPath);
  // Stepping a search result moves to the next match. Only one mapping has the script, so the
  // iterator ends, and its mapping is then a wrapper without an interface.
  ++scripted;
  EXPECT_FALSE(scripted.IsValid());
  EXPECT_FALSE(scripted.GetMapping().HasInterface());

  ShortcutMapPtr copy(new ShortcutMap(true));
  // The script added above goes through the archive too, so the comparison covers a filled map,
  // its child and an associated script.
  Load(Store(map), copy);
  EXPECT_EQ(ReadAll(copy, true), ReadAll(map, true));
  EXPECT_EQ(ReadAll(copy, true).size(), 2u);
}

TEST_F(FilledShortcutMapTest, AChildScopePutsThePreviousChildBack) {
  ShortcutMapPtr map = MakeMap({kEditor});
  ShortcutMapPtr previous = map->CreateChildMap();
  previous->Enter(MakeMapping(kCalc));
  ShortcutMapPtr profile = MakeMap({kViewer, kViewer});
  {
    // While the scope lives, the profile stands in for the previous child: one kEditor plus two
    // kViewer make 3, and kCalc is out of reach. Leaving the block must bring kCalc back and drop
    // both viewers.
    ShortcutMapChildScope scope(map, profile);
    EXPECT_EQ(map->NumMappings(true), 3);
    EXPECT_TRUE(map->FindShortcutPath(FilePath(kViewer.shortcut)).IsValid());
  }
  EXPECT_EQ(ReadAll(map, true), (std::vector<Fields>{kEditor, kCalc}));
}

}  // namespace
}  // namespace shortcut_client_testing

/*
 * Pins down how PathMap numbers, merges, finds, copies and logs its mappings, and how PathMapping
 * judges, orders and titles itself. Most tests build mappings with the small helpers, pass them to
 * Add and then compare object pointers, because Add may store the incoming mapping, copy parts of
 * it into one already held, or put it in that one's place. Lookups go through the map's own
 * mappings first and then down its chain. Later steps of a test often rely on the ids and mappings
 * left by earlier ones, so their order matters.
 */
#include "engine/accounts/path_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/recording_log.h"
#include "platform/win/environment.h"
#include "platform/win/tests/test_machine.h"
#include "shared/files/tests/sample_volumes.h"
#include "shared/logs/file_log.h"
#include "shared/logs/tests/log_test_support.h"

namespace {

using Kind = PathMapping::Kind;

// Leaving out the destination gives an incomplete mapping, which several merge rules treat
// differently. An id of 0 means not yet numbered, and Add then assigns one.
PathMappingPtr Mapping(std::int32_t kind,
                       std::int32_t id,
                       const std::string& source,
                       const std::string& destination = std::string()) {
  PathMappingPtr mapping(new PathMapping(kind, id));
  mapping->SetSourcePath(FilePath(source));
  mapping->SetDestinationPath(FilePath(destination));
  return mapping;
}

// Script path and name together identify a Script mapping when another one is added, so tests that
// want separate mappings must vary at least one of them.
PathMappingPtr ScriptMapping(const std::string& script,
                             const std::string& name,
                             const std::string& source,
                             const std::string& destination = std::string()) {
  PathMappingPtr mapping = Mapping(PathMapping::kScript, 0, source, destination);
  mapping->SetScriptPath(FilePath(script));
  mapping->SetName(name);
  return mapping;
}

FileTreeFilterPtr MatchFilter(const std::string& match) {
  FileTreeFilterPtr filter(new FileTreeFilter);
  filter->SetMatch(match);
  return filter;
}

// Each test gets a new fixture and so an empty map. The machine is declared before the map, which
// makes it exist first and go away last.
class PathMapTest : public ::testing::Test {
 protected:
  win::testing::TestMachine machine_;
  PathMapPtr map_{new PathMap};
};

TEST_F(PathMapTest, NumbersDrivesByLetterAndOtherKindsFromTheCounter) {
  // A drive's id is the place of its letter in the alphabet, whatever its case: d gives 4, C gives
  // 3 and G gives 7.
  PathMappingPtr lower = Mapping(PathMapping::kDrive, 0, "d:\\", "E:\\");
  EXPECT_EQ(map_->Add(lower).GetMapping()->GetId(), 4);
  PathMappingPtr upper = Mapping(PathMapping::kDrive, 0, "D:\\", "F:\\");
  map_->Add(upper);
  EXPECT_EQ(map_->GetCount(false), 1);
  // Both spellings of the drive share id 4, so one mapping is left, and here it is the second
  // object.
  EXPECT_EQ(map_->Find(4).GetMapping().get(), upper.get());

  EXPECT_EQ(map_->Add(ScriptMapping("C:\\s\\a.kys", "", "C:\\A")).GetMapping()->GetId(), 1024);
  EXPECT_EQ(map_->Add(ScriptMapping("C:\\s\\b.kys", "", "C:\\B")).GetMapping()->GetId(), 1025);
  PathMappingPtr free_id = ScriptMapping("C:\\s\\c.kys", "", "C:\\C");
  free_id->SetId(2000);
  EXPECT_EQ(map_->Add(free_id).GetMapping()->GetId(), 2000);
  // A free id above the counter is kept and pulls the counter along, so after 2000 the next number
  // is 2001.
  EXPECT_EQ(map_->GetNextId(), 2001);
  // A taken id is not reused: the mapping gets the next one.
  PathMappingPtr taken = ScriptMapping("C:\\s\\d.kys", "", "C:\\D");
  // 1024 went to a.kys above. This mapping has another script, so it isn't merged with that one
  // and needs a number of its own.
  taken->SetId(1024);
  EXPECT_EQ(map_->Add(taken).GetMapping()->GetId(), 2001);
  // A folder keeps its fixed id and replaces the own mapping of that id.
  map_->Add(Mapping(PathMapping::kFolder, PathMapping::kTempFolderId, "C:\\Temp", "D:\\Temp"));
  PathMappingPtr folder = Mapping(PathMapping::kFolder, PathMapping::kTempFolderId, "C:\\Tmp");
  map_->Add(folder);
  // The second folder came with C:\Tmp and without a destination. The source found under the id is
  // still that of the first.
  EXPECT_EQ(map_->Find(PathMapping::kTempFolderId).GetMapping()->GetSourcePath().GetString(),
            "C:\\Temp");
}

TEST_F(PathMapTest, MappingsWithoutSourceTakeTheScriptMappingsSource) {
  PathMappingPtr script = ScriptMapping("C:\\Scripts\\word.kys", "APPLICATIONPATH",
                                        "C:\\Program Files\\Word", "D:\\Word");
  script->SetSourceTitle("Word");
  script->SetSourceVolumeType(PathMapping::kSettingsItemVolume);
  map_->Add(script);

  // A second Script mapping of that script and name merges into the first.
  PathMappingPtr again = ScriptMapping("c:\\scripts\\WORD.kys", "applicationpath", "");
  PathMap::Iterator merged = map_->Add(again);
  // The iterator from Add points at the mapping that is in the map, which after a merge isn't the
  // one passed in. Callers should go on with the iterator's mapping.
  EXPECT_EQ(merged.GetMapping().get(), script.get());
  EXPECT_EQ(merged.GetMapping()->GetSourcePath().GetString(), "C:\\Program Files\\Word");

  // An Application mapping is stored beside it with the script mapping's source.
  PathMappingPtr application(new PathMapping(PathMapping::kApplication, 0));
  application->SetScriptPath(FilePath("C:\\Scripts\\word.kys"));
  application->SetName("APPLICATIONPATH");
  application->SetDestinationPath(FilePath("E:\\Apps\\Word"));
  PathMap::Iterator added = map_->Add(application);
  ASSERT_EQ(added.GetMapping().get(), application.get());
  // Add writes to the mapping passed in: source path, title and volume type are filled from the
  // Script mapping with the same script and name, while its own destination stays.
  EXPECT_EQ(application->GetSourcePath().GetString(), "C:\\Program Files\\Word");
  EXPECT_EQ(application->GetSourceTitle(), "Word");
  EXPECT_EQ(application->GetSourceVolumeType(), PathMapping::kSettingsItemVolume);
  EXPECT_EQ(map_->GetCount(false), 2);
}

TEST_F(PathMapTest, MergesByTheRulesOfEachKind) {
  // Drive: a complete incoming drive gives the existing one its destination.
  PathMappingPtr drive = Mapping(PathMapping::kDrive, 0, "C:\\", "E:\\Old");
  drive->SetSourceVolumeType(PathMapping::kFixedVolume);
  map_->Add(drive);
  EXPECT_EQ(map_->Add(Mapping(PathMapping::kDrive, 3, "C:\\", "F:\\New")).GetMapping().get(),
            drive.get());
  EXPECT_EQ(drive->GetDestinationPath().GetString(), "F:\\New");
  // The incoming drive set neither a destination title nor a volume type. After the merge the
  // title is the new path and the type is fixed.
  EXPECT_EQ(drive->GetDestinationTitle(), "F:\\New");
  EXPECT_EQ(drive->GetDestinationVolumeType(), PathMapping::kFixedVolume);
  EXPECT_TRUE(drive->IsChanged());
  // An incomplete incoming drive leaves a complete one as it is.
  EXPECT_EQ(map_->Add(Mapping(PathMapping::kDrive, 3, "C:\\")).GetMapping().get(), drive.get());
  EXPECT_EQ(drive->GetDestinationPath().GetString(), "F:\\New");

  // Folder: only an incomplete existing folder takes the incoming destination.
  PathMappingPtr windows =
      Mapping(PathMapping::kFolder, PathMapping::kWindowsFolderId, "C:\\WINNT");
  map_->Add(windows);
  map_->Add(Mapping(PathMapping::kFolder, PathMapping::kWindowsFolderId, "C:\\WINNT", "D:\\WIN"));
  EXPECT_EQ(windows->GetDestinationPath().GetString(), "D:\\WIN");
  map_->Add(Mapping(PathMapping::kFolder, PathMapping::kWindowsFolderId, "C:\\WINNT", "D:\\X"));
  // The previous merge made the folder complete, so D:\X comes too late. Swapping the two calls
  // would leave D:\X in place.
  EXPECT_EQ(windows->GetDestinationPath().GetString(), "D:\\WIN");

  // Script: an empty incoming destination keeps the existing one; the titles always move.
  PathMappingPtr script = ScriptMapping("C:\\s\\x.kys", "", "C:\\Data", "D:\\Data");
  map_->Add(script);
  PathMappingPtr retitled = ScriptMapping("C:\\s\\x.kys", "", "C:\\Data");
  retitled->SetDestinationTitle("Data");
  retitled->SetDestinationVolumeType(PathMapping::kRemoteVolume);
  map_->Add(retitled);
  // Path and title are merged separately: the old path D:\Data now stands beside the title and
  // volume type of a mapping that had no path.
  EXPECT_EQ(script->GetDestinationPath().GetString(), "D:\\Data");
  EXPECT_EQ(script->GetDestinationTitle(), "Data");
  EXPECT_EQ(script->GetDestinationVolumeType(), PathMapping::kRemoteVolume);

  // Application: the incoming mapping replaces the one of its source, under that one's id.
  PathMappingPtr first = Mapping(PathMapping::kApplication, 0, "C:\\Apps\\Edit", "D:\\Edit");
  const std::int32_t id = map_->Add(first).GetMapping()->GetId();
  PathMappingPtr second = Mapping(PathMapping::kApplication, 0, "c:\\apps\\edit", "E:\\Edit");
  map_->Add(second);
  // The new object takes over the number of the old one, so ids that callers have kept still lead
  // to the application. The sources match although their case differs.
  EXPECT_EQ(second->GetId(), id);
  EXPECT_EQ(map_->Find(id).GetMapping().get(), second.get());

  // FileDestination: found by the filter's description without regard to case.
  PathMappingPtr files = Mapping(PathMapping::kFileDestination, 0, "", "D:\\Docs");
  files->SetFilter(MatchFilter("*.DOC"));
  map_->Add(files);
  PathMappingPtr moved = Mapping(PathMapping::kFileDestination, 0, "", "E:\\Docs");
  moved->SetFilter(MatchFilter("*.doc"));
  moved->SetKeepSourceFolders(true);
  // Unlike an application, the existing object stays here and takes the destination and the folder
  // setting from the incoming one. Both sources are empty, so the filter has to tell such mappings
  // apart.
  EXPECT_EQ(map_->Add(moved).GetMapping().get(), files.get());
  EXPECT_EQ(files->GetDestinationPath().GetString(), "E:\\Docs");
  EXPECT_TRUE(files->GetKeepSourceFolders());
  // Twelve calls of Add have left one mapping for each of the five kinds.
  EXPECT_EQ(map_->GetCount(false), 5);
}

TEST_F(PathMapTest, FindsThroughTheChainButNeverIdZero) {
  PathMapPtr chained = map_->CreateChained();
  chained->Add(Mapping(PathMapping::kFolder, PathMapping::kSystemFolderId, "C:\\S", "D:\\S"));
  map_->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "D:\\"));
  // Zero marks a mapping without a number, so a search for it finds nothing even in a map that has
  // mappings.
  EXPECT_FALSE(map_->Find(0).IsValid());
  PathMap::Iterator found = map_->Find(PathMapping::kSystemFolderId);
  ASSERT_TRUE(found.IsValid());
  // The iterator names the map that holds the mapping, not the one that was asked. Here that is
  // the chained map.
  EXPECT_EQ(found.GetMap().get(), chained.get());
  EXPECT_TRUE(map_->ContainsInChain(chained.get()));
  EXPECT_EQ(map_->GetCount(true), 2);

  // An own mapping shadows the chained one of the same id.
  PathMappingPtr own = Mapping(PathMapping::kFolder, 0, "C:\\Own", "D:\\Own");
  own->SetId(PathMapping::kSystemFolderId);
  // The chained map is empty while the own mapping is added and gets its folder back afterwards.
  // Both maps then hold the same id, which the shadowing check needs.
  map_->GetChained()->Clear(false);
  map_->Add(own);
  chained->Add(Mapping(PathMapping::kFolder, PathMapping::kSystemFolderId, "C:\\S", "D:\\S"));
  EXPECT_EQ(map_->Find(PathMapping::kSystemFolderId).GetMapping().get(), own.get());

  // Removing through a chain-following iterator moves it to the next mapping down the chain.
  PathMap::Iterator position = map_->Find(PathMapping::kSystemFolderId);
  // Remove takes the iterator by reference and changes it. The own mapping is gone, so the
  // iterator now stands on the folder in the chained map, and a loop must not advance it once
  // more.
  map_->Remove(position);
  ASSERT_TRUE(position.IsValid());
  EXPECT_EQ(position.GetMap().get(), chained.get());

  {
    // While the guard lives, the map has no chain, and the folder, which is now just in the
    // chained map, can't be found. The end of the block brings the chain back.
    PathMap::ChainGuard guard(map_, nullptr);
    EXPECT_FALSE(map_->Find(PathMapping::kSystemFolderId).IsValid());
  }
  EXPECT_TRUE(map_->Find(PathMapping::kSystemFolderId).IsValid());
}

TEST_F(PathMapTest, DestinationsWithVariables) {
  ASSERT_TRUE(win::SetEnvironmentVariable("VRNL_MAP_TARGET", "D:\\Target"));
  PathMappingPtr resolved = Mapping(PathMapping::kFolder, 40, "C:\\A", "%VRNL_MAP_TARGET%\\Docs");
  // The mapping keeps the text as it was set and expands it on request: GetDestinationText gives
  // the text with the variable, GetDestinationPath the expanded path.
  EXPECT_TRUE(resolved->HoldsVariables());
  EXPECT_EQ(resolved->GetDestinationPath().GetString(), "D:\\Target\\Docs");
  EXPECT_EQ(resolved->GetDestinationText().GetString(), "%VRNL_MAP_TARGET%\\Docs");
  EXPECT_TRUE(resolved->IsComplete());
  // The variable is expanded again on every read.
  ASSERT_TRUE(win::SetEnvironmentVariable("VRNL_MAP_TARGET", "E:\\Other"));
  EXPECT_EQ(resolved->GetDestinationPath().GetString(), "E:\\Other\\Docs");
  win::SetEnvironmentVariable("VRNL_MAP_TARGET", nullptr);
  // Completeness follows the environment as well: without the variable the same mapping, itself
  // untouched, is no longer complete.
  EXPECT_FALSE(resolved->IsComplete());

  // A variable nothing resolves, and an expansion that leaves nothing, stay unresolved.
  for (const char* destination : {"%VRNL_MAP_UNSET%\\Docs", "%"}) {
    PathMappingPtr mapping = Mapping(PathMapping::kFolder, 40, "C:\\A", destination);
    EXPECT_TRUE(mapping->HoldsVariables()) << destination;
    EXPECT_FALSE(mapping->IsDestinationResolved()) << destination;
    EXPECT_FALSE(mapping->IsComplete()) << destination;
  }
  PathMappingPtr plain = Mapping(PathMapping::kFolder, 40, "C:\\A", "D:\\Plain");
  EXPECT_FALSE(plain->HoldsVariables());
  EXPECT_TRUE(plain->IsComplete());
}

TEST_F(PathMapTest, MergeFromDropsWhatStaysIncomplete) {
  map_->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "C:\\"));
  PathMapPtr other(new PathMap);
  // Drive C: meets a mapping that map_ already has, drive G: has no partner there, the temp folder
  // lacks a destination, and the script sits in the chain of the other map.
  other->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "E:\\"));
  other->Add(Mapping(PathMapping::kDrive, 0, "G:\\", "H:\\"));
  other->Add(Mapping(PathMapping::kFolder, PathMapping::kTempFolderId, "C:\\Temp"));
  other->CreateChained()->Add(ScriptMapping("C:\\s\\x.kys", "", "C:\\X", "D:\\X"));

  map_->MergeFrom(*other, true);
  EXPECT_EQ(map_->Find(3).GetMapping()->GetDestinationPath().GetString(), "E:\\");
  EXPECT_FALSE(map_->Find(7).IsValid());
  EXPECT_FALSE(map_->Find(PathMapping::kTempFolderId).IsValid());
  EXPECT_TRUE(map_->FindByPath(FilePath("C:\\X"), true).IsValid());
  EXPECT_TRUE(map_->AllComplete());

  // The same source merged with false also brings in drive 7, and the map then no longer counts as
  // complete.
  map_->MergeFrom(*other, false);
  EXPECT_TRUE(map_->Find(7).IsValid());
  EXPECT_FALSE(map_->AllComplete());
}

TEST_F(PathMapTest, AssignCopiesMappingsAndChainDeeply) {
  map_->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "D:\\"));
  map_->CreateChained()->Add(ScriptMapping("C:\\s\\x.kys", "", "C:\\X", "D:\\X"));
  PathMapPtr copy(new PathMap);
  copy->Assign(*map_);
  EXPECT_EQ(copy->GetCount(true), 2);
  // The counter is copied too, so the copy goes on numbering where the original would.
  EXPECT_EQ(copy->GetNextId(), map_->GetNextId());
  // Equal ids but different objects: a change to a mapping or to the chain of the copy doesn't
  // reach the original.
  EXPECT_NE(copy->Find(3).GetMapping().get(), map_->Find(3).GetMapping().get());
  EXPECT_NE(copy->GetChained().get(), map_->GetChained().get());

  // Assign replaces rather than merges. A source without a chain removes the one that the copy got
  // before.
  map_->SetChained(nullptr);
  copy->Assign(*map_);
  EXPECT_FALSE(copy->GetChained());
}

TEST_F(PathMapTest, LogsAddedMergedAndRemovedMappings) {
  RecordingLog log;
  map_->SetLog(&log);
  PathMappingPtr drive = Mapping(PathMapping::kDrive, 0, "C:\\", "D:\\Data");
  drive->SetSourceTitle("Local Disk (C:)");
  map_->Add(drive);
  PathMap::Iterator position = map_->Find(3);
  // Remove needs a named iterator that it can move, which is why the result of Find is stored
  // first.
  map_->Remove(position);
  // Each event gives two lines, the paths at level 2 and the details at level 3. Nobody set a
  // destination title or a volume type, and Add doesn't fill them in, hence the empty text and the
  // 6 on both sides.
  const std::vector<std::string> expected = {
      "PathMap::Added path mapping: 3, \"C:\\\" -> \"D:\\Data\"",
      "1: \"Local Disk (C:)\" (6) -> \"\" (6); \"\":\"\"; \"\"",
      "PathMap::Removed path mapping: 3, \"C:\\\" -> \"D:\\Data\"",
      "1: \"Local Disk (C:)\" (6) -> \"\" (6); \"\":\"\"; \"\"",
  };
  EXPECT_EQ(log.lines(), expected);
  EXPECT_EQ(log.levels(), (std::vector<int>{2, 3, 2, 3}));
}

using PathMapDebugLogTest = LogTest;

TEST_F(PathMapDebugLogTest, MappingsGoToTheDebugLogFile) {
  // The log is declared before the map that points to it, so it is destroyed after the map.
  FileLog log;
  // The detail lines of level 3 still reach the file at this setting, as the line with three tabs
  // below shows.
  log.SetLevel(2);
  log.SetPath("C:\\Logs\\debug.log");
  PathMapPtr map(new PathMap(&log));
  map->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "D:\\Data"));
  log.SetEnabled(false);
  map->Add(Mapping(PathMapping::kDrive, 0, "E:\\", "F:\\"));
  // The file is read once the log is closed, when its closing time line has been written.
  ASSERT_TRUE(log.Close());
  // Indented by level; nothing while the log is off.
  EXPECT_EQ(WithoutTimes(Read("debug.log")),
            "<time>\r\n\r\n"
            "\t\tPathMap::Added path mapping: 3, \"C:\\\" -> \"D:\\Data\"\r\n"
            "\t\t\t1: \"\" (6) -> \"\" (6); \"\":\"\"; \"\"\r\n"
            "<time>\r\n");
}

TEST_F(PathMapTest, QuickSearchOrder) {
  PathMappingPtr shorter = Mapping(PathMapping::kDrive, 3, "C:\\");
  PathMappingPtr longer = Mapping(PathMapping::kFolder, 40, "C:\\Data");
  PathMappingPtr same_source_higher_kind = Mapping(PathMapping::kScript, 1024, "C:\\Data");
  PathMappingPtr same_kind_higher_id = Mapping(PathMapping::kScript, 1030, "C:\\Data");
  PathMappingPtr files_a = Mapping(PathMapping::kFileDestination, 1100, "");
  files_a->SetFilter(MatchFilter("*.Doc"));
  PathMappingPtr files_b = Mapping(PathMapping::kFileDestination, 1101, "");
  files_b->SetFilter(MatchFilter("*.doc"));
  EXPECT_TRUE(PathMapping::Precedes(*shorter, *longer));
  EXPECT_TRUE(PathMapping::Precedes(*longer, *same_source_higher_kind));
  // With equal source and kind the higher id comes first, so 1030 goes before 1024.
  EXPECT_TRUE(PathMapping::Precedes(*same_kind_higher_id, *same_source_higher_kind));
  // A FileDestination mapping follows the folder although its source is empty. The second check
  // makes sure that the order holds in one direction.
  EXPECT_TRUE(PathMapping::Precedes(*longer, *files_a));
  EXPECT_FALSE(PathMapping::Precedes(*files_a, *longer));
  // Descriptions that differ only in case are two entries of the order ...
  EXPECT_TRUE(PathMapping::Precedes(*files_a, *files_b));
  // An ordered container needs this: no mapping may precede itself.
  EXPECT_FALSE(PathMapping::Precedes(*files_a, *files_a));
  // ... but one mapping for FindByFilter.
  map_->Add(files_a);
  // The mapping searched with was not added itself. Its filter finds the other one, whose
  // description differs just in case.
  EXPECT_EQ(map_->FindByFilter(files_b->GetFilter()).GetMapping().get(), files_a.get());
}

TEST_F(PathMapTest, TitlesFromVolumesAndPaths) {
  sample_volumes::AddDrive(machine_, 'E', machine::DriveType::kFixed, "BACKUP", "NTFS");
  // A source root is titled from its volume only when asked to check it.
  PathMappingPtr drive = Mapping(PathMapping::kDrive, 5, "E:\\", "Q:\\");
  drive->RefreshTitles(true);
  // The volume label BACKUP shows up in the title as Backup, followed by the drive in brackets.
  EXPECT_EQ(drive->GetSourceTitle(), "Backup (E:)");
  EXPECT_EQ(drive->GetSourceVolumeType(), PathMapping::kFixedVolume);
  // A missing destination volume: its two characters and a fixed type.
  EXPECT_EQ(drive->GetDestinationTitle(), "Q:");
  EXPECT_EQ(drive->GetDestinationVolumeType(), PathMapping::kFixedVolume);

  PathMappingPtr unchecked = Mapping(PathMapping::kDrive, 5, "E:\\", "E:\\Old");
  unchecked->RefreshTitles(false);
  // Without the check, the source title is the path itself, even though the volume E: exists and
  // has a label.
  EXPECT_EQ(unchecked->GetSourceTitle(), "E:\\");
  EXPECT_EQ(unchecked->GetDestinationTitle(), "E:\\Old");

  PathMappingPtr script = ScriptMapping("C:\\Scripts\\Word Processor.kys", "", "C:\\Apps");
  script->RefreshTitles(true);
  // A script mapping is titled by the script's file name without folder and extension, not by its
  // source path.
  EXPECT_EQ(script->GetSourceTitle(), "Word Processor");
  PathMappingPtr nameless = Mapping(PathMapping::kFileDestination, 1030, "");
  nameless->RefreshTitles(true);
  // With no source, script or filter to name it by, the mapping falls back to a number sign and
  // its id.
  EXPECT_EQ(nameless->GetSourceTitle(), "#1030");
}

}  // namespace

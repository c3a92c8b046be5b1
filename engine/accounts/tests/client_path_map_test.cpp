/*
 * Checks how paths of a source machine are rewritten through a list of mappings: by longest source
 * prefix, by the script that is running, by a file pattern, into short names, and from destination
 * back to source. Each test adds mappings to the fixture's map, then calls SetScriptContext, and
 * only then asks for paths. That order matters, because the context decides which mappings take
 * part. The map reports to two recording logs, which the shortening test reads back.
 */
#include "engine/accounts/client_path_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/recording_log.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace {

PathMappingPtr Mapping(std::int32_t kind,
                       std::int32_t id,
                       const std::string& source,
                       const std::string& destination) {
  PathMappingPtr mapping(new PathMapping(kind, id));
  mapping->SetSourcePath(FilePath(source));
  mapping->SetDestinationPath(FilePath(destination));
  return mapping;
}

// The id stays 0, so script mappings are told apart by script path, name and source, which are the
// keys FindMapping is given below.
PathMappingPtr ScriptMapping(const std::string& script,
                             const std::string& name,
                             const std::string& source,
                             const std::string& destination) {
  PathMappingPtr mapping = Mapping(PathMapping::kScript, 0, source, destination);
  mapping->SetScriptPath(FilePath(script));
  mapping->SetName(name);
  return mapping;
}

// There is no source path here; the filter's wildcard alone selects the files. With
// keep_source_folders the source folders are rebuilt below the destination, otherwise the file
// lands directly in it.
PathMappingPtr FileDestination(const std::string& match,
                               const std::string& destination,
                               bool keep_source_folders) {
  FileTreeFilterPtr filter(new FileTreeFilter);
  filter->SetMatch(match);
  PathMappingPtr mapping(new PathMapping(PathMapping::kFileDestination, 0));
  mapping->SetFilter(filter);
  mapping->SetDestinationPath(FilePath(destination));
  mapping->SetKeepSourceFolders(keep_source_folders);
  return mapping;
}

class ClientPathMapTest : public ::testing::Test {
 protected:
  // The first flag asks for short names and the second for the reverse direction, so this is the
  // plain forward mapping. Tests that need either flag call MapPath themselves.
  std::string Map(const std::string& path) {
    return map_->MapPath(FilePath(path), false, false, true).GetString();
  }

  win::testing::TestMachine machine_;
  RecordingLog log_;
  RecordingLog event_log_;
  // The map is handed raw pointers to both logs and writes to them while mapping. It is declared
  // after them so that it is released first.
  ShareableReferenceCounterPtr<ClientPathMap> map_{new ClientPathMap(&log_, &event_log_)};
};

TEST_F(ClientPathMapTest, TheLongestSourceDecidesAtAComponentBoundary) {
  map_->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "D:\\"));
  map_->Add(Mapping(PathMapping::kFolder, 35, "C:\\Apps", "E:\\Programs"));
  map_->Add(Mapping(PathMapping::kFolder, 69, "C:\\Documents and Settings\\Ann\\My Documents",
                    "F:\\Docs"));
  map_->Add(Mapping(PathMapping::kDrive, 0, "G:\\", ""));  // incomplete: never used
  map_->SetScriptContext(FilePath());

  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Apps\\x", "E:\\Programs\\x"},
      {"c:\\apps\\X", "E:\\Programs\\X"},
      {"C:\\Apps", "E:\\Programs"},
      {"C:\\Apps2\\y", "D:\\Apps2\\y"},
      {"C:\\Documents and Settings\\Ann\\My Documents\\a.doc", "F:\\Docs\\a.doc"},
      {"C:\\Documents and Settings\\Ann\\Desktop", "D:\\Documents and Settings\\Ann\\Desktop"},
      {"C:\\dir\\file", "D:\\dir\\file"},
      {"C:\\", "D:\\"},
      {"C:\\dir\\", "D:\\dir\\"},
      {"G:\\other", "G:\\other"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Map(c.path), c.expected) << c.path;
  EXPECT_EQ(map_->GetQuickSearchList().size(), 3u);
}

TEST_F(ClientPathMapTest, APrefixWithoutARootMappingLeavesSiblingsAlone) {
  map_->Add(Mapping(PathMapping::kFolder, 35, "C:\\Apps", "E:\\Programs"));
  map_->SetScriptContext(FilePath());
  EXPECT_EQ(Map("C:\\Apps2"), "C:\\Apps2");
  EXPECT_EQ(Map("C:\\Apps\\x"), "E:\\Programs\\x");
}

TEST_F(ClientPathMapTest, ScriptMappingsLiveWhileTheirScriptRuns) {
  const std::string a = "C:\\Scripts\\a.script";
  const std::string b = "C:\\Scripts\\b.script";
  map_->Add(ScriptMapping(a, "", "C:\\Old", "C:\\New"));
  map_->Add(ScriptMapping(a, "APPLICATIONPATH", "C:\\App", "C:\\Moved App"));
  map_->Add(ScriptMapping(b, "", "C:\\B", "C:\\Bee"));

  // While script a is current, b's mapping has no effect, so C:\B\f comes back as it was.
  map_->SetScriptContext(FilePath(a));
  EXPECT_EQ(Map("C:\\Old\\f"), "C:\\New\\f");
  EXPECT_EQ(Map("C:\\B\\f"), "C:\\B\\f");

  map_->SetScriptContext(FilePath(b));
  EXPECT_EQ(Map("C:\\Old\\f"), "C:\\Old\\f");
  EXPECT_EQ(Map("C:\\B\\f"), "C:\\Bee\\f");
  // A's unnamed mapping went when B's list was built; its named one stays for A.
  EXPECT_FALSE(
      map_->FindMapping(FilePath(a), "", FilePath("C:\\Old"), PathMapping::kScript).IsValid());
  // The source is left empty here: the script and the name are enough to find a named mapping.
  EXPECT_TRUE(map_->FindMapping(FilePath(a), "APPLICATIONPATH", FilePath(), PathMapping::kScript)
                  .IsValid());
  // Returning to a revives its named mapping only. The unnamed one was removed at the switch to b,
  // so C:\Old\f is no longer mapped.
  map_->SetScriptContext(FilePath(a));
  EXPECT_EQ(Map("C:\\App\\x"), "C:\\Moved App\\x");
  EXPECT_EQ(Map("C:\\Old\\f"), "C:\\Old\\f");
}

TEST_F(ClientPathMapTest, FileDestinationsComeFirstAndOnlyWithoutAScript) {
  // This file occupies the name a.txt in the destination folder, which forces the numbered name
  // expected below.
  machine_.WriteFile(machine_.c() / "Files" / "a.txt", "there already");
  map_->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "D:\\"));
  map_->Add(FileDestination("*.txt", "C:\\Files", false));
  map_->SetScriptContext(FilePath());
  // C:\Files\a.txt exists, so the result becomes a#2.txt; b.txt is free and keeps its name. Files
  // that miss the pattern, such as b.doc, fall through to the drive mapping.
  EXPECT_EQ(Map("C:\\Data\\a.txt"), "C:\\Files\\a#2.txt");
  EXPECT_EQ(Map("C:\\Data\\b.txt"), "C:\\Files\\b.txt");
  EXPECT_EQ(Map("C:\\Data\\b.doc"), "D:\\Data\\b.doc");
  EXPECT_EQ(Map("C:\\"), "D:\\");  // a bare root is no file

  map_->Add(FileDestination("*.doc", "C:\\Kept", true));
  // The context is set again so that the mapping just added takes part in the lookups that follow.
  map_->SetScriptContext(FilePath());
  // The source drive letter becomes a folder of its own: C:\Data\b.doc goes below C:\Kept as
  // C\Data\b.doc.
  EXPECT_EQ(Map("C:\\Data\\b.doc"), "C:\\Kept\\C\\Data\\b.doc");

  // Once a script is current the *.txt destination no longer applies, and the same a.txt follows
  // the drive mapping to D:\.
  map_->SetScriptContext(FilePath("C:\\Scripts\\a.script"));
  EXPECT_EQ(Map("C:\\Data\\a.txt"), "D:\\Data\\a.txt");
}

TEST_F(ClientPathMapTest, ShorteningAPathThatIsNotThereYetWarnsBothLogs) {
  machine_.WriteFile(machine_.c() / "Program Files" / "Long Name Folder" / "x.txt", "x");
  // The drive maps to itself, so differences between input and result come from the shortening
  // alone.
  map_->Add(Mapping(PathMapping::kDrive, 0, "C:\\", "C:\\"));
  map_->SetScriptContext(FilePath());
  // Drops whatever the setup logged, leaving the output of the MapPath calls for the checks.
  log_.Clear();

  const FilePath existing =
      map_->MapPath(FilePath("C:\\Program Files\\Long Name Folder\\x.txt"), true, false, true);
  EXPECT_EQ(existing.GetString(), "C:\\PROGRA~1\\LONGNA~1\\x.txt");
  EXPECT_TRUE(event_log_.lines().empty());

  const FilePath missing =
      map_->MapPath(FilePath("C:\\Program Files\\Not Yet\\y.txt"), true, false, true);
  // Shortening goes as far as the path exists: Program Files becomes PROGRA~1, while the missing
  // folder and file keep their long names.
  EXPECT_EQ(missing.GetString(), "C:\\PROGRA~1\\Not Yet\\y.txt");
  const std::string warning =
      "A reference may not have been converted to a short (8.3) path because the specified file "
      "or folder does not (yet) exist.";
  // The same text goes to both logs with different numbers, 1 here and 3 in the other log. The
  // context holds the long path that was asked for, not the partly shortened result.
  EXPECT_THAT(event_log_.entries(), ::testing::Contains(std::make_pair(warning, 1)));
  EXPECT_THAT(event_log_.contexts(), ::testing::Contains("C:\\Program Files\\Not Yet\\y.txt"));
  EXPECT_THAT(log_.entries(), ::testing::Contains(std::make_pair(warning, 3)));
}

TEST_F(ClientPathMapTest, TheReverseListMapsDestinationFoldersBack) {
  // Only the source folder is known at first. InitializeUserFolders finds this machine's
  // counterpart, and without it the mapping would be incomplete and could not be reversed.
  map_->Add(Mapping(PathMapping::kFolder, 32, "C:\\WINNT", ""));
  ASSERT_TRUE(map_->InitializeUserFolders(StatusPtr(new Status(0, 100)), win::HKEY_CURRENT_USER));
  const PathMappingPtr windows = map_->Find(32).GetMapping();
  ASSERT_TRUE(windows->IsComplete());
  ASSERT_EQ(map_->GetReverseFolderList().size(), 1u);
  map_->SetScriptContext(FilePath());
  // The expected path is built from the destination that was found, so the test does not depend on
  // where this machine keeps its Windows folder.
  const std::string below = windows->GetDestinationPath().GetString() + "\\system.ini";
  EXPECT_EQ(map_->MapPath(FilePath(below), false, true, true).GetString(), "C:\\WINNT\\system.ini");
  EXPECT_EQ(Map("C:\\WINNT\\system.ini"), below);
}

}  // namespace

// The apply commands run from real scripts while the executor records, then undone from the undo
// file: registry keys, INI files and environment variables come back to their state before the
// apply, and what the apply created goes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/environment_storer.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/tests/undo_script_test.h"
#include "engine/files/file_storer.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/kyv_catalog.h"
#include "shared/paths/file_path.h"
#include "shared/paths/ini_value.h"

namespace {

using namespace registry_testing;  // NOLINT: the registry helpers of the fixture

// SetUp stores the whole tree below this key; the tests then change the live copy.
constexpr char kSource[] = "HKLM\\Software\\Src";
using undo_testing::HostExists;
using undo_testing::IniText;
using undo_testing::kUserEnvironment;

// Every key below `key` with its values, one line each, in enumeration order.
std::string Dump(const std::string& key) {
  // Describes the key as text, so that two states of the registry can be compared as strings. A
  // key App with a=1 and b=2 gives its path on one line and the two values indented below it,
  // followed by the same for its subkeys.
  RegistryKey opened(key);
  // An absent key differs from an empty one, which still gives its path, so a key that undo fails
  // to remove or wrongly removes shows up.
  if (!opened.Open(win::KEY_READ))
    return "<missing>";
  std::string text = key + "\n";
  for (RegistryKey::ValueIterator value = opened.BeginValues(); value.IsValid(); ++value)
    text += "  " + value.GetCurrentName() + "=" + value->GetString() + "\n";
  // The names are gathered first, so this key's enumeration is finished before the recursion opens
  // the subkeys.
  std::vector<std::string> subkeys;
  for (RegistryKey::SubKeyIterator subkey = opened.BeginSubKeys(); subkey.IsValid(); ++subkey)
    subkeys.push_back(subkey.GetCurrentName());
  for (const std::string& subkey : subkeys)
    text += Dump(key + "\\" + subkey);
  return text;
}

// Every file and folder below a host folder with the files' contents, in name order.
std::string DumpFolder(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder))
    return "<missing>";
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Paths are taken relative to the folder, which keeps the host's temporary location out of the
    // text.
    std::string line = std::filesystem::relative(entry.path(), folder).string();
    // A file's line carries its contents, as in f.txt=source f, while a folder's line is its bare
    // path. An empty folder left behind is therefore noticed.
    if (entry.is_regular_file())
      line += "=" + options_testing::ReadHostFile(entry.path());
    lines.push_back(line);
  }
  // The directory iterator promises no order, so the lines are sorted to make two dumps
  // comparable.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// The source machine's state is stored into the executor's storage first; then the machine is
// changed, so that it is the destination the scripts apply to.
class ApplyUndoTest : public undo_testing::UndoScriptTest {
 protected:
  // Fills and stores the source state, then switches sides. Nothing is removed here, so the
  // machine still equals the storage until a test makes its destination differ.
  void SetUp() override {
    UndoScriptTest::SetUp();
    SetString(std::string(kSource) + "\\App", "a", "1");
    SetString(std::string(kSource) + "\\App", "b", "2");
    SetString(std::string(kSource) + "\\App\\Sub", "c", "3");
    options_testing::WriteHostFile(options_testing::HostOf("C:\\Conf\\app.ini"),
                                   "[One]\r\na=1\r\nb=2\r\n");
    SetString(kUserEnvironment, "EDITOR", "notepad");
    options_testing::WriteHostFile(options_testing::HostOf("C:\\Data\\f.txt"), "source f");
    options_testing::WriteHostFile(options_testing::HostOf("C:\\Data\\Sub\\g.txt"), "source g");
    // Stores the folder with its contents, including g.txt in the sub-folder.
    ASSERT_TRUE(executor_.GetFileStorer()->Store(status_, "C:\\Data", FileStorer::kFolderKind, true,
                                                 false, false));
    ASSERT_TRUE(Storer().StoreSubkeys(status_, RegistryPath(kSource), false, ""));
    ASSERT_TRUE(
        executor_.GetIniStorer()->Store(status_, IniPath("C:\\Conf\\app.ini"), "", false, ""));
    ASSERT_TRUE(executor_.GetEnvironmentStorer()->Store(status_, EnvironmentPath("HKEU"), "EDITOR",
                                                        false, ""));
    // The four stores have to be finished before this point, because the scripts run on the
    // destination side and read what was captured.
    ASSERT_TRUE(Memory().Reopen());
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }
};

TEST_F(ApplyUndoTest, RegistryKeysAndValuesComeBackAndCreatedKeysGo) {
  const std::string app = std::string(kSource) + "\\App";
  // The destination differs: a changed value, a missing one, one of its own.
  SetString(app, "a", "dest");
  // The missing value will be created by the apply and must go again, while the changed one must
  // return to dest.
  ASSERT_TRUE(DeleteValue(app, "b"));
  SetString(app, "own", "kept");
  // Dst exists before the apply but New and Deep below it do not, so undo has to remove the
  // created levels and stop at Dst.
  SetString("HKLM\\Software\\Dst", "x", "y");
  // The snapshot belongs between the destination's changes and the recording: it is the state that
  // undo must reach.
  const std::string before = Dump("HKLM\\Software");
  StartRecording();
  RunApply("ApplyKey(\"" + app + "\", \"\");\n" + "ApplySubKeys(\"" + kSource +
           "\", \"HKLM\\Software\\Dst\\New\\Deep\");\n" + "ApplyValue(\"" + app +
           "\", \"a\", \"HKLM\\Software\\Dst\", \"renamed\");\n");
  // These checks make sure that the apply changed the registry; otherwise the comparison after the
  // undo would hold without any work done.
  ASSERT_EQ(ReadString(app, "a"), "1");
  ASSERT_EQ(ReadString(app, "b"), "2");
  ASSERT_EQ(ReadString("HKLM\\Software\\Dst\\New\\Deep\\App\\Sub", "c"), "3");
  ASSERT_EQ(ReadString("HKLM\\Software\\Dst", "renamed"), "1");

  const StatusPtr status = UndoRecording();
  EXPECT_EQ(status->GetErrorCode(), 0u);
  // Comparing the whole of HKLM\Software also covers what the script did not name, such as the
  // value called own.
  EXPECT_EQ(Dump("HKLM\\Software"), before);
}

// Compares the written record byte for byte. The expected bytes are built in file order, and since
// some fields hold absolute file positions, the record's start must be known first.
TEST_F(ApplyUndoTest, AValueRecordHoldsItsDestinationAndACreatedReference) {
  const std::string app = std::string(kSource) + "\\App";
  // Creates the destination key beforehand, which is why the record's count of created levels is
  // 0.
  SetString("HKLM\\Software\\Dst", "x", "y");
  StartRecording();
  RunApply("ApplyValue(\"" + app + "\", \"a\", \"HKLM\\Software\\Dst\", \"renamed\");\n");
  // The recorder has to be closed before its file is read, so that the record is complete.
  executor_.CloseUndoRecorder();
  const undo_testing::Bytes bytes = FileBytes(undo_testing::kRunUndoFile);
  const std::string name = "ApplyValueCommand";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  // The class header puts six bytes before the name, so the record begins that far ahead of the
  // match.
  const std::size_t start = static_cast<std::size_t>(at - bytes.begin()) - 6;

  // Header (links unset, own position, no message yet, enabled), own fields, the section position
  // (the record's end), then the created value's full slot (count -1) and its levels (0: the key
  // is there).
  undo_testing::Bytes expected;
  undo_testing::PutClass(expected, name, 7);
  undo_testing::Put(expected, ~std::uint64_t{0}, 8);
  undo_testing::Put(expected, ~std::uint64_t{0}, 8);
  // The record's own position is its offset in the file, not an offset within the record.
  undo_testing::Put(expected, start, 8);
  undo_testing::PutText(expected, "");
  expected.push_back(1);
  undo_testing::PutText(expected, app);
  undo_testing::PutText(expected, "a");
  undo_testing::PutText(expected, "HKLM\\Software\\Dst");
  undo_testing::Put(expected, 1, 4);
  undo_testing::PutText(expected, "renamed");
  // This is the file position of the section field, which comes right after the bytes built so
  // far.
  const std::size_t section = start + expected.size();
  // The end lies past this field (8 bytes), the slot (8 for its position and 2 for the count) and
  // the levels (4). With the section field at 200, the slot is at 208, the levels at 218 and the
  // end at 222.
  undo_testing::Put(expected, section + 8 + 10 + 4, 8);
  // The slot also stores its own file position, directly behind the section field.
  undo_testing::Put(expected, section + 8, 8);
  undo_testing::Put(expected, 0xFFFF, 2);
  undo_testing::Put(expected, 0, 4);
  // The length is checked first, because the range taken below must not run past the end of the
  // file's bytes.
  ASSERT_GE(bytes.size(), start + expected.size());
  EXPECT_EQ(
      undo_testing::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                          bytes.begin() + static_cast<std::ptrdiff_t>(start + expected.size())),
      expected);
}

TEST_F(ApplyUndoTest, AnUnheldKeyRecordsNothingToUndo) {
  const std::string before = Dump("HKLM\\Software");
  StartRecording();
  RunApply("ApplyKey(\"HKLM\\Software\\NotStored\", \"\");\n");
  UndoRecording();
  EXPECT_EQ(Dump("HKLM\\Software"), before);
  // The key is still logged once as being stored for undo, although the storage has nothing to
  // apply for it and the registry stays the same.
  EXPECT_EQ(CountLines(debug_, "Undo storing key HKLM\\Software\\NotStored"), 1);
}

TEST_F(ApplyUndoTest, IniSectionsAndEnvironmentVariablesComeBack) {
  // Gives the destination its own state: one value changed, one deleted and another EDITOR.
  IniValue(FilePath("C:\\Conf\\app.ini"), "One", "a").SetString("dest");
  IniValue(FilePath("C:\\Conf\\app.ini"), "One", "b").Delete();
  SetString(kUserEnvironment, "EDITOR", "vi");
  StartRecording();
  // The lines join into one script: a section in place, the section under a new file and name, a
  // whole INI file to another, and the variable in place and under a new name.
  RunApply(
      "ApplyKey(\"C:\\Conf\\app.ini\\One\", \"\");\n"
      "ApplyKey(\"C:\\Conf\\app.ini\\One\", \"C:\\Conf\\fresh.ini\\Two\");\n"
      "ApplySubKeys(\"C:\\Conf\\app.ini\", \"C:\\Conf\\copy.ini\");\n"
      "ApplyValue(\"HKEU\", \"EDITOR\", \"\", \"\");\n"
      "ApplyValue(\"HKEU\", \"EDITOR\", \"HKEU\", \"VISUAL\");\n");
  ASSERT_EQ(IniText("C:\\Conf\\app.ini", "One", "a"), "1");
  ASSERT_EQ(IniText("C:\\Conf\\app.ini", "One", "b"), "2");
  ASSERT_EQ(IniText("C:\\Conf\\fresh.ini", "Two", "b"), "2");
  ASSERT_EQ(IniText("C:\\Conf\\copy.ini", "One", "a"), "1");
  ASSERT_EQ(ReadString(kUserEnvironment, "EDITOR"), "notepad");
  ASSERT_EQ(ReadString(kUserEnvironment, "VISUAL"), "notepad");

  EXPECT_EQ(UndoRecording()->GetErrorCode(), 0u);
  EXPECT_EQ(IniText("C:\\Conf\\app.ini", "One", "a"), "dest");
  EXPECT_EQ(IniText("C:\\Conf\\app.ini", "One", "b"), "<none>");
  // The new INI files go with their sections; their folder stays.
  EXPECT_FALSE(HostExists("C:\\Conf\\fresh.ini"));
  EXPECT_FALSE(HostExists("C:\\Conf\\copy.ini"));
  // The subkeys record held one per section, with its values, then the file's own.
  EXPECT_EQ(CountLines(debug_, "Undoing key C:\\Conf\\copy.ini\\One"), 1);
  // The searched text is also the start of the section's line, so the count of 2 is one line for
  // copy.ini\One and one for the file itself.
  EXPECT_EQ(CountLines(debug_, "Undoing key C:\\Conf\\copy.ini"), 2);
  // The section One holds a and b, which makes two undone values.
  EXPECT_EQ(CountLines(debug_, "Undoing value C:\\Conf\\copy.ini\\One, "), 2);
  EXPECT_TRUE(HostExists("C:\\Conf"));
  EXPECT_EQ(ReadString(kUserEnvironment, "EDITOR"), "vi");
  // VISUAL did not exist before the apply, so undo removes it, while EDITOR returns to the
  // destination's vi.
  EXPECT_EQ(ReadString(kUserEnvironment, "VISUAL"), "<missing>");
}

TEST_F(ApplyUndoTest, FilesAndFoldersComeBackAndCreatedOnesGo) {
  // The destination's file differs and its sub-folder is missing.
  options_testing::WriteHostFile(options_testing::HostOf("C:\\Data\\f.txt"), "dest f");
  // The sub-folder and g.txt will be created by the apply, so undo must take both away again.
  std::filesystem::remove_all(options_testing::HostOf("C:\\Data\\Sub"));
  std::filesystem::create_directories(options_testing::HostOf("C:\\Other"));
  // Other is empty at this point and adds no text, while a missing folder would add a marker. The
  // later comparison thus also checks that undo leaves Other in place.
  const std::string before = DumpFolder(options_testing::HostOf("C:\\Data")) +
                             DumpFolder(options_testing::HostOf("C:\\Other"));
  StartRecording();
  // The three calls cover a folder in place, one file into a folder that does not exist yet, and a
  // wildcard source whose matches land in the destination folder.
  RunApply(
      "ApplyDirectory(\"C:\\Data\", \"\", ALWAYS);\n"
      "ApplyFile(\"C:\\Data\\f.txt\", \"C:\\Other\\New\\f.txt\", ALWAYS);\n"
      "ApplyFile(\"C:\\Data\\*.txt\", \"C:\\Other\\Pattern\", ALWAYS);\n");
  ASSERT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Data\\f.txt")), "source f");
  ASSERT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Data\\Sub\\g.txt")),
            "source g");
  ASSERT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Other\\New\\f.txt")),
            "source f");
  ASSERT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Other\\Pattern\\f.txt")),
            "source f");

  EXPECT_EQ(UndoRecording()->GetErrorCode(), 0u);
  // The changed file has its content again, the created folders and files are gone.
  EXPECT_EQ(DumpFolder(options_testing::HostOf("C:\\Data")) +
                DumpFolder(options_testing::HostOf("C:\\Other")),
            before);
}

TEST_F(ApplyUndoTest, ItemsAppliedInPlaceAreRecordedWhereThePathMapPutsThem) {
  // The destination keeps the source's C:\Conf and C:\Data in other folders.
  PathMapPtr map = executor_.GetPathMapManager().GetPathMap(status_, true);
  ASSERT_TRUE(map);
  std::int32_t id = PathMapping::kFirstAssignedId;
  // Spelling out the pair in the first element fixes the type for the second, which can then be a
  // plain braced list.
  for (const auto& [from, to] : {std::pair{"C:\\Conf", "C:\\Moved"}, {"C:\\Data", "C:\\Here"}}) {
    // The two mappings get consecutive ids, starting at the first assignable one.
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, id++));
    mapping->SetSourcePath(FilePath(from));
    mapping->SetDestinationPath(FilePath(to));
    map->Add(mapping);
  }
  map->SetScriptContext(FilePath());
  options_testing::WriteHostFile(options_testing::HostOf("C:\\Moved\\app.ini"),
                                 "[One]\r\na=mine\r\n");
  options_testing::WriteHostFile(options_testing::HostOf("C:\\Here\\f.txt"), "mine");
  StartRecording();
  // The empty destinations mean in place, which the path map turns into C:\Moved and C:\Here.
  RunApply(
      "ApplyKey(\"C:\\Conf\\app.ini\\One\", \"\");\n"
      "ApplyFile(\"C:\\Data\\f.txt\", \"\", ALWAYS);\n");
  ASSERT_EQ(IniText("C:\\Moved\\app.ini", "One", "b"), "2");
  ASSERT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Here\\f.txt")), "source f");
  // The log must name the mapped places, since those are the files about to be overwritten. A
  // record of the script's own paths would save the wrong content.
  EXPECT_EQ(CountLines(debug_, "Undo storing key C:\\Moved\\app.ini\\One"), 1);
  EXPECT_EQ(CountLines(debug_, "Undo storing file C:\\Here\\f.txt"), 1);

  EXPECT_EQ(UndoRecording()->GetErrorCode(), 0u);
  EXPECT_EQ(IniText("C:\\Moved\\app.ini", "One", "a"), "mine");
  EXPECT_EQ(IniText("C:\\Moved\\app.ini", "One", "b"), "<none>");
  EXPECT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Here\\f.txt")), "mine");
  // The source's own places are untouched.
  EXPECT_EQ(IniText("C:\\Conf\\app.ini", "One", "a"), "1");
  EXPECT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\Data\\f.txt")), "source f");
}

TEST_F(ApplyUndoTest, CatalogNamesThatLeaveTheirFolderGetNoRecord) {
  // A damaged or forged source catalog: names that would lead out of the folder or elsewhere.
  for (const char* name : {"..", ".", "a:b"}) {
    // The entries go straight into the catalog below C:\Data with the flags of a present file, so
    // no such files are needed on the machine.
    ASSERT_TRUE(StorageOf().AddIndex(KYVCatalog::kFileCatalog, FilePath("C:\\Data"),
                                     FileKYV(name, KYV::kPresent | KYV::kValue, FileKYV::kFile)));
  }
  StartRecording();
  RunApply("ApplyDirectory(\"C:\\Data\", \"\", ALWAYS);\n");
  // The folder now has five file entries, f.txt, g.txt and the three added names. A count of 2
  // shows that the added ones were left out of the recording.
  EXPECT_EQ(CountLines(debug_, "Undo storing file "), 2);
  EXPECT_EQ(CountLines(debug_, "Undo storing file C:\\Data\\f.txt"), 1);
  EXPECT_EQ(CountLines(debug_, "Undo storing file C:\\Data\\Sub\\g.txt"), 1);
}

}  // namespace

// Shortcut files stored with their paths mapped for the destination and applied so that they
// point where their targets landed, on real .lnk files of a sample machine.
#include "engine/files/shortcut_file_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/accounts/tests/table_path_map.h"
#include "engine/files/file_format_list.h"
#include "engine/files/skip_bad_shortcuts_scope.h"
#include "engine/files/tests/file_data_support.h"
#include "engine/files/url_shortcut_file_format.h"
#include "engine/storage/file_catalog.h"
#include "platform/shell/shell_link_data.h"
#include "servers/options/tests/options_machine.h"
#include "shared/files/shortcut_file.h"
#include "shared/files/url_shortcut_file.h"

namespace {

using file_data_testing::Bytes;
using file_data_testing::Exists;
using file_data_testing::FileRecordOf;
using file_data_testing::ReadMachineFile;
using file_data_testing::WriteMachineFile;

// Both messages are searched for within a log line, so text around them does not matter.
constexpr char kMissingTarget[] =
    "Shortcuts linked to missing files may not behave correctly when the missing file becomes "
    "available.";
constexpr char kSkipped[] = "Skipped applying link to a missing file by user option.";

// The shortcut properties as stored: flag, four texts, icon index.
Bytes Properties(std::uint8_t flag,
                 const std::vector<std::string>& texts,
                 std::int32_t icon_index) {
  // The layout is one flag byte, then each text behind its length, then the icon index, with all
  // numbers low byte first.
  Bytes bytes{flag};
  for (const std::string& text : texts) {
    // The length counts the closing zero: "-q" is stored as 3, 0, 0, 0, then the two characters
    // and a zero. An empty text still takes five bytes, a length of 1 and the zero.
    const auto length = static_cast<std::uint32_t>(text.size() + 1);
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  // The cast to unsigned keeps the shifts well defined for negative indexes; -1 becomes four bytes
  // of 0xFF.
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(icon_index) >> (8 * i)));
  return bytes;
}

// The members follow the order in which MakeLink sets them. The stored order differs: there the
// folder comes before the arguments.
struct Link {
  std::string target;
  std::string arguments;
  std::string folder;
  std::string icon;
  int icon_index;
};

// Runs a shortcut through Store and Apply over one shared storage_. Store must come first, because
// it sets item_size_, which StoredProperties and Apply both rely on.
class ShortcutFileFormatTest : public file_data_testing::FileDataTest {
 protected:
  void SetUp() override {
    FileDataTest::SetUp();
    ASSERT_TRUE(
        options_testing::RegisterServer("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlShell.dll"));
    // The contents do not begin with "MZ", so a link to the editor is stored with flag 0.
    WriteMachineFile(kEditor, "a 32-bit program");
    // These two rows move programs and data to different places, so a test can tell which row
    // changed a given text.
    store_map_->AddRow("C:\\Program Files", "C:\\New Apps");
    store_map_->AddRow("C:\\Data", "C:\\Moved");
  }

  // The assertions leave only this helper, so a calling test goes on after a failed link. The file
  // is opened for writing, and its folder has to exist before Save.
  static void MakeLink(const std::string& path, const Link& link) {
    CreateFolderPath(FilePath(path).GetParent().GetString());
    ShortcutFile shortcut{FilePath(path), false};
    ASSERT_TRUE(shortcut.Open());
    ASSERT_TRUE(shortcut.SetTargetPath(link.target));
    ASSERT_TRUE(shortcut.SetArguments(link.arguments));
    ASSERT_TRUE(shortcut.SetWorkingDirectory(link.folder));
    ASSERT_TRUE(shortcut.SetIconLocation(link.icon, link.icon_index));
    ASSERT_TRUE(shortcut.Save());
  }

  // Opened read-only through Load. A failed load is reported with the path, and the test still
  // gets a Link back to compare.
  static Link ReadLink(const std::string& path) {
    ShortcutFile shortcut{FilePath(path), true};
    EXPECT_TRUE(shortcut.Load()) << path;
    Link link;
    link.target = shortcut.GetTargetPath();
    link.arguments = shortcut.GetArguments();
    link.folder = shortcut.GetWorkingDirectory();
    link.icon = shortcut.GetIconLocation(&link.icon_index);
    return link;
  }

  // Stores the shortcut alone; the result of the store.
  bool Store(const std::string& path) {
    // Each store starts the storage over, so StoredProperties sees just the latest shortcut.
    EXPECT_TRUE(storage_.Create());
    // Measured before the record is built, since the record carries this size.
    item_size_ = ReadMachineFile(path).size();
    return format_.Store(&StorageStatus(), FilePath(path), FileRecordOf("x.lnk", item_size_, 0x20),
                         store_map_, storage_);
  }
  // What follows the streams of the stored shortcut.
  Bytes StoredProperties() const {
    // The fixed parts come to 57 bytes, followed by the file's own bytes; the properties begin
    // right after them.
    const std::size_t streams = 32 + 8 + 4 + 5 + 8 + item_size_;
    const Bytes& data = storage_.GetData();
    // Shorter data gives an empty result instead of a range that starts past the end.
    return data.size() < streams ? Bytes() : Bytes(data.begin() + streams, data.end());
  }
  bool Apply(const std::string& path, const PathMapPtr& map = nullptr) {
    // Reopening lets the same stored item be read again, so one Store can serve several calls of
    // Apply. Without a map the stored texts are used as they are.
    EXPECT_TRUE(storage_.Reopen());
    return format_.Apply(&StorageStatus(), FilePath(path), FileRecordOf("x.lnk", item_size_, 0x20),
                         map, storage_);
  }

  static constexpr char kEditor[] = "C:\\Program Files\\Editor\\edit.exe";
  ShortcutFileFormat format_;
  // Used for storing; applying takes its own map, which a test may leave out.
  ShareableReferenceCounterPtr<TablePathMap> store_map_{new TablePathMap};
  std::size_t item_size_ = 0;
};

TEST_F(ShortcutFileFormatTest, StoringMapsTheShortcutsPaths) {
  MakeLink("C:\\Links\\edit.lnk",
           {kEditor, "/open C:\\Data\\x.txt", "C:\\Program Files\\Editor", kEditor, -1});
  ASSERT_TRUE(Store("C:\\Links\\edit.lnk"));
  // The arguments are mapped inside the text: the path after "/open " changes from C:\Data to
  // C:\Moved and the rest stays. Target, folder and icon follow the C:\Program Files row, and the
  // index -1 is kept.
  EXPECT_EQ(StoredProperties(),
            Properties(0,
                       {"C:\\New Apps\\Editor\\edit.exe", "C:\\New Apps\\Editor",
                        "/open C:\\Moved\\x.txt", "C:\\New Apps\\Editor\\edit.exe"},
                       -1));

  // A network target and relative or plain texts pass unchanged; a 16-bit target is flagged.
  WriteMachineFile("C:\\Program Files\\Old\\old.exe", std::string("MZ") + std::string(126, '\0'));
  MakeLink("C:\\Links\\old.lnk", {"C:\\Program Files\\Old\\old.exe", "-q", "Work", "", 3});
  ASSERT_TRUE(Store("C:\\Links\\old.lnk"));
  // The target is "MZ" followed by zeros, a header that points to no newer one, and this sets the
  // flag to 1.
  EXPECT_EQ(StoredProperties(), Properties(1, {"C:\\New Apps\\Old\\old.exe", "Work", "-q", ""}, 3));
  MakeLink("C:\\Links\\unc.lnk", {"\\\\SERVER\\Share\\tool.exe", "", "", "", 0});
  ASSERT_TRUE(Store("C:\\Links\\unc.lnk"));
  EXPECT_EQ(StoredProperties(), Properties(0, {"\\\\SERVER\\Share\\tool.exe", "", "", ""}, 0));
}

TEST_F(ShortcutFileFormatTest, AnEmptyTargetComesFromTheIDList) {
  // The link's own path names nothing; its ID list names the editor.
  win::ShellLinkData link;
  // The link info is present but carries no path, so loading succeeds with an empty target. The
  // path found in the ID list is then mapped like any other.
  link.link_info = win::ShellLinkInfo{};
  link.link_info->has_volume = true;
  link.id_list = win::PathIDList(kEditor);
  const auto bytes = win::SerializeShellLink(link);
  WriteMachineFile("C:\\Links\\ids.lnk", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(Store("C:\\Links\\ids.lnk"));
  EXPECT_EQ(StoredProperties(), Properties(0, {"C:\\New Apps\\Editor\\edit.exe", "", "", ""}, 0));
}

TEST_F(ShortcutFileFormatTest, AnUnloadableShortcutStoresAPlaceholderAndFails) {
  WriteMachineFile("C:\\Links\\broken.lnk", "this is no shell link");
  EXPECT_FALSE(Store("C:\\Links\\broken.lnk"));
  // The placeholder has the usual four texts, so a later apply can still read a complete set of
  // properties even though this store reported failure.
  EXPECT_EQ(StoredProperties(),
            Properties(0, {"DummyData", "DummyData", "DummyData", "DummyData"}, 0));

  // Applied, the file keeps its bytes: it cannot be loaded for writing, which is no failure.
  EXPECT_TRUE(Apply("C:\\Dest\\broken.lnk"));
  EXPECT_EQ(ReadMachineFile("C:\\Dest\\broken.lnk"), "this is no shell link");
}

TEST_F(ShortcutFileFormatTest, ApplyingPointsTheNewShortcutToTheMappedTarget) {
  MakeLink("C:\\Links\\edit.lnk",
           {kEditor, "/open C:\\Data\\x.txt", "C:\\Program Files\\Editor", kEditor, -1});
  ASSERT_TRUE(Store("C:\\Links\\edit.lnk"));
  // The mapped target has to exist before the apply, or a line about a missing file would be
  // logged and the check for an empty log would fail.
  WriteMachineFile("C:\\New Apps\\Editor\\edit.exe", "moved program");
  ShareableReferenceCounterPtr<TablePathMap> apply_map(new TablePathMap);
  // The two maps work in sequence: C:\Data\x.txt was stored as C:\Moved\x.txt, and this row turns
  // that into D:\Data\x.txt.
  apply_map->AddRow("C:\\Moved", "D:\\Data");
  ASSERT_TRUE(Apply("C:\\Dest\\edit.lnk", apply_map)) << StorageStatus().GetErrorCode();
  const Link applied = ReadLink("C:\\Dest\\edit.lnk");
  EXPECT_EQ(applied.target, "C:\\New Apps\\Editor\\edit.exe");
  EXPECT_EQ(applied.arguments, "/open D:\\Data\\x.txt");
  EXPECT_EQ(applied.folder, "C:\\New Apps\\Editor");
  EXPECT_EQ(applied.icon, "C:\\New Apps\\Editor\\edit.exe");
  EXPECT_EQ(applied.icon_index, -1);
  EXPECT_TRUE(event_.lines().empty());

  // A stored text longer than what the item holds fails the apply.
  ASSERT_TRUE(Store("C:\\Links\\edit.lnk"));
  Bytes cut = storage_.GetData();
  // The item ends with 28 bytes of icon path and 4 of icon index. Cutting 30 leaves two bytes of
  // the path, while its length still announces 28.
  cut.resize(cut.size() - 30);
  HoldAlone(cut);
  EXPECT_FALSE(format_.Apply(&StorageStatus(), FilePath("C:\\Dest\\cut.lnk"),
                             FileRecordOf("x.lnk", item_size_, 0x20), nullptr, storage_));
}

TEST_F(ShortcutFileFormatTest, AMissingTargetIsLoggedOrItsShortcutDeleted) {
  MakeLink("C:\\Links\\edit.lnk", {kEditor, "", "", "", 0});
  // The editor exists at its old place only, so the mapped target under C:\New Apps is missing
  // when the shortcut is applied.
  ASSERT_TRUE(Store("C:\\Links\\edit.lnk"));
  // The missing target is parsed through a placeholder of its name in the temporary folder: a
  // file already there keeps its contents.
  const std::string temporary = FilePath::GetTempDirectory().GetString() + "\\edit.exe";
  WriteMachineFile(temporary, "not ours");
  ASSERT_TRUE(Apply("C:\\Dest\\kept.lnk"));
  EXPECT_EQ(ReadMachineFile(temporary), "not ours");
  EXPECT_TRUE(Exists("C:\\Dest\\kept.lnk"));
  EXPECT_EQ(ReadLink("C:\\Dest\\kept.lnk").target, "C:\\New Apps\\Editor\\edit.exe");
  ASSERT_EQ(event_.lines().size(), 1u);
  EXPECT_NE(event_.lines()[0].find(kMissingTarget), std::string::npos);

  // The option holds until the scope object is destroyed, here for the rest of the test.
  SkipBadShortcutsScope skip(true);
  // Set beforehand to show that skipping clears it: a false result with error code 0 tells a
  // skipped shortcut from a failed one.
  StorageStatus().SetErrorCode(win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Apply("C:\\Dest\\dropped.lnk"));
  EXPECT_FALSE(Exists("C:\\Dest\\dropped.lnk"));
  EXPECT_EQ(StorageStatus().GetErrorCode(), 0u);
  // The log keeps the line of the first apply, so the new message is the second one.
  ASSERT_EQ(event_.lines().size(), 2u);
  EXPECT_NE(event_.lines()[1].find(kSkipped), std::string::npos);
}

TEST_F(ShortcutFileFormatTest, ALiveMachineStorageFixesUpTheShortcutInPlace) {
  MemoryStorage::Capabilities live;
  // With these capabilities Store writes no properties. Apply works on the shortcut file itself
  // and does the mapping then, which is why it is given store_map_ here.
  live.capability3 = true;
  live.enumerate_files = true;
  storage_.SetCapabilities(live);
  // The target is migrated and lands as a 16-bit program in a long-named folder.
  MakeLink("C:\\Links\\edit.lnk",
           {kEditor, "/open C:\\Data\\x.txt", "C:\\Program Files\\Editor", kEditor, 2});
  ASSERT_TRUE(Store("C:\\Links\\edit.lnk"));
  EXPECT_TRUE(StoredProperties().empty());
  WriteMachineFile("C:\\New Apps\\Editor\\edit.exe", std::string("MZ") + std::string(126, '\0'));
  // Entering the editor under its old folder in the storage's catalog is what makes it count as
  // migrated.
  storage_.GetFileCatalog()->Change(FilePath("C:\\Program Files\\Editor"),
                                    FileRecordOf("edit.exe", 1, 0x20));
  // The arguments get this short form because the program that receives them is now a 16-bit one.
  store_map_->AddShortName("C:\\Moved\\x.txt", "C:\\MOVED~1\\x.txt");
  ASSERT_TRUE(Apply("C:\\Dest\\edit.lnk", store_map_)) << StorageStatus().GetErrorCode();
  const Link applied = ReadLink("C:\\Dest\\edit.lnk");
  FilePath short_target("C:\\New Apps\\Editor\\edit.exe");
  short_target.ConvertNames(false);
  // Guards the next check: if the short and long forms were equal, it would pass without any
  // conversion.
  EXPECT_NE(short_target.GetString(), "C:\\New Apps\\Editor\\edit.exe");
  EXPECT_EQ(applied.target, short_target.GetString());
  EXPECT_EQ(applied.arguments, "/open C:\\MOVED~1\\x.txt");
  EXPECT_EQ(applied.icon_index, 2);
}

TEST_F(ShortcutFileFormatTest, AnInternetShortcutKeepsItsAddress) {
  ASSERT_TRUE(CreateFolderPath("C:\\Links"));
  {
    // The block ends the file object's life before the saved file is measured and stored.
    URLShortcutFile site{FilePath("C:\\Links\\site.url"), false};
    ASSERT_TRUE(site.Open());
    ASSERT_TRUE(site.SetTargetPath("http://intranet.test/start"));
    ASSERT_TRUE(site.Save());
  }
  // The fixture's helpers use format_, so the steps of Store and Apply are spelled out here with
  // the other format, in the same order.
  URLShortcutFileFormat format;
  ASSERT_TRUE(storage_.Create());
  item_size_ = ReadMachineFile("C:\\Links\\site.url").size();
  const FileKYV record = FileRecordOf("site.url", item_size_, 0x20);
  ASSERT_TRUE(format.Store(&StorageStatus(), FilePath("C:\\Links\\site.url"), record, store_map_,
                           storage_));
  // The layout is that of a .lnk file, with the address as target. No row of the map fits it, so
  // it passes unchanged both ways.
  EXPECT_EQ(StoredProperties(), Properties(0, {"http://intranet.test/start", "", "", ""}, 0));
  ASSERT_TRUE(storage_.Reopen());
  ASSERT_TRUE(
      format.Apply(&StorageStatus(), FilePath("C:\\Dest\\site.url"), record, store_map_, storage_));
  URLShortcutFile applied{FilePath("C:\\Dest\\site.url"), true};
  ASSERT_TRUE(applied.Load());
  EXPECT_EQ(applied.GetTargetPath(), "http://intranet.test/start");
}

TEST_F(ShortcutFileFormatTest, TheShortcutFormatsLeadTheFormatList) {
  FileFormatList list("");
  ASSERT_EQ(list.GetFormats().size(), 2u);
  EXPECT_NE(dynamic_cast<ShortcutFileFormat*>(list.GetFormats()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<URLShortcutFileFormat*>(list.GetFormats()[1].get()), nullptr);
  // The extension is matched without regard to case, and Select returns the list's own object,
  // hence the comparison of addresses.
  EXPECT_EQ(&list.Select(FileRecordOf("Edit.LNK", 1, 0)), list.GetFormats()[0].get());
  EXPECT_EQ(&list.Select(FileRecordOf("site.Url", 1, 0)), list.GetFormats()[1].get());
  EXPECT_EQ(FileFormatList("lnk|url").GetFormats().size(), 2u);
  EXPECT_EQ(list.GetFormats()[0]->GetFormatTag(), MakeFileFormatTag("lnk0"));
  EXPECT_EQ(list.GetFormats()[1]->GetFormatTag(), MakeFileFormatTag("url0"));
  EXPECT_TRUE(list.GetFormats()[0]->NeedsCapability3());
  EXPECT_FALSE(list.GetFormats()[1]->RestoresAttributes());
}

}  // namespace

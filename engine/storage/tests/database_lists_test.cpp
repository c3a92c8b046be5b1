// The lists of the live machine read through the stand-in database-access server, and the local
// value list, on a sample machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/database_access_client.h"
#include "engine/storage/database_file_list.h"
#include "engine/storage/database_value_list.h"
#include "engine/storage/local_value_list.h"
#include "engine/storage/tests/database_access_fixture.h"
#include "engine/testing/memory_storage.h"
#include "platform/machine/drive_table.h"
#include "platform/win/environment.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/files/tests/version_file.h"
#include "shared/paths/environment_path.h"

namespace {

using engine_testing::DatabaseAccessMachineTest;

// Maps each entry's name to the low 24 bits of its flags. The expected values therefore leave out
// the top byte, and a repeated name would keep the flags of its last entry.
template <class List>
std::map<std::string, std::uint32_t> FlagsByName(const List& list) {
  std::map<std::string, std::uint32_t> flags;
  for (const auto& entry : list.GetEntries())
    flags[entry.GetName()] = entry.GetFlags() & 0x00FFFFFF;
  return flags;
}

class DatabaseListsTest : public DatabaseAccessMachineTest {
 protected:
  void SetUp() override {
    DatabaseAccessMachineTest::SetUp();
    ASSERT_TRUE(RegisterStandIn());
    client_ = std::make_unique<DatabaseAccessClient>();
    ASSERT_TRUE(client_->HasInterface());
  }
  void TearDown() override {
    client_.reset();
    DatabaseAccessMachineTest::TearDown();
  }

  std::filesystem::path C() const { return dir_ / "drive_c"; }
  void Write(const std::filesystem::path& file, const std::string& text) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void SetCapability6() {
    // Position 6 decides whether the file list reads versions.
    const win::BYTE capabilities[8] = {0, 0, 0, 0, 1, 1, 1, 0};
    SetSetting("Capabilities", win::REG_BINARY, capabilities, sizeof(capabilities));
  }
  static void CreateKey(const std::string& sub_key,
                        const std::vector<std::string>& sub_keys,
                        const std::vector<std::pair<std::string, std::string>>& values) {
    win::HKEY key = nullptr;
    win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, sub_key.c_str(), 0, nullptr,
                        win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (const std::string& name : sub_keys) {
      win::HKEY sub = nullptr;
      win::RegCreateKey(key, name.c_str(), &sub);
      win::RegCloseKey(sub);
    }
    for (const auto& [name, data] : values)
      win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ,
                         reinterpret_cast<const win::BYTE*>(data.c_str()),
                         static_cast<win::DWORD>(data.size() + 1));
    win::RegCloseKey(key);
  }

  std::unique_ptr<DatabaseAccessClient> client_;
};

TEST_F(DatabaseListsTest, DrivesOfAKnownTypeAreListed) {
  machine::DriveRecord network;
  network.letter = 'N';
  network.type = machine::DriveType::kRemote;
  machine::SetDriveRecord(dir_, network);
  DataBaseFileList list(client_.get(), nullptr);
  ExclusionListPtr exclusions(new ExclusionList);
  // Lower case, while the drive is listed as N:, so the match must ignore case.
  exclusions->Add("n:");
  list.SetExclusions(exclusions);
  ListStatus status;
  ASSERT_TRUE(list.Load(status, FilePath()));
  std::map<std::string, std::pair<int, std::uint32_t>> drives;
  for (const FileKYV& entry : list.GetEntries())
    drives[entry.GetName()] = {entry.GetType(), entry.GetFlags() & 0xFF};
  // Drives without a root folder (type 1) are left out.
  EXPECT_EQ(drives.count("B:"), 0u);
  EXPECT_EQ(drives.at("C:"), std::make_pair(FileKYV::kFixedDrive, 0x20u));
  // 0x30 is the 0x20 of the drive above plus 0x10, the mark of an excluded entry. Exclusion marks
  // the drive but does not remove it.
  EXPECT_EQ(drives.at("N:"), std::make_pair(FileKYV::kNetworkDrive, 0x30u));
}

TEST_F(DatabaseListsTest, FolderEntriesStayOnTheMachine) {
  SetCapability6();
  Write(C() / "Tools" / "setup.EXE", version_file::VersionFile(0x00020001, 7));
  Write(C() / "Tools" / "notes.txt", "plain text");
  std::filesystem::create_directories(C() / "Tools" / "Temp");
  DataBaseFileList list(client_.get(), nullptr);
  ExclusionListPtr exclusions(new ExclusionList);
  exclusions->Add("c:\\tools\\temp");
  list.SetExclusions(exclusions);
  ListStatus status;
  ASSERT_TRUE(list.Load(status, FilePath("C:\\Tools")));
  // A file has 0x29 and a folder 0x28. setup.EXE adds 0x40000 for the version that was read, and
  // Temp adds 0x10 because its path is excluded: 0x28 + 0x10 = 0x38.
  std::map<std::string, std::uint32_t> expected = {
      {"setup.EXE", 0x40029}, {"notes.txt", 0x29}, {"Temp", 0x38}};
  EXPECT_EQ(FlagsByName(list), expected);
  for (const FileKYV& entry : list.GetEntries()) {
    EXPECT_EQ(entry.GetDataLocation(), KYV::kLiveData) << entry.GetName();
    if (entry.GetName() == "setup.EXE") {
      // The two version words are joined with the first on top: 0x00020001 and 7 give
      // 0x0002000100000007.
      EXPECT_EQ(entry.GetVersion(), 0x0002000100000007u);
    }
  }

  // Without capability 6 no version is asked for.
  SetSetting("Capabilities", win::REG_BINARY, "\0\0\0\0\1\1\0\0", 8);
  // client_ is not rebuilt, so the changed setting has to take effect through the existing client.
  DataBaseFileList plain(client_.get(), nullptr);
  ASSERT_TRUE(plain.Load(status, FilePath("C:\\Tools\\")));
  EXPECT_EQ(FlagsByName(plain).at("setup.EXE"), 0x29u);
}

TEST_F(DatabaseListsTest, FolderListingErrors) {
  DataBaseFileList list(client_.get(), nullptr);
  // A folder that is not there loads as an empty one, without an error, even when its parent is
  // missing too.
  for (const char* missing : {"C:\\Missing", "C:\\Missing\\Deeper"}) {
    ListStatus status;
    EXPECT_TRUE(list.Load(status, FilePath(missing))) << missing;
    EXPECT_TRUE(list.GetEntries().empty()) << missing;
    EXPECT_EQ(status.GetErrorCode(), 0u) << missing;
  }

  // A failure in the middle of a folder fails it instead of passing for the whole folder.
  Write(C() / "Full" / "a.txt", "a");
  // A second file makes the list go on to FindNextFile, where the injected error strikes; the
  // first match comes from FindFirstFile.
  Write(C() / "Full" / "b.txt", "b");
  InjectError("FindNextFile", 5);
  ListStatus cut;
  EXPECT_FALSE(list.Load(cut, FilePath("C:\\Full")));
  EXPECT_EQ(cut.GetErrorCode(), 5u);

  // 4313 is fatal for the whole storage.
  MemoryStorage storage;
  // This list is given the storage, so a fatal error can reach the status kept there.
  DataBaseFileList stored(client_.get(), &storage);
  InjectError("FindFirstFile", 4313);
  ListStatus fatal;
  EXPECT_FALSE(stored.Load(fatal, FilePath("C:\\Full")));
  EXPECT_EQ(fatal.GetErrorCode(), 4313u);
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), 4313u);
  // Besides filling its own status, the load has set the code on the storage's status and
  // cancelled it.
  EXPECT_TRUE(storage.GetStatus()->IsCancelled());
}

TEST_F(DatabaseListsTest, RegistryKeysAndValues) {
  CreateKey("SOFTWARE\\Sample", {"First", "Second"}, {{"Name", "x"}});
  // Names longer than the key information says are read again with the size the server gives.
  SetNumber("ReportedLongestName", 2);
  DataBaseValueList list(client_.get(), nullptr);
  ListStatus status;
  ASSERT_TRUE(list.Load(status, ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Sample")));
  std::map<std::string, std::uint32_t> expected = {
      {"First", 0x28}, {"Second", 0x28}, {"Name", 0x29}};
  EXPECT_EQ(FlagsByName(list), expected);
  for (const ValueKYV& entry : list.GetEntries())
    EXPECT_EQ(entry.GetDataLocation(), KYV::kLiveData);
  // The range counts subkeys and values together: 2 + 1 = 3.
  EXPECT_EQ(status.GetStatus()->GetMaxRange(), 3);

  MemoryStorage storage;
  DataBaseValueList stored(client_.get(), &storage);
  InjectError("RegOpenKey", 4313);
  ListStatus fatal;
  EXPECT_FALSE(stored.Load(fatal, ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Sample")));
  // A 4313 from opening a key cancels the storage just as one from a folder listing does.
  EXPECT_TRUE(storage.GetStatus()->IsCancelled());
}

// Runs the same paths through the server's list and the local list to pin down where they differ.
// The server's entries carry an extra 0x08, an empty INI file loads locally but fails through the
// server with error 0, and a path below an INI key fails in both with 87.
TEST_F(DatabaseListsTest, IniAndEnvironmentPaths) {
  Write(C() / "app.ini", "[One]\nA=1\nB=2\n[Two]\n");
  Write(C() / "empty.ini", "");
  DataBaseValueList database(client_.get(), nullptr);
  LocalValueList local;
  ExclusionListPtr exclusions(new ExclusionList);
  exclusions->Add("c:\\app.ini\\one\\b");
  local.SetExclusions(exclusions);
  // Both lists get the same exclusions, so the different result for B comes from the lists
  // themselves: locally 0x21 + 0x10 = 0x31, through the server a plain 0x29.
  database.SetExclusions(exclusions);

  struct Case {
    const char* path;
    bool database_loads;
    std::map<std::string, std::uint32_t> database_entries;
    bool local_loads;
    std::map<std::string, std::uint32_t> local_entries;
    win::DWORD error;
  } cases[] = {
      {"C:\\app.ini",
       true,
       {{"One", 0x28}, {"Two", 0x28}},
       true,
       {{"One", 0x20}, {"Two", 0x20}},
       0},
      // Entries of the server's lists are not tested against the exclusions.
      {"C:\\app.ini\\One", true, {{"A", 0x29}, {"B", 0x29}}, true, {{"A", 0x21}, {"B", 0x31}}, 0},
      {"C:\\empty.ini", false, {}, true, {}, 0},
      {"C:\\app.ini\\One\\A", false, {}, false, {}, 87},
  };
  for (const Case& c : cases) {
    ListStatus database_status;
    EXPECT_EQ(database.Load(database_status, ValuePath(c.path)), c.database_loads) << c.path;
    // The list objects are reused, so a failed load must also drop the entries of the case before:
    // A and B may not show up again for empty.ini.
    EXPECT_EQ(FlagsByName(database), c.database_entries) << c.path;
    EXPECT_EQ(database_status.GetErrorCode(), c.error) << c.path;
    ListStatus local_status;
    EXPECT_EQ(local.Load(local_status, ValuePath(c.path)), c.local_loads) << c.path;
    EXPECT_EQ(FlagsByName(local), c.local_entries) << c.path;
    EXPECT_EQ(local_status.GetErrorCode(), c.error) << c.path;
  }
}

TEST_F(DatabaseListsTest, LocalRegistryAndEnvironment) {
  CreateKey("SOFTWARE\\Sample", {"Keep", "Skip"}, {{"Name", "x"}});
  LocalValueList list;
  ExclusionListPtr exclusions(new ExclusionList);
  exclusions->Add("hkey_local_machine\\software\\sample\\skip");
  list.SetExclusions(exclusions);
  ListStatus status;
  ASSERT_TRUE(list.Load(status, ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Sample")));
  // Local entries lack the 0x08 of the server's lists. Skip is kept and marked: 0x20 + 0x10 =
  // 0x30.
  std::map<std::string, std::uint32_t> expected = {{"Keep", 0x20}, {"Skip", 0x30}, {"Name", 0x21}};
  EXPECT_EQ(FlagsByName(list), expected);

  ListStatus missing;
  // Unlike a missing folder in the server's file list, a missing local key is a failure, with code
  // 2.
  EXPECT_FALSE(list.Load(missing, ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing")));
  EXPECT_EQ(missing.GetErrorCode(), 2u);

  win::SetEnvironmentVariable("VRNL_LISTED", "1");
  const std::string root = EnvironmentPath::LongRootName(EnvironmentPath::kProcessRoot);
  // The list shares this exclusion object, so an entry added now counts for the next load without
  // another SetExclusions.
  exclusions->Add(StringUtility::ToLower(root + "\\VRNL_LISTED"));
  // The new entry may be out of order, so the exclusions are sorted before the next load uses
  // them.
  exclusions->Sort();
  ListStatus environment;
  ASSERT_TRUE(list.Load(environment, ValuePath(root)));
  EXPECT_EQ(FlagsByName(list).at("VRNL_LISTED"), 0x31u);
  ListStatus variable;
  // A variable has nothing below it to list, so loading it fails with 87, as an INI key does.
  EXPECT_FALSE(list.Load(variable, ValuePath(root + "\\VRNL_LISTED")));
  EXPECT_EQ(variable.GetErrorCode(), 87u);

  DataBaseValueList database(client_.get(), nullptr);
  // The server's list does not take the environment root: the load fails and leaves no entries.
  EXPECT_FALSE(database.Load(environment, ValuePath(root)));
  EXPECT_TRUE(database.GetEntries().empty());
}

TEST(DatabaseListsExclusionTest, APathOrAnyAncestorListed) {
  // IsExcluded works from the path text and the exclusions, so no client or machine is set up.
  DataBaseFileList list(nullptr, nullptr);
  ExclusionListPtr exclusions(new ExclusionList);
  exclusions->Add("c:\\windows");
  list.SetExclusions(exclusions);
  // An exclusion covers the path itself and what lies below it, in upper or lower case. It matches
  // whole path parts: c:\windowsxp starts with c:\windows but is another folder, so it is not
  // excluded.
  const std::pair<const char*, bool> cases[] = {
      {"c:\\windows\\temp\\x.tmp", true},
      {"C:\\WINDOWS", true},
      {"c:\\win", false},
      {"c:\\windowsxp", false},
  };
  for (const auto& [path, excluded] : cases)
    EXPECT_EQ(list.IsExcluded(path), excluded) << path;
}

}  // namespace

// The file storer on sample machines: storing files, folders, drives and wild-card sets into a
// memory storage, then applying what was stored on the destination side, to explicit
// destinations or through the path map, with the overwrite levels deciding over existing files.
#include "engine/files/file_storer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/tests/file_data_support.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_catalog.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "shared/errors/system_error.h"
#include "shared/files/tests/version_file.h"

namespace {

using file_data_testing::Exists;
using file_data_testing::HasEntry;
using file_data_testing::ReadMachineFile;
using file_data_testing::WriteMachineFile;

constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
// Lies at the drive root, outside the folders that the tests store, so the saved storage never
// becomes part of a store.
constexpr char kStoredFile[] = "C:\\stored.mem";

// Sets a file's last-write time (a FILETIME count).
void SetLastWrite(const std::string& path, std::uint64_t time) {
  // The file must already exist, since OPEN_EXISTING creates nothing. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE) << path;
  // FILETIME takes the low 32 bits first, then the high ones: 0x01D5000000000000 is split into 0
  // and 0x01D50000. The null arguments below leave the creation and access times as they are.
  const win::FILETIME written{static_cast<win::DWORD>(time), static_cast<win::DWORD>(time >> 32)};
  EXPECT_TRUE(win::SetFileTime(file, nullptr, nullptr, &written));
  win::CloseHandle(file);
}

// A storer that notes the files it hands to registration.
class FileStorerTest : public file_data_testing::FileDataTest {
 protected:
  void SetUp() override {
    FileDataTest::SetUp();
    source_.SetFlag(ExecutorThread::kSourceSide, true);
    source_.SetFlag(ExecutorThread::kLocalStorage, true);
    // A storage that keeps file versions, as a KYV file does.
    auto storage = std::make_unique<MemoryStorage>();
    // The capabilities are set before Create, and the finished storage then passes into the
    // ownership of source_.
    MemoryStorage::Capabilities capabilities;
    capabilities.capability6 = true;
    storage->SetCapabilities(capabilities);
    ASSERT_TRUE(storage->Create());
    source_.SetStorage(std::move(storage));
    destination_.SetFlag(ExecutorThread::kDestinationSide, true);
    destination_.SetFlag(ExecutorThread::kLocalStorage, true);
    destination_.SetFlag(ExecutorThread::kReadableLocal, true);
    // Tests start with the source as the current executor. OpenOnDestination moves this to the
    // destination, so a test that stores again afterwards has to switch it back.
    ExecutorThreadManager::GetInstance().SetExecutorThread(&source_);
  }
  // Undoes SetUp in reverse: the current executor is cleared before the storages are dropped, and
  // the base fixture goes last.
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    source_.SetStorage(nullptr);
    destination_.SetStorage(nullptr);
    FileDataTest::TearDown();
  }

  FileStorer& Source() { return *source_.GetFileStorer(); }
  FileStorer& Destination() { return *destination_.GetFileStorer(); }
  Storage& SourceStorage() { return *source_.GetStorage(); }

  // With check_attributes off, hidden and system items are stored whatever the ignore options say.
  bool Store(const std::string& name, int kind, bool check_attributes = false) {
    return Source().Store(status_, name, kind, true, check_attributes, false);
  }
  // An empty destination sends the entries through the destination's path map; any other is used
  // as the explicit target.
  bool Apply(const std::string& name,
             int kind,
             int level,
             const std::string& destination = std::string()) {
    return Destination().Apply(status_, name, kind, true, level, destination);
  }

  // Hands what the source stored to the destination, as a KYV file goes from one machine to the
  // other: saved, then loaded for applying by the destination's executor.
  void OpenOnDestination() {
    // The cast holds only while the source has the MemoryStorage from SetUp, so a test that puts a
    // QuorFileStorage in its place must not call this helper.
    ASSERT_TRUE(static_cast<MemoryStorage&>(SourceStorage()).Save(kStoredFile));
    auto storage = std::make_unique<MemoryStorage>();
    ASSERT_TRUE(storage->Load(kStoredFile));
    destination_.SetStorage(std::move(storage));
    ExecutorThreadManager::GetInstance().SetExecutorThread(&destination_);
  }

  // The destination's path map sends `from` to `to`.
  void MapFolder(const std::string& from, const std::string& to) {
    PathMapPtr map = destination_.GetPathMapManager().GetPathMap(StatusPtr(), true);
    ASSERT_TRUE(map);
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, 99));
    mapping->SetSourcePath(FilePath(from));
    mapping->SetDestinationPath(FilePath(to));
    ASSERT_TRUE(map->Add(mapping).IsValid());
    map->SetScriptContext(FilePath());
    // Proves the mapping before a test relies on it: with C:\data mapped to C:\moved, C:\data\x
    // must come out as C:\moved\x.
    ASSERT_EQ(map->MapPath(FilePath(from + "\\x"), false, false, true).GetString(), to + "\\x");
  }

  // The flags of the catalog entry of `path` (a file when `file`), kNoEntry when there is none.
  static std::uint32_t FlagsOf(Storage& storage, const std::string& path, bool file = true) {
    KYVConstIteratorPtr entry =
        storage.GetFileCatalog()->Find(FilePath(path), file ? 1 : 0, false, false);
    // A null iterator and an invalid one both count as "not found".
    return entry && entry->IsValid() ? entry->Get().GetFlags() : kNoEntry;
  }

  // Compares whole lines, so a longer path that merely contains the text is not counted.
  int DebugLinesOf(const std::string& text) const {
    int count = 0;
    for (const std::string& line : debug_.lines())
      count += line == text ? 1 : 0;
    return count;
  }

  // Runs the winmachine tool on the sample machine in dir_. For 'D' the arguments become D:
  // --target drive_D, and the single quotes keep a directory name with spaces in one piece. A
  // non-zero exit code fails the check and prints the command.
  void AddDrive(char letter) {
    const std::string command = std::string(VRNL_BINARY_DIR "/bin/winmachine drive '") +
                                dir_.string() + "' " + letter + ": --target drive_" + letter +
                                " --type fixed --fs NTFS >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // One status serves all stores and applies of a test, so a cancellation set on it also reaches
  // the calls that follow.
  StatusPtr status_{new Status(0, 100)};
  ExecutorThread source_{ExecutorThread::NextNumber()};
  ExecutorThread destination_{ExecutorThread::NextNumber()};
};

TEST_F(FileStorerTest, StoringTakesWhatANameStandsFor) {
  AddDrive('D');
  WriteMachineFile("D:\\top.txt", "top");
  WriteMachineFile("D:\\sub\\inner.txt", "inner");
  // A drive root counts as a folder, so asking for it as a file fails with or without the trailing
  // backslash.
  EXPECT_FALSE(Store("D:\\", FileStorer::kFileKind));
  EXPECT_FALSE(Store("D:", FileStorer::kFileKind));
  ASSERT_TRUE(Store("D:\\", FileStorer::kFolderKind));
  for (const char* path : {"D:\\top.txt", "D:\\sub\\inner.txt"})
    EXPECT_TRUE(FlagsOf(SourceStorage(), path) & KYV::kDataWritten) << path;
  EXPECT_TRUE(FlagsOf(SourceStorage(), "D:\\sub", false) & KYV::kDataWritten);
  EXPECT_EQ(SourceStorage().GetSummary().files, 2u);
  // Only D:\sub is counted; the root itself adds no folder to the summary.
  EXPECT_EQ(SourceStorage().GetSummary().folders, 1u);
  EXPECT_EQ(DebugLinesOf("Storing \"D:\\sub\\inner.txt\""), 1);

  // A wild card of folders takes only folders of that name, each with what is below it.
  WriteMachineFile("C:\\data\\report.doc\\page.txt", "page");
  WriteMachineFile("C:\\data\\letter.doc", "letter");
  WriteMachineFile("C:\\data\\plain\\other.txt", "other");
  // Of the three items, report.doc is a folder that matches. letter.doc matches by name but is a
  // file, and plain is a folder whose name does not match.
  ASSERT_TRUE(Store("C:\\data\\*.doc", FileStorer::kFolderKind));
  EXPECT_TRUE(FlagsOf(SourceStorage(), "C:\\data\\report.doc\\page.txt") & KYV::kDataWritten);
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\data\\letter.doc"), kNoEntry);
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\data\\plain", false), kNoEntry);

  // Nothing found, and names that are not absolute.
  EXPECT_FALSE(Store("C:\\data\\*.xls", FileStorer::kEitherKind));
  EXPECT_FALSE(Store("data\\letter.doc", FileStorer::kFileKind));
  // "C:data" has a drive but no backslash after it, which Windows takes as relative to the current
  // directory of that drive.
  EXPECT_FALSE(Store("C:data", FileStorer::kFolderKind));
}

TEST_F(FileStorerTest, TheKYVFileBeingWrittenIsLeftOutOfTheStore) {
  WriteMachineFile("C:\\data\\notes.txt", "notes");
  auto storage = std::make_unique<QuorFileStorage>(
      LocalStorageParameters("C:\\data\\out.kyv", 0, nullptr, LocalStorageParameters::kPlain,
                             EncryptedString(), "Move", "to the new PC"));
  // Create puts out.kyv into the folder before that folder is stored, so the walk really meets the
  // file it is writing to.
  ASSERT_TRUE(storage->Create());
  source_.SetStorage(std::move(storage));
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind)) << status_->GetErrorCode();
  // The file keeps a catalog entry, marked excluded and without data. The two checks together also
  // prove that the entry exists: kNoEntry has all bits set and would fail the second one.
  const std::uint32_t own = FlagsOf(SourceStorage(), "C:\\data\\out.kyv");
  EXPECT_TRUE(own & KYV::kExcluded);
  EXPECT_FALSE(own & KYV::kDataWritten);
  EXPECT_TRUE(FlagsOf(SourceStorage(), "C:\\data\\notes.txt") & KYV::kDataWritten);
  EXPECT_EQ(DebugLinesOf("Storing \"C:\\data\\out.kyv\""), 0);
  EXPECT_TRUE(Source().IsExcluded("C:\\data\\out.kyv"));
  EXPECT_FALSE(Source().IsExcluded("C:\\data\\notes.txt"));
  // Exclusion goes by the exact path. A wild card that would match the file is not itself
  // excluded.
  EXPECT_FALSE(Source().IsExcluded("C:\\data\\*.kyv"));
  // The storage is closed before the file is read back from the disk.
  ASSERT_TRUE(SourceStorage().Close());

  // The file holds the data of what was stored.
  EXPECT_NE(ReadMachineFile("C:\\data\\out.kyv").find("notes"), std::string::npos);
}

TEST_F(FileStorerTest, AnItemStoredBeforeIsNotWrittenAgainAndKeepsItsData) {
  WriteMachineFile("C:\\data\\a.txt", "first file");
  WriteMachineFile("C:\\data\\b.txt", "second file");
  ASSERT_TRUE(Store("C:\\data\\a.txt", FileStorer::kFileKind));
  ASSERT_TRUE(Store("C:\\data\\b.txt", FileStorer::kFileKind));
  // The amount of data after both files were stored singly, kept to show below that the folder
  // store added more behind them.
  const std::size_t stored = static_cast<MemoryStorage&>(SourceStorage()).GetData().size();
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind));
  // The folder store walks over both files again, yet each keeps the one log line from its own
  // store. The folder itself is new and gets its first.
  EXPECT_EQ(DebugLinesOf("Storing \"C:\\data\\a.txt\""), 1);
  EXPECT_EQ(DebugLinesOf("Storing \"C:\\data\\b.txt\""), 1);
  EXPECT_EQ(DebugLinesOf("Storing \"C:\\data\""), 1);

  OpenOnDestination();
  // The storage grew after a.txt and b.txt were written, so reading them back correctly shows that
  // their entries still lead to the earlier data.
  ASSERT_GT(static_cast<MemoryStorage&>(*destination_.GetStorage()).GetData().size(), stored);
  ASSERT_TRUE(Apply("C:\\data\\*", FileStorer::kEitherKind, FileStorer::kAlways, "C:\\out"));
  EXPECT_EQ(ReadMachineFile("C:\\out\\a.txt"), "first file");
  EXPECT_EQ(ReadMachineFile("C:\\out\\b.txt"), "second file");
}

TEST_F(FileStorerTest, AHiddenFolderIsLeftOutWithEverythingBelowIt) {
  WriteMachineFile("C:\\data\\open.txt", "open");
  WriteMachineFile("C:\\data\\secret\\inner.txt", "inner");
  ASSERT_TRUE(win::SetFileAttributes("C:\\data\\secret", win::FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(
      OptionsManager::GetInstance()->SetBoolOption(option_names::kIgnoreHiddenFiles, true, true));
  // The attribute check is on here, and with the option set the walk neither enters the hidden
  // folder nor makes a catalog entry for it.
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind, true));
  EXPECT_TRUE(FlagsOf(SourceStorage(), "C:\\data\\open.txt") & KYV::kDataWritten);
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\data\\secret", false), kNoEntry);
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\data\\secret\\inner.txt"), kNoEntry);
  // Naming the hidden folder directly does not get round the option either.
  EXPECT_FALSE(Store("C:\\data\\secret", FileStorer::kFolderKind, true));

  // System items likewise, by their own option.
  WriteMachineFile("C:\\data\\system.txt", "system");
  ASSERT_TRUE(win::SetFileAttributes("C:\\data\\system.txt", win::FILE_ATTRIBUTE_SYSTEM));
  // The hidden-files option is already on, but it does not cover system items, so system.txt is
  // still stored.
  ASSERT_TRUE(Store("C:\\data\\*.txt", FileStorer::kFileKind, true));
  EXPECT_TRUE(FlagsOf(SourceStorage(), "C:\\data\\system.txt") & KYV::kDataWritten);
  ASSERT_TRUE(
      OptionsManager::GetInstance()->SetBoolOption(option_names::kIgnoreSystemFiles, true, true));
  // Refused even though the catalog already holds the file from the store above.
  EXPECT_FALSE(Store("C:\\data\\system.txt", FileStorer::kFileKind, true));

  // Without the attribute check (the script's StoreDirectory) the folder goes with the rest.
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind, false));
  // Both ignore options are still on at this point; it is the missing attribute check that lets
  // the hidden folder through.
  EXPECT_TRUE(FlagsOf(SourceStorage(), "C:\\data\\secret\\inner.txt") & KYV::kDataWritten);
}

TEST_F(FileStorerTest, ACancelledStatusEndsStoresAndApplies) {
  WriteMachineFile("C:\\data\\a.txt", "a");
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind));
  OpenOnDestination();
  // Cancelled only after a good store, so the apply below has entries to work on and fails because
  // of the status alone.
  status_->SetCancelled(true);
  EXPECT_FALSE(Apply("C:\\data", FileStorer::kFolderKind, FileStorer::kAlways, "C:\\out"));
  EXPECT_FALSE(Exists("C:\\out"));
  // Back to the source for the second half. The same cancelled status must also keep a store from
  // making any catalog entry.
  ExecutorThreadManager::GetInstance().SetExecutorThread(&source_);
  WriteMachineFile("C:\\more\\b.txt", "b");
  EXPECT_FALSE(Store("C:\\more", FileStorer::kFolderKind));
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\more\\b.txt"), kNoEntry);
}

TEST_F(FileStorerTest, OverwriteLevelsDecideOverExistingFiles) {
  // The existing files are dated one FILETIME tick before or after this value, or exactly on it,
  // so the cases test the edge of the comparison.
  constexpr std::uint64_t kStoredTime = 0x01D5000000000000;
  WriteMachineFile("C:\\src\\note.txt", "stored note");
  SetLastWrite("C:\\src\\note.txt", kStoredTime);
  WriteMachineFile("C:\\src\\old.dll", version_file::VersionFile(0x00040000, 0));
  WriteMachineFile("C:\\src\\new.dll", version_file::VersionFile(0x00060000, 0));
  SetLastWrite("C:\\src\\new.dll", kStoredTime);
  ASSERT_TRUE(Store("C:\\src", FileStorer::kFolderKind));
  EXPECT_TRUE(FlagsOf(SourceStorage(), "C:\\src\\old.dll") & FileKYV::kHasVersion);
  OpenOnDestination();

  // Version 0x00050000 lies between the stored 0x00040000 of old.dll and 0x00060000 of new.dll, so
  // one stored file is older and the other newer.
  const std::string existing_dll = version_file::VersionFile(0x00050000, 0);
  struct Case {
    const char* name;
    int level;
    std::string existing;
    std::uint64_t existing_time;
    bool replaced;
    const char* message;
    int event_level;
  };
  // For files without a version, kNewer goes by time, and equal times keep the existing file.
  // Where both have versions, the version decides: new.dll is one tick older than the file it
  // meets, yet replaces it because 0x00060000 is above 0x00050000. Level 3 is shown replacing an
  // older file as well.
  const Case cases[] = {
      {"note.txt", FileStorer::kNever, "old", kStoredTime - 1, false,
       "Did not overwrite \"note.txt\", option Never", 1},
      {"note.txt", FileStorer::kAlways, "old", kStoredTime + 1, true, nullptr, 0},
      {"note.txt", FileStorer::kNewer, "old", kStoredTime + 1, false,
       "Did not overwrite \"note.txt\"; option Newer", 2},
      {"note.txt", FileStorer::kNewer, "old", kStoredTime, false,
       "Did not overwrite \"note.txt\"; option Newer", 2},
      {"note.txt", FileStorer::kNewer, "old", kStoredTime - 1, true, nullptr, 0},
      {"note.txt", 3, "old", kStoredTime - 1, true, nullptr, 0},
      {"old.dll", FileStorer::kNewer, existing_dll, kStoredTime - 1, false,
       "Did not overwrite \"old.dll\"; option Newer Version", 2},
      {"new.dll", FileStorer::kNewer, existing_dll, kStoredTime + 1, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    const std::string destination = std::string("C:\\dst\\") + c.name;
    // The existing file is written afresh for each case, and its time is set afterwards because
    // writing changes it.
    WriteMachineFile(destination, c.existing);
    SetLastWrite(destination, c.existing_time);
    // Cleared for each case, so that a message from an earlier one cannot satisfy or spoil the
    // checks below.
    event_.Clear();
    // Keeping the existing file is not a failure: Apply returns true in every case, and only the
    // content and the log show what was decided.
    EXPECT_TRUE(
        Apply(std::string("C:\\src\\") + c.name, FileStorer::kFileKind, c.level, destination))
        << c.name << " " << c.level;
    // The existing content always differs from the stored one, so a changed file means a replaced
    // file.
    EXPECT_EQ(ReadMachineFile(destination) != c.existing, c.replaced) << c.name << " " << c.level;
    if (c.message)
      EXPECT_TRUE(HasEntry(event_, c.message, c.event_level)) << c.message;
    else
      EXPECT_TRUE(event_.lines().empty()) << c.name << " " << c.level;
  }

  // The level 4 reads the option.
  ASSERT_TRUE(OptionsManager::GetInstance()->SetIntOption(option_names::kFileOverwriteLevel,
                                                          FileStorer::kNever, true));
  WriteMachineFile("C:\\dst\\note.txt", "old");
  // The level passed in does not itself forbid overwriting; the file stays because the option was
  // set to kNever just above.
  EXPECT_TRUE(Apply("C:\\src\\note.txt", FileStorer::kFileKind, FileStorer::kOptionLevel,
                    "C:\\dst\\note.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\dst\\note.txt"), "old");
}

TEST_F(FileStorerTest, AppliedEntriesGoToTheirDestinations) {
  WriteMachineFile("C:\\data\\a.txt", "a");
  WriteMachineFile("C:\\data\\b.txt", "b");
  WriteMachineFile("C:\\data\\sub\\c.txt", "c");
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind));
  OpenOnDestination();
  // Taken before the first apply, because applying files raises this count; the sum is checked
  // further down.
  const std::uint32_t files_before = destination_.GetStorage()->GetSummary().files;

  // A wild card with a destination folder: each match under its own name.
  ASSERT_TRUE(Apply("C:\\data\\*.txt", FileStorer::kFileKind, FileStorer::kAlways, "C:\\flat"));
  EXPECT_EQ(ReadMachineFile("C:\\flat\\a.txt"), "a");
  EXPECT_EQ(ReadMachineFile("C:\\flat\\b.txt"), "b");
  EXPECT_FALSE(Exists("C:\\flat\\sub"));
  // Without a wild card the destination is the new name.
  ASSERT_TRUE(
      Apply("C:\\data\\a.txt", FileStorer::kFileKind, FileStorer::kAlways, "C:\\renamed.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\renamed.txt"), "a");
  // Two refusals: z.txt is not in the catalog, and a.txt is there as a file, not as the folder
  // asked for.
  EXPECT_FALSE(Apply("C:\\data\\z.txt", FileStorer::kFileKind, FileStorer::kAlways, "C:\\z"));
  EXPECT_FALSE(Apply("C:\\data\\a.txt", FileStorer::kFolderKind, FileStorer::kAlways, "C:\\z"));

  // Through the path map, into a folder that existed: it gets its attributes back.
  MapFolder("C:\\data", "C:\\moved");
  ASSERT_TRUE(win::CreateDirectory("C:\\moved", nullptr));
  // Made hidden beforehand, so that the check after the apply can tell whether an existing folder
  // keeps its attributes while files are put into it.
  ASSERT_TRUE(win::SetFileAttributes("C:\\moved", win::FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(Apply("C:\\data", FileStorer::kFolderKind, FileStorer::kAlways));
  EXPECT_EQ(ReadMachineFile("C:\\moved\\sub\\c.txt"), "c");
  EXPECT_EQ(win::GetFileAttributes("C:\\moved"),
            win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_DIRECTORY);
  Storage& stored = *destination_.GetStorage();
  EXPECT_TRUE(FlagsOf(stored, "C:\\data\\a.txt") & KYV::kApplied);
  // Two files from the wild card, one from the rename and three through the map. The two refused
  // applies add nothing. The three also show that an earlier apply to an explicit destination does
  // not block one through the map.
  EXPECT_EQ(stored.GetSummary().files, files_before + 2 + 1 + 3);

  // An entry applied once is not applied again through the map, but is to a destination.
  ASSERT_TRUE(win::DeleteFile("C:\\moved\\a.txt"));
  // Returns true although nothing is written: an entry that was already applied is skipped, not
  // reported as a failure. The deleted copy therefore stays away.
  ASSERT_TRUE(Apply("C:\\data\\a.txt", FileStorer::kFileKind, FileStorer::kAlways));
  EXPECT_FALSE(Exists("C:\\moved\\a.txt"));
  ASSERT_TRUE(
      Apply("C:\\data\\a.txt", FileStorer::kFileKind, FileStorer::kAlways, "C:\\again.txt"));
  EXPECT_EQ(ReadMachineFile("C:\\again.txt"), "a");
}

TEST_F(FileStorerTest, RegisteredServersAreMarkedAndRegisteredWhereTheyLand) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKey(win::HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Classes\\CLSID\\{00000077}\\InprocServer32", &key),
            win::ERROR_SUCCESS);
  const std::string server = "C:\\data\\server.dll";
  // The empty name addresses the key's default value, where an InprocServer32 key holds the path
  // of its server. The size includes the terminating zero. All this has to be in the registry
  // before the store, which sets the mark.
  ASSERT_EQ(win::RegSetValueEx(key, "", 0, win::REG_SZ,
                               reinterpret_cast<const win::BYTE*>(server.c_str()),
                               static_cast<win::DWORD>(server.size() + 1)),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  WriteMachineFile(server, "server");
  WriteMachineFile("C:\\data\\plain.dll", "plain");
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind));
  // Both files are DLLs in the same folder; only the one that the registry names as a server gets
  // the mark.
  EXPECT_TRUE(FlagsOf(SourceStorage(), server) & FileKYV::kRegister);
  EXPECT_FALSE(FlagsOf(SourceStorage(), "C:\\data\\plain.dll") & FileKYV::kRegister);

  OpenOnDestination();
  // The system's registration program, which the RunOnce entry names.
  const std::string program = FilePath(FilePath::GetSystemDirectory(), "REGSVR32.EXE").GetString();
  WriteMachineFile(program, "stand-in");
  FileStorer storer(*destination_.GetStorage());
  ASSERT_TRUE(storer.Apply(status_, "C:\\data", FileStorer::kFolderKind, true, FileStorer::kAlways,
                           "C:\\there"));
  const std::string run_once = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  // The value is named after the file, and its command quotes both paths. It names
  // C:\there\server.dll, where the file landed, not C:\data\server.dll, where it was stored. The
  // unmarked plain.dll gets no value.
  EXPECT_EQ(win::ReadRegistryString(win::HKEY_LOCAL_MACHINE, run_once.c_str(), "server.dll"),
            "\"" + program + "\" /s \"C:\\there\\server.dll\"");
  EXPECT_FALSE(win::ReadRegistryString(win::HKEY_LOCAL_MACHINE, run_once.c_str(), "plain.dll"));
}

TEST_F(FileStorerTest, ATooLongDestinationLandsInTheTruncatedFilesFolder) {
  WriteMachineFile("C:\\data\\f.txt", "kept");
  ASSERT_TRUE(Store("C:\\data\\f.txt", FileStorer::kFileKind));
  OpenOnDestination();
  // 3 characters for the drive, 250 for the folder and 6 for "\f.txt" make 259, a length that
  // Apply already treats as too long.
  const std::string too_long = "C:\\" + std::string(250, 'd') + "\\f.txt";
  ASSERT_EQ(too_long.size(), 259u);
  EXPECT_TRUE(Apply("C:\\data\\f.txt", FileStorer::kFileKind, FileStorer::kAlways, too_long));
  EXPECT_EQ(ReadMachineFile("C:\\VRNL Truncated Files\\f.txt"), "kept");
  // The log pairs the path that was asked for with the one that was used, so the user can find the
  // file.
  EXPECT_TRUE(HasEntry(event_, "\"" + too_long + "\" -> \"C:\\VRNL Truncated Files\\f.txt\"", 1));
  EXPECT_FALSE(Exists(too_long));
  EXPECT_FALSE(status_->IsCancelled());

  // Another long path that ends in the same name keeps both files.
  EXPECT_TRUE(Apply("C:\\data\\f.txt", FileStorer::kFileKind, FileStorer::kAlways,
                    "C:\\" + std::string(251, 'e') + "\\f.txt"));
  // f.txt is already taken by the first file, so the second gets "#2" before its extension instead
  // of overwriting it.
  EXPECT_EQ(ReadMachineFile("C:\\VRNL Truncated Files\\f#2.txt"), "kept");
}

TEST_F(FileStorerTest, ExistenceOnTheMachineAndInTheCatalog) {
  WriteMachineFile("C:\\data\\a.txt", "a");
  // A bare drive exists as a folder and not as a file, in line with what Store accepts.
  EXPECT_FALSE(Source().Exists("C:", false, FileStorer::kFileKind));
  EXPECT_TRUE(Source().Exists("C:", false, FileStorer::kFolderKind));
  EXPECT_TRUE(Source().Exists("C:\\data\\a.txt", false, FileStorer::kFileKind));
  EXPECT_FALSE(Source().Exists("C:\\data\\a.txt", false, FileStorer::kFolderKind));
  EXPECT_TRUE(Source().Exists("C:\\data\\", false, FileStorer::kFolderKind));
  EXPECT_TRUE(Source().Exists("C:\\data\\*.txt", false, FileStorer::kEitherKind));
  EXPECT_FALSE(Source().Exists("C:\\data\\*.doc", false, FileStorer::kEitherKind));
  EXPECT_FALSE(Source().Exists("data\\a.txt", false, FileStorer::kFileKind));

  // The second argument selects the catalog instead of the machine. The file is on the disk, but
  // nothing has been stored yet.
  EXPECT_FALSE(Source().Exists("C:\\data\\a.txt", true, FileStorer::kFileKind));
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind));
  // Removed from the disk, so that the answers below can come only from the catalog.
  ASSERT_TRUE(win::DeleteFile("C:\\data\\a.txt"));
  EXPECT_TRUE(Source().Exists("C:\\data\\a.txt", true, FileStorer::kFileKind));
  EXPECT_FALSE(Source().Exists("C:\\data\\a.txt", true, FileStorer::kFolderKind));
  EXPECT_TRUE(Source().Exists("C:\\data", true, FileStorer::kFolderKind));
  EXPECT_FALSE(Source().Exists("C:\\data\\b.txt", true, FileStorer::kEitherKind));

  // The item itself counts as a level: A, B and f.txt are missing here, which gives 3. Under the
  // existing C:\data only f.txt is missing, and C:\data itself gives 0.
  EXPECT_EQ(Source().CountMissingLevels("C:\\A\\B\\f.txt"), 3);
  EXPECT_EQ(Source().CountMissingLevels("C:\\data\\f.txt"), 1);
  EXPECT_EQ(Source().CountMissingLevels("C:\\data"), 0);
}

TEST_F(FileStorerTest, DeletionGoesUpThroughTheLevelsThatBecameEmpty) {
  WriteMachineFile("C:\\A\\B\\f.txt", "f");
  // The last argument is the number of levels to remove, counting the item itself, so 1 leaves the
  // emptied folder B in place.
  EXPECT_TRUE(Source().Delete("C:\\A\\B\\f.txt", FileStorer::kFileKind, false, 1));
  EXPECT_FALSE(Exists("C:\\A\\B\\f.txt"));
  EXPECT_TRUE(Exists("C:\\A\\B"));
  EXPECT_EQ(DebugLinesOf("Deleting \"C:\\A\\B\\f.txt\""), 1);

  WriteMachineFile("C:\\A\\B\\f.txt", "f");
  // Three levels are f.txt, B and A, the same number that CountMissingLevels gives for this path
  // when none of them exists.
  EXPECT_TRUE(Source().Delete("C:\\A\\B\\f.txt", FileStorer::kFileKind, false, 3));
  EXPECT_FALSE(Exists("C:\\A"));

  // The walk up stops at the first parent that is not empty.
  WriteMachineFile("C:\\A\\B\\f.txt", "f");
  WriteMachineFile("C:\\A\\other.txt", "other");
  // The result is false because the third level, A, could not go, although f.txt and B have been
  // removed by then.
  EXPECT_FALSE(Source().Delete("C:\\A\\B\\f.txt", FileStorer::kFileKind, false, 3));
  EXPECT_FALSE(Exists("C:\\A\\B"));
  EXPECT_EQ(ReadMachineFile("C:\\A\\other.txt"), "other");

  // The walk up never reaches the drive root, which stands for every entry on the drive.
  AddDrive('D');
  WriteMachineFile("D:\\top.txt", "top");
  WriteMachineFile("D:\\Z\\f.txt", "f");
  Source().Delete("D:\\Z\\f.txt", FileStorer::kFileKind, false, 3);
  EXPECT_FALSE(Exists("D:\\Z"));
  EXPECT_EQ(ReadMachineFile("D:\\top.txt"), "top");

  // A folder goes with its contents; a read-only file is made deletable first.
  WriteMachineFile("C:\\tree\\x\\y.txt", "y");
  ASSERT_TRUE(win::SetFileAttributes("C:\\tree\\x\\y.txt", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(Source().Delete("C:\\tree", FileStorer::kFolderKind, false, 1));
  EXPECT_FALSE(Exists("C:\\tree"));
  // A second delete finds nothing and reports failure.
  EXPECT_FALSE(Source().Delete("C:\\tree", FileStorer::kFolderKind, false, 1));

  // A file another process holds stays, and the system's reason is logged as an Error.
  WriteMachineFile("C:\\locked.txt", "locked");
  file_data_testing::HeldFile held("C:\\locked.txt", 0);
  EXPECT_FALSE(Source().Delete("C:\\locked.txt", FileStorer::kFileKind, false, 1));
  EXPECT_TRUE(Exists("C:\\locked.txt"));
  // The expected text is the system's own message for ERROR_SHARING_VIOLATION.
  EXPECT_TRUE(HasEntry(event_, SystemError(win::ERROR_SHARING_VIOLATION).Message(), 0));
}

// A folder holding links as Wine makes them: to a folder beside the machine root, and back to the
// folder that holds it. A store of the folder takes neither inside; a delete of it removes the
// links and leaves what they lead to.
TEST_F(FileStorerTest, LinksOffTheDriveAreNeitherStoredNorDeletedThrough) {
  // The suffix is joined to the string, not added as a path component, so the folder lies beside
  // the machine root and not below it. The test has to remove it itself.
  const std::filesystem::path outside = dir_.string() + "-home";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "home.txt") << "home";
  WriteMachineFile("C:\\Profile\\own.txt", "own");
  const std::filesystem::path profile = dir_ / "drive_c" / "Profile";
  std::filesystem::create_directory_symlink(outside, profile / "Documents");
  // Following this link would lead into Profile\Again\Again and so on without end, so a store that
  // went through it would not finish.
  std::filesystem::create_directory_symlink(profile, profile / "Again");

  ASSERT_TRUE(Store("C:\\Profile", FileStorer::kFolderKind));
  EXPECT_NE(FlagsOf(SourceStorage(), "C:\\Profile\\own.txt"), kNoEntry);
  // The link has a folder entry of its own; only what lies behind it is left out.
  EXPECT_NE(FlagsOf(SourceStorage(), "C:\\Profile\\Documents", false), kNoEntry);
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\Profile\\Documents\\home.txt"), kNoEntry);
  EXPECT_EQ(FlagsOf(SourceStorage(), "C:\\Profile\\Again\\own.txt"), kNoEntry);
  // A walk that begins at the linked folder goes into it.
  ASSERT_TRUE(Store("C:\\Profile\\Documents", FileStorer::kFolderKind));
  EXPECT_NE(FlagsOf(SourceStorage(), "C:\\Profile\\Documents\\home.txt"), kNoEntry);

  EXPECT_TRUE(Source().Delete("C:\\Profile", FileStorer::kFolderKind, false, 1));
  EXPECT_FALSE(Exists("C:\\Profile"));
  // The delete removed Profile with its links, and the file behind the Documents link must still
  // be there.
  EXPECT_TRUE(std::filesystem::exists(outside / "home.txt"));
  std::filesystem::remove_all(outside);
}

TEST_F(FileStorerTest, NamedEnumerationsWalkOneNameAtATime) {
  WriteMachineFile("C:\\data\\a.txt", "a");
  WriteMachineFile("C:\\data\\b.txt", "b");
  WriteMachineFile("C:\\data\\sub\\c.txt", "c");
  FileStorer& storer = Source();
  std::string name = "unchanged";
  // No walk has been begun under this name, so the call fails and leaves the caller's string
  // untouched.
  EXPECT_FALSE(storer.NextEnumeration("files", name, FileStorer::kFileKind));
  EXPECT_EQ(name, "unchanged");
  ASSERT_TRUE(storer.BeginEnumeration("files", "C:\\data", false));
  // A name that already has a running walk cannot be begun again.
  EXPECT_FALSE(storer.BeginEnumeration("files", "C:\\data", false));
  ASSERT_TRUE(storer.NextEnumeration("files", name, FileStorer::kFileKind));
  // The first name is kept here because the first call also fixes the kind for the rest of the
  // walk. The refused call that follows must not use up an entry, or b.txt or a.txt would be
  // missing from the final list.
  std::vector<std::string> names{name};
  // Another kind on a running handle is refused, and the walk goes on.
  EXPECT_FALSE(storer.NextEnumeration("files", name, FileStorer::kFolderKind));
  while (storer.NextEnumeration("files", name, FileStorer::kFileKind))
    names.push_back(name);
  // Running out of entries clears the string, unlike the call on an unknown handle above.
  EXPECT_EQ(name, "");
  // Sorted because the test does not rely on the order in which the walk returns names.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  // The finished walk has released its name, so it can be begun again. This new walk is
  // deliberately left running for the last check.
  EXPECT_TRUE(storer.BeginEnumeration("files", "C:\\data\\*.txt", false));

  // The catalog side lists what was stored.
  ASSERT_TRUE(Store("C:\\data", FileStorer::kFolderKind));
  ASSERT_TRUE(storer.BeginEnumeration("stored", "C:\\data", true));
  ASSERT_TRUE(storer.NextEnumeration("stored", name, FileStorer::kFolderKind));
  EXPECT_EQ(name, "sub");
  // The files in C:\data are passed over, so sub is the one folder listed. Reaching the end frees
  // the name "stored" for the next call.
  EXPECT_FALSE(storer.NextEnumeration("stored", name, FileStorer::kFolderKind));
  // Beginning succeeds even when the catalog has nothing at that path; the first request for a
  // name is what fails.
  EXPECT_TRUE(storer.BeginEnumeration("stored", "C:\\nothing", true));
  EXPECT_FALSE(storer.NextEnumeration("stored", name, FileStorer::kFileKind));

  storer.EndAllEnumerations();
  // "files" was still running from the wild-card walk above, so this can succeed only because
  // EndAllEnumerations released it.
  EXPECT_TRUE(storer.BeginEnumeration("files", "C:\\data", false));
}

}  // namespace

// The file tree manager on sample machines: the selection of a catalog that lists the source
// machine counted and stored into a memory storage, then counted and applied from that storage on
// another machine root; the entries each walk passes over; the orphan profiles' folders.
#include "engine/files/file_tree_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/tests/file_data_support.h"
#include "engine/files/tests/registry_machine.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/special_folders.h"
#include "engine/testing/live_machine_storage.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"

namespace {

using file_data_testing::ReadMachineFile;
using file_data_testing::WriteMachineFile;

constexpr char kPersonal[] = "\\\\SpecialFolder?Personal";

win::WIN32_FIND_DATA FoundData(const std::string& path) {
  win::WIN32_FIND_DATA found{};
  win::HANDLE search = win::FindFirstFile(path.c_str(), &found);
  EXPECT_NE(search, win::INVALID_HANDLE_VALUE) << path;
  if (search != win::INVALID_HANDLE_VALUE)
    win::FindClose(search);
  return found;
}

std::uint64_t TimeOf(const win::FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

bool SetOption(const char* name, bool on) {
  return OptionsManager::GetInstance()->SetBoolOption(name, on, true);
}

class FileTreeManagerTest : public file_data_testing::FileDataTest {
 protected:
  void SetUp() override {
    FileDataTest::SetUp();
    // Made after the options manager, so that their settings tree managers observe the options.
    source_ = std::make_unique<ExecutorThread>(ExecutorThread::NextNumber());
    destination_ = std::make_unique<ExecutorThread>(ExecutorThread::NextNumber());
    source_->SetFlag(ExecutorThread::kSourceSide, true);
    source_->SetFlag(ExecutorThread::kLocalStorage, true);
    // A storage being created whose file catalog lists this machine, as a capture's does.
    auto storage = std::make_unique<MemoryStorage>();
    ASSERT_TRUE(storage->Create());
    FileCatalogPtr catalog(new FileCatalog(std::make_unique<LocalFileList>(), true));
    ASSERT_TRUE(catalog->Create(FileKYV("<root>", MemoryStorage::kFileRootFlags, FileKYV::kFolder,
                                        FileKYV::kDirectoryAttribute)));
    storage->SetFileCatalog(catalog);
    source_->SetStorage(std::move(storage));
    ExecutorThreadManager::GetInstance().SetExecutorThread(source_.get());

    WriteMachineFile("C:\\Data\\a.txt", "alpha");
    WriteMachineFile("C:\\Data\\Sub\\b.txt", "beta");
    WriteMachineFile("C:\\Docs\\x.txt", "x");
    WriteMachineFile("C:\\Docs\\y.txt", "y");
    WriteMachineFile("C:\\Docs\\z.txt", "z");
    WriteMachineFile("C:\\Docs\\hidden.txt", "hidden");
    WriteMachineFile("C:\\Skip\\s.txt", "skip");
    ASSERT_TRUE(win::SetFileAttributes("C:\\Data\\Sub\\b.txt", win::FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(win::SetFileAttributes("C:\\Docs\\hidden.txt", win::FILE_ATTRIBUTE_HIDDEN));
  }
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    source_.reset();
    destination_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(other_root_, ignored);
    FileDataTest::TearDown();
  }

  static FileCatalog& CatalogOf(ExecutorThread& executor) { return *executor.GetFileCatalog(); }

  // The entry of `path`, listed from the machine when it is not in the catalog yet.
  static KYVConstIteratorPtr Entry(ExecutorThread& executor, const std::string& path, bool file) {
    KYVConstIteratorPtr entry = CatalogOf(executor).Find(FilePath(path), file ? 1 : 0, true, false);
    EXPECT_TRUE(entry && entry->IsValid()) << path;
    return entry;
  }
  static void SetFlags(ExecutorThread& executor,
                       const std::string& path,
                       bool file,
                       std::uint32_t bits,
                       bool on = true) {
    Entry(executor, path, file)->GetChangeIterator()->Get().SetFlags(bits, on);
  }
  static std::uint32_t FlagsOf(ExecutorThread& executor, const std::string& path, bool file) {
    KYVConstIteratorPtr entry =
        CatalogOf(executor).Find(FilePath(path), file ? 1 : 0, false, false);
    return entry && entry->IsValid() ? entry->Get().GetFlags() : 0;
  }
  // Adds a special folder below `folder` (the catalog's root when empty); a folder that holds
  // others is added expanded, as the special folders' own list leaves it.
  static void AddSpecialFolder(ExecutorThread& executor,
                               const std::string& folder,
                               const std::string& name,
                               std::uint32_t flags) {
    KYVChangeIteratorPtr change = CatalogOf(executor).Change(
        FilePath(folder), FileKYV(name, KYV::kPresent, FileKYV::kSpecialFolder,
                                  FileKYV::kDirectoryAttribute, name, "0?Personal"));
    ASSERT_TRUE(change->IsValid());
    // The selection is the user's, not inherited from the folder.
    change->Get().SetFlags(flags, true);
  }

  // The user's choice on the source: a whole folder, two files of a folder that is not chosen, a
  // hidden file, a folder that is not to be migrated and the Personal special folder.
  void SelectOnSource() {
    SetFlags(*source_, "C:\\Data", false, KYV::kSelected);
    SetFlags(*source_, "C:\\Docs\\x.txt", true, KYV::kSelected);
    SetFlags(*source_, "C:\\Docs\\y.txt", true, KYV::kSelected);
    SetFlags(*source_, "C:\\Docs\\hidden.txt", true, KYV::kSelected);
    SetFlags(*source_, "C:\\Skip", false, KYV::kSelected | FileKYV::kNotMigrated);
    AddSpecialFolder(*source_, "", kPersonal, KYV::kSelected);
  }

  // Hands what the source stored to the destination on a machine root of its own, as a KYV file
  // goes to the other machine; the destination's path map sends C:\Data to C:\Moved.
  void OpenOnOtherMachine() {
    // On the host, reachable from both machines through Z:.
    const std::string stored = "Z:" + (dir_ / "stored.mem").string();
    ASSERT_TRUE(static_cast<MemoryStorage&>(*source_->GetStorage()).Save(stored));
    other_root_ = dir_.string() + "-other";
    machine::CreateMachine(other_root_, machine::MachineTraits{});
    machine::SetCurrentRoot(other_root_);
    auto storage = std::make_unique<MemoryStorage>();
    ASSERT_TRUE(storage->Load(stored));
    destination_->SetFlag(ExecutorThread::kDestinationSide, true);
    destination_->SetFlag(ExecutorThread::kLocalStorage, true);
    destination_->SetFlag(ExecutorThread::kReadableLocal, true);
    destination_->SetStorage(std::move(storage));
    ExecutorThreadManager::GetInstance().SetExecutorThread(destination_.get());
    PathMapPtr map = destination_->GetPathMapManager().GetPathMap(StatusPtr(), true);
    ASSERT_TRUE(map);
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, 99));
    mapping->SetSourcePath(FilePath("C:\\Data"));
    mapping->SetDestinationPath(FilePath("C:\\Moved"));
    ASSERT_TRUE(map->Add(mapping).IsValid());
    map->SetScriptContext(FilePath());
  }

  FileTreeManager& SourceFiles() { return source_->GetFileTreeManager(); }
  FileTreeManager& DestinationFiles() { return destination_->GetFileTreeManager(); }

  std::unique_ptr<ExecutorThread> source_;
  std::unique_ptr<ExecutorThread> destination_;
  std::filesystem::path other_root_;
};

TEST_F(FileTreeManagerTest, TheSelectionIsCountedStoredAndAppliedAtTheMappedDestination) {
  SelectOnSource();
  ASSERT_TRUE(SetOption(option_names::kIgnoreHiddenFiles, true));
  // C:\Data, x.txt, y.txt and the special folder; not the hidden file nor C:\Skip.
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 4);
  ASSERT_TRUE(SetOption(option_names::kIgnoreHiddenFiles, false));
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 5);
  ASSERT_TRUE(SetOption(option_names::kIgnoreHiddenFiles, true));

  StatusPtr status(new Status(0, 100));
  SourceFiles().StoreFileTree(status);
  EXPECT_FALSE(status->HasError()) << status->GetErrorCode();
  EXPECT_EQ(status->GetPosition(), 4);
  EXPECT_EQ(SourceFiles().GetStatus(), status);
  const std::map<std::string, bool> stored = {
      {"C:\\Data\\a.txt", true},  {"C:\\Data\\Sub\\b.txt", true}, {"C:\\Docs\\x.txt", true},
      {"C:\\Docs\\y.txt", true},  {"C:\\Docs\\z.txt", false},     {"C:\\Docs\\hidden.txt", false},
      {"C:\\Skip\\s.txt", false},
  };
  for (const auto& [path, written] : stored)
    EXPECT_EQ((FlagsOf(*source_, path, true) & KYV::kDataWritten) != 0, written) << path;
  std::map<std::string, win::WIN32_FIND_DATA> originals;
  for (const char* path : {"C:\\Data\\a.txt", "C:\\Data\\Sub\\b.txt", "C:\\Data\\Sub"})
    originals[path] = FoundData(path);

  OpenOnOtherMachine();
  EXPECT_EQ(DestinationFiles().CountFilesToApply(), 4);
  status = StatusPtr(new Status(0, 100));
  DestinationFiles().ApplyFileTree(status);
  EXPECT_FALSE(status->HasError()) << status->GetErrorCode();
  EXPECT_EQ(status->GetPosition(), 4);
  EXPECT_EQ(ReadMachineFile("C:\\Moved\\a.txt"), "alpha");
  EXPECT_EQ(ReadMachineFile("C:\\Moved\\Sub\\b.txt"), "beta");
  EXPECT_EQ(ReadMachineFile("C:\\Docs\\x.txt"), "x");
  EXPECT_EQ(ReadMachineFile("C:\\Docs\\y.txt"), "y");
  for (const char* absent : {"C:\\Data", "C:\\Docs\\z.txt", "C:\\Docs\\hidden.txt", "C:\\Skip"})
    EXPECT_FALSE(file_data_testing::Exists(absent)) << absent;
  for (const auto& [source, original] : originals) {
    const std::string moved = "C:\\Moved" + source.substr(std::string("C:\\Data").size());
    const win::WIN32_FIND_DATA applied = FoundData(moved);
    EXPECT_EQ(applied.dwFileAttributes, original.dwFileAttributes) << moved;
    if (original.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
      continue;
    EXPECT_EQ(TimeOf(applied.ftLastWriteTime), TimeOf(original.ftLastWriteTime)) << moved;
    EXPECT_EQ(TimeOf(applied.ftCreationTime), TimeOf(original.ftCreationTime)) << moved;
  }
}

TEST_F(FileTreeManagerTest, EntriesWithoutStoredDataCountOnlyWhenTheDataStaysOnTheMachine) {
  SetFlags(*source_, "C:\\Docs\\x.txt", true, KYV::kSelected);
  SourceFiles().StoreFileTree(StatusPtr(new Status(0, 100)));
  // Selected on the source after the store: in the catalog, with no data.
  SetFlags(*source_, "C:\\Docs\\z.txt", true, KYV::kSelected);
  OpenOnOtherMachine();
  EXPECT_EQ(DestinationFiles().CountFilesToApply(), 1);
  MemoryStorage::Capabilities capabilities;
  capabilities.capability2 = true;
  static_cast<MemoryStorage&>(*destination_->GetStorage()).SetCapabilities(capabilities);
  EXPECT_EQ(DestinationFiles().CountFilesToApply(), 2);
}

TEST_F(FileTreeManagerTest, TheSpecialFolderRuleHoldsUnlessAConnectedDestinationApplies) {
  AddSpecialFolder(*source_, "", kPersonal, KYV::kExpanded);
  AddSpecialFolder(*source_, kPersonal, "ann", KYV::kSelected);
  // The apply find of an unconnected executor: special folders by their selection alone.
  const KYVFindPtr find = SourceFiles().MakeApplyFind();
  EXPECT_TRUE(find->Matches(Entry(*source_, std::string(kPersonal) + "\\ann", false)->Get()));
  EXPECT_FALSE(find->Matches(Entry(*source_, kPersonal, false)->Get()));
  // The capture's own walk takes the store find.
  EXPECT_EQ(SourceFiles().CountFilesToApply(), 1);
  SetFlags(*source_, std::string(kPersonal) + "\\ann", false, FileKYV::kNotMigrated);
  EXPECT_EQ(SourceFiles().CountFilesToApply(), 0);
}

TEST_F(FileTreeManagerTest, OrphanProfileFoldersFollowTheOrphanOption) {
  AddSpecialFolder(*source_, "", kPersonal, KYV::kExpanded);
  AddSpecialFolder(*source_, kPersonal, "ann", KYV::kSelected | FileKYV::kOrphanProfile);
  AddSpecialFolder(*source_, kPersonal, "bob", KYV::kSelected);
  const std::string ann = std::string(kPersonal) + "\\ann";
  ASSERT_TRUE(SetOption(option_names::kUseOrphanAccountProfiles, true));

  // A multi-user run without account data yet: nothing changes.
  source_->SetMultiUser(true);
  ASSERT_TRUE(SetOption(option_names::kUseOrphanAccountProfiles, false));
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 2);

  // With account data the option decides, as it changes.
  source_->SetAccountData(true);
  ASSERT_TRUE(SetOption(option_names::kUseOrphanAccountProfiles, true));
  ASSERT_TRUE(SetOption(option_names::kUseOrphanAccountProfiles, false));
  EXPECT_TRUE(FlagsOf(*source_, ann, false) & FileKYV::kNotMigrated);
  EXPECT_FALSE(FlagsOf(*source_, std::string(kPersonal) + "\\bob", false) & FileKYV::kNotMigrated);
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 1);
  ASSERT_TRUE(SetOption(option_names::kUseOrphanAccountProfiles, true));
  EXPECT_FALSE(FlagsOf(*source_, ann, false) & FileKYV::kNotMigrated);
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 2);

  // A single-user run lists the folder again on its next use.
  source_->SetMultiUser(false);
  SetFlags(*source_, kPersonal, false, KYV::kExpanded);
  SourceFiles().UpdateOrphanProfileFolders();
  EXPECT_FALSE(FlagsOf(*source_, kPersonal, false) & KYV::kExpanded);
}

TEST_F(FileTreeManagerTest, TheLiveMachinesComponentStoresFilesItself) {
  MemoryStorage::Capabilities capabilities;
  capabilities.live_machine = true;
  capabilities.capability3 = true;
  capabilities.enumerate_files = true;
  capabilities.enumerate_registry = true;
  auto& storage = static_cast<MemoryStorage&>(*source_->GetStorage());
  storage.SetCapabilities(capabilities);
  SetFlags(*source_, "C:\\Data", false, KYV::kSelected);
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 1);
  EXPECT_EQ(SourceFiles().CountFilesToApply(), 1);
  StatusPtr status(new Status(0, 100));
  SourceFiles().StoreFileTree(status);
  EXPECT_EQ(status->GetPosition(), 1);
  EXPECT_FALSE(FlagsOf(*source_, "C:\\Data\\a.txt", true) & KYV::kDataWritten);

  capabilities.capability1 = true;
  storage.SetCapabilities(capabilities);
  SetFlags(*source_, "C:\\Docs\\x.txt", true, KYV::kSelected);
  EXPECT_EQ(SourceFiles().CountFilesToStore(), 2);
}

TEST_F(FileTreeManagerTest, ACancelledStatusStoresNothing) {
  SelectOnSource();
  StatusPtr status(new Status(0, 100));
  status->SetCancelled(true);
  SourceFiles().StoreFileTree(status);
  EXPECT_EQ(status->GetPosition(), 0);
  EXPECT_FALSE(FlagsOf(*source_, "C:\\Data\\a.txt", true) & KYV::kDataWritten);
}

// On a destination whose live machine is served by a database-access component that copies files
// itself, storing enters the machine's registered server files into the catalog instead.
class RegisteredFilesTest : public files_testing::RegistryMachineTest {};

TEST_F(RegisteredFilesTest, TheRegisteredServerFilesEnterTheCatalog) {
  WriteMachineFile("C:\\Servers\\tool.dll", "tool");
  Import(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{0D1E2F30-0000-4000-8000-000000000001}"
      "\\InprocServer32]\r\n@=\"C:\\\\Servers\\\\tool.dll\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{0D1E2F30-0000-4000-8000-000000000002}"
      "\\InprocServer32]\r\n@=\"C:\\\\Servers\\\\gone.dll\"\r\n");
  ExecutorThread executor(ExecutorThread::NextNumber());
  executor.SetFlag(ExecutorThread::kDestinationSide, true);
  auto storage = std::make_unique<LiveMachineStorage>(client_.get());
  MemoryStorage::Capabilities capabilities;
  capabilities.live_machine = true;
  capabilities.capability3 = true;
  capabilities.enumerate_files = true;
  capabilities.enumerate_registry = true;
  storage->SetCapabilities(capabilities);
  ASSERT_TRUE(storage->Create());
  executor.SetStorage(std::move(storage));
  FileTreeManager& files = executor.GetFileTreeManager();
  EXPECT_EQ(files.CountFilesToStore(), 1);

  StatusPtr status(new Status(0, 100));
  files.StoreFileTree(status);
  EXPECT_FALSE(status->HasError()) << status->GetErrorCode();
  EXPECT_EQ(status->GetPosition(), 1);
  KYVConstIteratorPtr tool =
      executor.GetFileCatalog()->Find(FilePath("C:\\Servers\\tool.dll"), 1, false, false);
  ASSERT_TRUE(tool && tool->IsValid());
  EXPECT_TRUE(tool->Get().HasFlags(FileKYV::kRegister | KYV::kPresent));
  EXPECT_FALSE(executor.GetFileCatalog()
                   ->Find(FilePath("C:\\Servers\\gone.dll"), 1, false, false)
                   ->IsValid());
}

}  // namespace

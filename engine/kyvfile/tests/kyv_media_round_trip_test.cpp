// A selection of files captured on one sample machine into a KYV file on each media the engine
// offers (segmented, one flat file, spanned over numbered files of a removable drive, and
// self-extracting behind the extractor shell) and applied from it on another machine, with the
// defaults file that ships beside the options server; and what a cancelled or cut store leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/file_tree_manager.h"
#include "engine/files/tests/file_data_support.h"
#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/load_kyv_process.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_box_file.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/request/option_names.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/storage.h"
#include "engine/storage/storage_factory.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/gui.h"
#include "platform/win/library.h"
#include "shared/paths/install_path.h"
#include "shared/process/auto_run_process.h"

namespace {

namespace fs = std::filesystem;
using file_data_testing::NoiseBytes;
using file_data_testing::ReadMachineFile;
using file_data_testing::SampleText;
using file_data_testing::WriteMachineFile;

constexpr char kPassword[] = "secret1";
constexpr char kBanner[] = "Talvora Systems Varnell Tan File";
constexpr std::size_t kFlagsOffset = 52;

// The files selected on the source, with their contents; the photo spans several small media.
struct SourceFile {
  const char* path;
  std::string bytes;
};
const std::vector<SourceFile>& SourceFiles() {
  static const std::vector<SourceFile> files = {
      {"C:\\Data\\notes.txt", SampleText(5000)},
      {"C:\\Data\\empty.txt", std::string()},
      {"C:\\Data\\Photos\\beach.jpg", NoiseBytes(300000)},
  };
  return files;
}

// How "CreateKYVFile" sets up each media, and where the file goes.
struct Media {
  const char* name;
  const char* path;
  int executor_kind;
  int spanning_option;  // -1: left as the options file has it
  int spanning_size_kb;
  bool self_extracting;
};

// A KYV file storage on which the user cancels the store once `after` bytes went into it.
class CancelledFileStorage : public QuorFileStorage {
 public:
  CancelledFileStorage(const LocalStorageParameters& parameters, std::uint64_t after)
      : QuorFileStorage(parameters), left_(after) {}

  void CancelDuring(StatusPtr status) { status_ = std::move(status); }

  bool Write(const void* buffer, std::uint32_t count) override {
    if (status_ && left_ > 0) {
      left_ = left_ > count ? left_ - count : 0;
      if (left_ == 0)
        status_->SetCancelled(true);
    }
    return QuorFileStorage::Write(buffer, count);
  }

 private:
  StatusPtr status_;
  std::uint64_t left_;
};

class KYVMediaRoundTripTest : public file_data_testing::FileDataTest {
 protected:
  void SetUp() override {
    // The file icon list is an image list of the GUI layer.
    ui::EnsureGui();
    FileDataTest::SetUp();
    // The defaults the product ships instead of the test's few options.
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    WriteDefaults(options_testing::ReadHostFile(VRNL_COMPONENTS_DIR "/DefaultKYVOptions.xml"));
    ASSERT_TRUE(OptionsManager::Initialize());
    source_root_ = dir_;
    // The engine registers its storages when it starts.
    if (!StorageFactory::GetInstance().IsRegistered("QuorFileStorage"))
      QuorFileStorage::Register();
    RegisterEngineServers();
    resources_ = win::LoadLibrary(
        (std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll").c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    // The extractor shell and what a self-extracting file ships, in the program folder.
    ASSERT_TRUE(InstallPath::GetInstance().SetPath(options_testing::kProgramFolder));
    fs::copy_file(VRNL_EXTRACTOR_SHELL, Program("ExtractorShell.exe"));
    options_testing::WriteHostFile(Program("Self Extractor Files/SelfExtractingFileList.ini"),
                                   "[Main]\nLaunch=VarnellTanPro.exe\nProgram=VarnellTanPro.exe\n");
    options_testing::WriteHostFile(Program("VarnellTanPro.exe"), "program");
    AddRemovableDrive(source_root_);
    for (const SourceFile& file : SourceFiles())
      WriteMachineFile(file.path, file.bytes);
  }

  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    machine::SetCurrentRoot(source_root_);
    mfc::AfxSetResourceHandle(nullptr);
    if (resources_)
      win::FreeLibrary(resources_);
    std::error_code ignored;
    for (const fs::path& root : other_roots_)
      fs::remove_all(root, ignored);
    FileDataTest::TearDown();
  }

  static fs::path Program(const std::string& relative) {
    return options_testing::HostOf(std::string(options_testing::kProgramFolder) + "\\" + relative);
  }

  static void RegisterEngineServers() {
    for (const char* server : {"KYVShortcutMap.dll", "KYVAccountProfileNT.dll"})
      ASSERT_TRUE(
          options_testing::RegisterServer(std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server));
  }

  // A removable drive E: whose disk is the folder "disk" of the machine, with room to spare.
  static void AddRemovableDrive(const fs::path& root) {
    fs::create_directories(root / "disk");
    const std::string command = std::string(VRNL_BINARY_DIR "/bin/winmachine drive '") +
                                root.string() + "' E: --target disk --type removable --fs FAT32 " +
                                ">/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  EncryptedString Password() const {
    return EncryptedString(kPassword, Manager().GetCipher(), Manager().GetKey());
  }

  // The source executor that "CreateKYVFile" makes for `media`, with C:\Data selected.
  std::unique_ptr<ExecutorThread> CreateSource(const Media& media) {
    OptionsManager& options = Manager();
    if (media.spanning_option >= 0) {
      EXPECT_TRUE(
          options.SetIntOption(option_names::kSpanningOption, media.spanning_option, false));
    }
    EXPECT_TRUE(options.SetIntOption(option_names::kSpanningSizeKb, media.spanning_size_kb, false));
    EXPECT_TRUE(options.SetBoolOption(option_names::kVerifyKYVFiles, true, false));
    // As the command line's create process sets it, in the options cache only.
    EXPECT_TRUE(options.SetBoolOption(option_names::kCreateSelfExtractingKYVFile,
                                      media.self_extracting, true));
    ExecutorThread* made = nullptr;
    StatusPtr status(new Status(0, 100));
    CreateExecutorThreadProcess create(status, &made, media.executor_kind, media.path,
                                       EncryptedString());
    EXPECT_TRUE(RunProcessToEnd(create)) << status->GetErrorCode();
    std::unique_ptr<ExecutorThread> source(made);
    if (!source)
      return source;
    Storage& storage = *source->GetStorage();
    LocalStorageParameters parameters(std::string(), 0, nullptr, LocalStorageParameters::kSegmented,
                                      EncryptedString(), std::string(), std::string());
    EXPECT_TRUE(storage.GetParameters(&parameters));
    parameters.SetPassword(Password());
    EXPECT_TRUE(storage.SetParameters(&parameters));
    KYVConstIteratorPtr data = source->GetFileCatalog()->Find(FilePath("C:\\Data"), 0, true, false);
    EXPECT_TRUE(data && data->IsValid());
    if (data && data->IsValid())
      data->GetChangeIterator()->Get().SetFlags(KYV::kSelected, true);
    return source;
  }

  // The store of a run: the file created, the selection stored, the object boxes written and the
  // file completed.
  static void Store(ExecutorThread& source, const StatusPtr& status) {
    Storage& storage = *source.GetStorage();
    storage.SetHeaderFlag1(false);
    ASSERT_TRUE(storage.Create()) << storage.GetStatus()->GetErrorCode();
    storage.ClearFlag8();
    source.GetFileTreeManager().StoreFileTree(status);
    StatusPtr boxes(new Status(0, 100));
    EXPECT_TRUE(QuorBoxFile(storage).Write(source, boxes));
    EXPECT_TRUE(storage.Close());
  }

  // A new machine of its own, current from now on, with the engine's servers registered.
  fs::path SwitchToNewMachine() {
    const fs::path root = dir_.string() + "-dest" + std::to_string(other_roots_.size());
    other_roots_.push_back(root);
    fs::remove_all(root);
    machine::CreateMachine(root, machine::MachineTraits{});
    machine::SetCurrentRoot(root);
    EXPECT_TRUE(
        options_testing::RegisterServer("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlXmlParser.dll"));
    RegisterEngineServers();
    return root;
  }

  // The destination executor over the file at `path`, its objects loaded; null when the file
  // does not open or load.
  std::unique_ptr<ExecutorThread> Load(const std::string& path, const StatusPtr& status) {
    ExecutorThread* made = nullptr;
    CreateExecutorThreadProcess open(status, &made, CreateExecutorThreadProcess::kReadKYVFile, path,
                                     Password());
    const bool opened = RunProcessToEnd(open);
    std::unique_ptr<ExecutorThread> destination(made);
    if (!opened || !destination)
      return nullptr;
    LoadKYVProcess load(status, destination.get(), Password());
    if (!RunProcessToEnd(load))
      return nullptr;
    return destination;
  }

  static void Apply(ExecutorThread& destination, const StatusPtr& status) {
    destination.GetPathMapManager().GetPathMap(StatusPtr(), true);
    destination.GetFileTreeManager().ApplyFileTree(status);
    destination.GetStorage()->Close();
  }

  fs::path source_root_;
  std::vector<fs::path> other_roots_;
  win::HMODULE resources_ = nullptr;
};

TEST_F(KYVMediaRoundTripTest, EachMediaIsCreatedAndApplied) {
  const Media cases[] = {
      {"default media", "C:\\Migration\\ann.kyv", CreateExecutorThreadProcess::kCreateKYVFile, -1,
       0, false},
      {"flat file", "C:\\Migration\\ann.kyv", CreateExecutorThreadProcess::kCreatePlainFile, 2, 0,
       false},
      {"spanned", "E:\\ann.kyv", CreateExecutorThreadProcess::kCreateSpannedFile, 1, 64, false},
      {"self-extracting", "C:\\Migration\\ann.exe", CreateExecutorThreadProcess::kCreateKYVFile, 0,
       0, true},
      {"self-extracting flat file", "C:\\Migration\\ann.exe",
       CreateExecutorThreadProcess::kCreatePlainFile, 2, 0, true},
  };
  for (const Media& media : cases) {
    SCOPED_TRACE(media.name);
    machine::SetCurrentRoot(source_root_);
    std::unique_ptr<ExecutorThread> source = CreateSource(media);
    ASSERT_TRUE(source);
    StatusPtr stored(new Status(0, 100));
    Store(*source, stored);
    EXPECT_FALSE(stored->HasError()) << stored->GetErrorCode();
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    source.reset();

    // What lies on the source's disks: the medium's own layout.
    const std::string file = options_testing::ReadHostFile(options_testing::HostOf(media.path));
    const std::size_t shell = media.self_extracting ? QuorSelfExtractingFile::kPayloadOffset : 0;
    ASSERT_EQ(file.compare(shell, sizeof kBanner - 1, kBanner), 0);
    const std::uint32_t flags = static_cast<std::uint8_t>(file[shell + kFlagsOffset]);
    EXPECT_EQ((flags & KYVFileHeader::HeaderFlagMediaControl) != 0, media.spanning_option != 2);
    EXPECT_EQ((flags & KYVFileHeader::HeaderFlagSelfExtracting) != 0, media.self_extracting);
    if (media.self_extracting) {
      EXPECT_EQ(file.substr(0, shell),
                options_testing::ReadHostFile(Program("ExtractorShell.exe")).substr(0, shell));
    }
    const fs::path medium = options_testing::HostOf(media.path).parent_path();
    std::vector<std::string> span_files;
    for (const auto& entry : fs::directory_iterator(medium))
      span_files.push_back(entry.path().filename().string());
    if (media.executor_kind == CreateExecutorThreadProcess::kCreateSpannedFile) {
      // 300 KB in media of 64 KB: the first file and numbered ones after it.
      EXPECT_GE(span_files.size(), 5u);
      for (const char* name : {"ann.kyv", "ann.kyv002.skyv", "ann.kyv005.skyv"})
        EXPECT_TRUE(fs::exists(medium / name)) << name;
    } else {
      EXPECT_EQ(span_files.size(), 1u);
    }

    // The disk or the file goes to another machine, which applies it.
    const fs::path destination_root = SwitchToNewMachine();
    if (media.executor_kind == CreateExecutorThreadProcess::kCreateSpannedFile) {
      AddRemovableDrive(destination_root);
      fs::copy(medium, destination_root / "disk");
    } else {
      fs::create_directories(destination_root / "drive_c" / "Migration");
      fs::copy(medium, destination_root / "drive_c" / "Migration");
    }
    StatusPtr applied(new Status(0, 100));
    std::unique_ptr<ExecutorThread> destination = Load(media.path, applied);
    ASSERT_TRUE(destination) << applied->GetErrorCode();
    Apply(*destination, applied);
    EXPECT_FALSE(applied->HasError()) << applied->GetErrorCode();
    for (const SourceFile& source_file : SourceFiles())
      EXPECT_TRUE(ReadMachineFile(source_file.path) == source_file.bytes) << source_file.path;
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    destination.reset();
    machine::SetCurrentRoot(source_root_);
    fs::remove_all(medium);
  }
}

// Cancelled while the photo is written, the store still completes the file: it holds what was
// stored whole and nothing of the cut photo. A file whose store never completed (the run was
// killed before the file was closed) is refused by verification and never loads.
TEST_F(KYVMediaRoundTripTest, ACancelledStoreKeepsNoCutFileAndAnUncompletedOneIsRefused) {
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 2, false));
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, true, false));
  constexpr char kPath[] = "C:\\Migration\\ann.kyv";
  constexpr char kCutPath[] = "C:\\Migration\\cut.kyv";
  ExecutorThread source(ExecutorThread::NextNumber());
  source.SetFlag(ExecutorThread::kSourceSide, true);
  source.SetFlag(ExecutorThread::kLocalStorage, true);
  auto storage = std::make_unique<CancelledFileStorage>(
      LocalStorageParameters(kPath, 0, nullptr, LocalStorageParameters::kPlain, Password(),
                             std::string(), std::string()),
      150000);
  CancelledFileStorage& cancelled = *storage;
  source.SetStorage(std::move(storage));
  ExecutorThreadManager::GetInstance().SetExecutorThread(&source);
  source.GetFileCatalog()
      ->Find(FilePath("C:\\Data"), 0, true, false)
      ->GetChangeIterator()
      ->Get()
      .SetFlags(KYV::kSelected, true);
  // As "CreateKYVFile" sets it up, the storage reports to the request's status, the run's.
  StatusPtr stored(new Status(0, 100));
  cancelled.SetStatus(stored);
  cancelled.CancelDuring(stored);
  ASSERT_TRUE(cancelled.Create());
  cancelled.ClearFlag8();
  source.GetFileTreeManager().StoreFileTree(stored);
  EXPECT_TRUE(stored->IsCancelled());
  StatusPtr boxes(new Status(0, 100));
  boxes->SetUninterruptable(true);
  EXPECT_TRUE(QuorBoxFile(cancelled).Write(source, boxes));
  const fs::path host = options_testing::HostOf(kPath);
  fs::copy_file(host, host.parent_path() / "cut.kyv");
  EXPECT_TRUE(cancelled.Close());
  ExecutorThreadManager::GetInstance().ClearExecutorThread();

  SwitchToNewMachine();
  const fs::path migration = other_roots_.back() / "drive_c" / "Migration";
  fs::create_directories(migration);
  fs::copy(host.parent_path(), migration);
  const auto verify = [this](const char* path) {
    QuorFileStorage reader(LocalStorageParameters(path, LocalStorageParameters::kReadMode, nullptr,
                                                  LocalStorageParameters::kPlain, Password(),
                                                  std::string(), std::string()));
    return reader.Verify(nullptr);
  };
  EXPECT_TRUE(verify(kPath));
  EXPECT_FALSE(verify(kCutPath));
  StatusPtr refused(new Status(0, 100));
  EXPECT_FALSE(Load(kCutPath, refused));
  EXPECT_TRUE(refused->IsCancelled());

  StatusPtr applied(new Status(0, 100));
  std::unique_ptr<ExecutorThread> destination = Load(kPath, applied);
  ASSERT_TRUE(destination) << applied->GetErrorCode();
  Apply(*destination, applied);
  EXPECT_EQ(ReadMachineFile("C:\\Data\\notes.txt"), SourceFiles()[0].bytes);
  EXPECT_FALSE(file_data_testing::Exists("C:\\Data\\Photos\\beach.jpg"));
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
}

}  // namespace

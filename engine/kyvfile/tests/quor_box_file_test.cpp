// The object boxes of a KYV file written by a source executor and loaded by a destination one.
#include "engine/kyvfile/quor_box_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/load_kyv_process.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/request/option_names.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/decorated_storage.h"
#include "engine/testing/engine_machine_test.h"
#include "platform/ui/gui.h"
#include "platform/win/error.h"
#include "shared/process/auto_run_process.h"

namespace {

constexpr char kPath[] = "C:\\Migration\\ann.kyv";

// Records the boxes opened for writing with the status's step at each, and cancels the status
// once `cancel_at` was opened.
class BoxRecordingStorage : public DecoratedStorage {
 public:
  BoxRecordingStorage(Storage& inner, StatusPtr status, int cancel_at)
      : DecoratedStorage(inner), status_(std::move(status)), cancel_at_(cancel_at) {}

  mfc::CArchive* OpenObjectForWriting(int index) override {
    opened.push_back(index);
    steps.push_back(status_->GetPosition());
    mfc::CArchive* archive = DecoratedStorage::OpenObjectForWriting(index);
    if (index == cancel_at_)
      status_->SetCancelled(true);
    return archive;
  }

  std::vector<int> opened;
  std::vector<std::int32_t> steps;

 private:
  StatusPtr status_;
  int cancel_at_;
};

class QuorBoxFileTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    // The file icon list is an image list of the GUI layer.
    ui::EnsureGui();
    EngineMachineTest::SetUp();
    // A flat file, as "CreateKYVFile" with "FlatFile" sets it up.
    ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 2, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kCreateSelfExtractingKYVFile, false, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, true, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFATFileSizeMb, 20, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFAT32FileSizeMb, 4096, true));
    for (const char* server : {"KYVShortcutMap.dll", "KYVAccountProfileNT.dll"})
      ASSERT_TRUE(
          options_testing::RegisterServer(std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server));
  }

  EncryptedString Password(const std::string& text) const {
    return EncryptedString(text, Manager().GetCipher(), Manager().GetKey());
  }

  // A source executor over a new plain KYV file, with a System item selected, a filter and the
  // network-drive flag cleared; its boxes written with a status cancelled once box `cancel_at`
  // was opened, then the file completed. The boxes opened, in order.
  std::vector<int> WriteFile(bool multi_user, int cancel_at, bool* written) {
    ExecutorThread source(ExecutorThread::NextNumber());
    source.SetFlag(ExecutorThread::kSourceSide, true);
    source.SetFlag(ExecutorThread::kLocalStorage, true);
    source.SetFlag(ExecutorThread::kNetworkDrive, false);
    source.SetMultiUser(multi_user);
    source.SetStorage(std::make_unique<QuorFileStorage>(
        LocalStorageParameters(kPath, 0, nullptr, LocalStorageParameters::kPlain,
                               Password("secret1"), "Ann", "to the new PC")));
    Storage& storage = *source.GetStorage();
    storage.SetHeaderFlag1(multi_user);
    EXPECT_TRUE(storage.Create());
    SettingsTree& system = *source.GetSettingsTreeManager().GetCurrentTree(0);
    system.InsertAtPath(SettingsObject("Desktop"), "");
    system.FindByPath("Desktop")->item.SetState(SettingsObject::Selected);
    FileTreeFilterPtr filter(new FileTreeFilter);
    filter->SetMatch("*.doc");
    source.GetFileTreeManager().GetFilterList().AddUnique(filter);

    StatusPtr status(new Status(0, 100));
    BoxRecordingStorage recording(storage, status, cancel_at);
    *written = QuorBoxFile(recording).Write(source, status);
    EXPECT_TRUE(storage.Close());
    // One step of the status per box.
    std::vector<std::int32_t> steps(recording.opened.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      steps[i] = static_cast<std::int32_t>(i);
    EXPECT_EQ(recording.steps, steps);
    return recording.opened;
  }

  // A destination executor over the file, loaded with `password`.
  std::unique_ptr<ExecutorThread> Load(const std::string& password, StatusPtr status) {
    auto destination = std::make_unique<ExecutorThread>(ExecutorThread::NextNumber());
    destination->SetFlag(ExecutorThread::kDestinationSide, true);
    destination->SetFlag(ExecutorThread::kLocalStorage, true);
    destination->SetFlag(ExecutorThread::kReadableLocal, true);
    // The catalogs are read, with the password, when the storage is made.
    destination->SetStorage(std::make_unique<QuorFileStorage>(LocalStorageParameters(
        kPath, LocalStorageParameters::kReadMode, nullptr, LocalStorageParameters::kPlain,
        Password(password), std::string(), std::string())));
    LoadKYVProcess load(status, destination.get(), Password(password));
    loaded_ = RunProcessToEnd(load);
    return destination;
  }

  bool loaded_ = false;
};

TEST_F(QuorBoxFileTest, BoxesAreWrittenInTheirOrderAndLoadIntoTheDestination) {
  const struct {
    bool multi_user;
    std::vector<int> boxes;
  } cases[] = {
      {false, {5, 0, 2, 3, 6, 7, 8, 11}},
      {true, {5, 0, 2, 3, 6, 7, 8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.multi_user ? "multi-user" : "single user");
    bool written = false;
    EXPECT_EQ(WriteFile(c.multi_user, -1, &written), c.boxes);
    EXPECT_TRUE(written);

    StatusPtr status(new Status(0, 100));
    std::unique_ptr<ExecutorThread> destination = Load("secret1", status);
    EXPECT_TRUE(loaded_) << status->GetErrorCode();
    EXPECT_EQ(destination->IsMultiUser(), c.multi_user);
    EXPECT_FALSE(destination->GetFlag(ExecutorThread::kNetworkDrive));
    SettingsTree& system = *destination->GetSettingsTreeManager().GetCurrentTree(0);
    ASSERT_NE(system.FindByPath("Desktop"), nullptr);
    const FileTreeFilterList& filters = destination->GetFileTreeManager().GetFilterList();
    ASSERT_EQ(filters.GetCount(), 1u);
    EXPECT_EQ(filters.GetFilters().front()->GetMatch(), "*.doc");
    EXPECT_EQ(destination->GetOperatingSystemInfo(), OperatingSystemInfo());
  }
}

TEST_F(QuorBoxFileTest, AFileWithoutTheIconBoxStillLoads) {
  bool written = true;
  EXPECT_EQ(WriteFile(false, 8, &written), (std::vector<int>{5, 0, 2, 3, 6, 7, 8}));
  EXPECT_FALSE(written);
  StatusPtr status(new Status(0, 100));
  std::unique_ptr<ExecutorThread> destination = Load("secret1", status);
  EXPECT_TRUE(loaded_);
  EXPECT_NE(destination->GetSettingsTreeManager().GetCurrentTree(0)->FindByPath("Desktop"),
            nullptr);
}

TEST_F(QuorBoxFileTest, AWrongPasswordCancelsTheLoadWith86) {
  bool written = false;
  WriteFile(false, -1, &written);
  StatusPtr status(new Status(0, 100));
  std::unique_ptr<ExecutorThread> destination = Load("wrong", status);
  EXPECT_FALSE(loaded_);
  EXPECT_TRUE(status->IsCancelled());
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_INVALID_PASSWORD);
  EXPECT_EQ(destination->GetSettingsTreeManager().GetCurrentTree(0)->FindByPath("Desktop"),
            nullptr);
}

}  // namespace

#include "engine/executor/create_executor_thread_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/request/quor_command_line_info.h"
#include "engine/storage/database_access_client.h"
#include "engine/storage/database_storage.h"
#include "engine/storage/storage_factory.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "shared/ui/tests/ui_fixture.h"

namespace {

// A storage that cannot be used: not ready, with the reason on its status.
class NotReadyStorage : public MemoryStorage {
 public:
  bool IsReady() override {
    SetError(5);
    return false;
  }
};

// The parameters that the KYV file kinds made, recorded by a storage kind of the tests.
struct MadeParameters {
  std::string path;
  bool reading;
  int media_kind;
};
std::vector<MadeParameters>& Made() {
  static std::vector<MadeParameters> made;
  return made;
}

void RegisterRecordingStorage() {
  StorageFactory::GetInstance().Register(
      "RecordingLocalStorage",
      [](const StorageParameters& parameters) {
        return dynamic_cast<const LocalStorageParameters*>(&parameters) != nullptr;
      },
      [](const StorageParameters& parameters) -> std::unique_ptr<Storage> {
        const auto& local = static_cast<const LocalStorageParameters&>(parameters);
        Made().push_back({local.GetPath(), local.IsOpenForReading(), local.GetMediaKind()});
        auto storage = std::make_unique<MemoryStorage>();
        storage->Create();
        if (local.IsOpenForReading())
          storage->Reopen();
        return storage;
      },
      false);
  MemoryStorage::Register();
  StorageFactory::GetInstance().Register(
      "NotReadyStorage",
      [](const StorageParameters& parameters) { return parameters.GetLog() == nullptr; },
      [](const StorageParameters&) -> std::unique_ptr<Storage> {
        return std::make_unique<NotReadyStorage>();
      },
      true);
}

class CreateExecutorThreadProcessTest : public EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    RegisterRecordingStorage();
    Made().clear();
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
  }
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    delete slot_;
    EngineUiTest::TearDown();
  }

  bool Run(CreateExecutorThreadProcess& process) {
    EXPECT_TRUE(process.Initialize());
    const bool result = process.Execute();
    process.Finish();
    return result;
  }

  StatusPtr status_{new Status(0, 100)};
  ExecutorThread* slot_ = nullptr;
  RecordingLog event_log_;
};

TEST_F(CreateExecutorThreadProcessTest, PlainAndClientExecutorsWithoutStorage) {
  ExecutorThread::SetNumberCounter(1000);
  CreateExecutorThreadProcess plain(status_, &slot_, CreateExecutorThreadProcess::kPlain, {});
  ASSERT_TRUE(Run(plain));
  ASSERT_TRUE(slot_);
  EXPECT_EQ(slot_->GetNumber(), 1001);
  EXPECT_EQ(ExecutorThreadManager::GetInstance().GetExecutorThread(), slot_);
  delete slot_;
  slot_ = nullptr;

  CreateExecutorThreadProcess client(status_, &slot_, CreateExecutorThreadProcess::kClient, {});
  ASSERT_TRUE(Run(client));
  EXPECT_EQ(slot_->GetNumber(), 1002);
  EXPECT_FALSE(slot_->GetStorage());
  EXPECT_TRUE(slot_->GetFlag(ExecutorThread::kDestinationSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kSourceSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kLocalStorage));
}

TEST_F(CreateExecutorThreadProcessTest, NothingLeavesTheSlotAndMakesItsExecutorCurrent) {
  slot_ = new ExecutorThread(7);
  ExecutorThread* before = slot_;
  CreateExecutorThreadProcess nothing(status_, &slot_, CreateExecutorThreadProcess::kNothing, {});
  EXPECT_TRUE(Run(nothing));
  EXPECT_EQ(slot_, before);
  EXPECT_EQ(ExecutorThreadManager::GetInstance().GetExecutorThread(), before);
}

TEST_F(CreateExecutorThreadProcessTest, KYVFileKindsMakeTheirParameters) {
  struct Case {
    int kind;
    bool reading;
    int media_kind;
  } cases[] = {
      {CreateExecutorThreadProcess::kReadKYVFile, true, LocalStorageParameters::kSegmented},
      {CreateExecutorThreadProcess::kCreateKYVFile, false, LocalStorageParameters::kSegmented},
      {CreateExecutorThreadProcess::kCreateSpannedFile, false,
       LocalStorageParameters::kSegmentedAndSpanned},
      {CreateExecutorThreadProcess::kCreatePlainFile, false, LocalStorageParameters::kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Made().clear();
    delete slot_;
    slot_ = nullptr;
    CreateExecutorThreadProcess process(status_, &slot_, c.kind, "C:\\Migration\\Ann.kyv", {});
    ASSERT_TRUE(Run(process));
    ASSERT_EQ(Made().size(), 1u);
    EXPECT_EQ(Made()[0].path, "C:\\Migration\\Ann.kyv");
    EXPECT_EQ(Made()[0].reading, c.reading);
    EXPECT_EQ(Made()[0].media_kind, c.media_kind);
    ASSERT_TRUE(slot_->GetStorage());
    EXPECT_EQ(slot_->GetFlag(ExecutorThread::kDestinationSide), c.reading);
    EXPECT_EQ(slot_->GetFlag(ExecutorThread::kSourceSide), !c.reading);
    EXPECT_TRUE(slot_->GetFlag(ExecutorThread::kLocalStorage));
    EXPECT_EQ(slot_->GetFlag(ExecutorThread::kReadableLocal), c.reading);
  }
}

TEST_F(CreateExecutorThreadProcessTest, StorageFromParametersSetsTheSides) {
  RecordingLog log;
  MemoryStorageParameters parameters(std::string(), &log);
  CreateExecutorThreadProcess process(status_, &slot_, &parameters, {});
  ASSERT_TRUE(Run(process));
  ASSERT_TRUE(slot_->GetStorage());
  EXPECT_TRUE(slot_->GetFlag(ExecutorThread::kSourceSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kDestinationSide));
}

TEST_F(CreateExecutorThreadProcessTest, StorageNotReadyIsDeletedAndReported) {
  StorageParameters parameters(nullptr);
  CreateExecutorThreadProcess process(status_, &slot_, &parameters, {});
  EXPECT_FALSE(Run(process));
  EXPECT_FALSE(slot_);
  EXPECT_TRUE(status_->IsCancelled());
  EXPECT_EQ(status_->GetErrorCode(), 5u);
  ASSERT_EQ(event_log_.lines().size(), 1u);
  EXPECT_EQ(event_log_.lines()[0].rfind("Failed to initialize storage: \"", 0), 0u);
}

TEST_F(CreateExecutorThreadProcessTest, OEMSwitchWithoutTheServerIsReported) {
  DataBaseStorage::Register();
  QuorCommandLineInfo::GetInstance().Parse("/OEM Vendor /USER Ann /PASSWORD s3cret");
  CreateExecutorThreadProcess process(status_, &slot_, CreateExecutorThreadProcess::kCreateKYVFile,
                                      "C:\\Migration\\Ann.kyv", {});
  EXPECT_FALSE(Run(process));
  QuorCommandLineInfo::GetInstance().Reset();
  EXPECT_FALSE(slot_);
  EXPECT_TRUE(Made().empty());
  EXPECT_EQ(status_->GetErrorCode(), DatabaseAccessClient::kMissingServer);
  ASSERT_EQ(event_log_.lines().size(), 1u);
  EXPECT_EQ(event_log_.lines()[0].rfind("Failed to initialize storage: \"", 0), 0u);
}

}  // namespace

/*
 * Drives CreateExecutorThreadProcess through Initialize, Execute and Finish, then checks the
 * executor it leaves in the caller's slot, that executor's flags and storage, and what reaches the
 * status and the event log. Storage kinds registered with the process-wide factory stand in for
 * real files and databases: they match on the parameters they are offered and record them in
 * static vectors that the tests read after the run. The command line, the logs and the current
 * executor are shared by the whole process as well, so each test that changes them has to put them
 * back. The executor in the slot belongs to the test, which deletes it.
 */
#include "engine/executor/create_executor_thread_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/kyv_special_folder_file_list.h"
#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/network/machine.h"
#include "engine/network/testing/loopback_connection.h"
#include "engine/request/options_manager.h"
#include "engine/request/quor_command_line_info.h"
#include "engine/storage/database_access_client.h"
#include "engine/storage/database_storage.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/remote_storage.h"
#include "engine/storage/storage_factory.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/tests/ui_fixture.h"

namespace {

// A storage that cannot be used: not ready, with the reason on its status.
class NotReadyStorage : public MemoryStorage {
 public:
  // The code 5 set here is what StorageNotReadyIsDeletedAndReported later finds on the status it
  // gave the process, which shows that the storage's error is carried over.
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
// The vector lives until the process ends and is shared by the tests, so SetUp clears it before
// each one.
std::vector<MadeParameters>& Made() {
  static std::vector<MadeParameters> made;
  return made;
}

// The login texts of the database-access storage's parameters, recorded in their place.
struct MadeLogin {
  std::string oem;
  std::string user;
  std::string password;
};
// It stays filled for the life of the process, so the size of 1 that the OEM test expects counts
// every login recorded so far.
std::vector<MadeLogin>& Logins() {
  static std::vector<MadeLogin> logins;
  return logins;
}

// Records the login texts of the database-access storage's parameters.
// The factory tries kinds in name order: this name sorts before "DataBaseStorage", which another
// test registers for the whole process.
void RegisterLoginRecorder() {
  StorageFactory::GetInstance().Register(
      "DataBaseLoginRecorder",
      [](const StorageParameters& parameters) {
        // The cast gives null for any other parameter type, which makes this a type test. The
        // static_cast in the maker below relies on it.
        return dynamic_cast<const DatabaseStorageParameters*>(&parameters) != nullptr;
      },
      [](const StorageParameters& parameters) -> std::unique_ptr<Storage> {
        const auto& database = static_cast<const DatabaseStorageParameters&>(parameters);
        const OptionsManager& options = *OptionsManager::GetInstance();
        // The parameters hold the password encrypted. It is decrypted with the cipher and key of
        // the options manager, whose instance must exist by now, so that the test can compare
        // plain text.
        Logins().push_back(
            {database.GetOem(), database.GetUser(),
             database.GetUserPassword().Decrypt(options.GetCipher(), options.GetKey())});
        auto storage = std::make_unique<MemoryStorage>();
        storage->Create();
        return storage;
      },
      false);
}

// Runs from SetUp, before the process under test asks the factory for a storage.
void RegisterRecordingStorage() {
  StorageFactory::GetInstance().Register(
      "RecordingLocalStorage",
      [](const StorageParameters& parameters) {
        return dynamic_cast<const LocalStorageParameters*>(&parameters) != nullptr;
      },
      [](const StorageParameters& parameters) -> std::unique_ptr<Storage> {
        const auto& local = static_cast<const LocalStorageParameters&>(parameters);
        // The values are copied out, so the tests can check them after the parameters are gone.
        Made().push_back({local.GetPath(), local.IsOpenForReading(), local.GetMediaKind()});
        auto storage = std::make_unique<MemoryStorage>();
        storage->Create();
        if (local.IsOpenForReading())
          storage->Reopen();
        // Its file catalog lists the machine, as a live machine's does.
        storage->SetFileCatalog(
            FileCatalogPtr(new FileCatalog(std::make_unique<LocalFileList>(), true)));
        return storage;
      },
      false);
  MemoryStorage::Register();
  // This kind is picked by a null log and not by a parameter type, so a bare
  // StorageParameters(nullptr) is enough to reach it.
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

    // The registered pointer leads to a member of the fixture, so TearDown has to take it out
    // before the fixture is destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
  }
  // The manager lets go of the current executor before the slot is deleted, so it is not left
  // pointing at a destroyed one. Deleting a null slot does nothing, which covers the tests whose
  // run makes no executor.
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    delete slot_;
    EngineUiTest::TearDown();
  }

  // Finish runs even when Execute fails, and the result is that of Execute alone. A failed
  // Initialize is reported but does not stop the run.
  bool Run(CreateExecutorThreadProcess& process) {
    EXPECT_TRUE(process.Initialize());
    const bool result = process.Execute();
    process.Finish();
    return result;
  }

  StatusPtr status_{new Status(0, 100)};
  // The process receives the address of this pointer and puts the new executor there. The fixture
  // owns whatever it holds at the end.
  ExecutorThread* slot_ = nullptr;
  RecordingLog event_log_;
};

TEST_F(CreateExecutorThreadProcessTest, PlainAndClientExecutorsWithoutStorage) {
  // The counter is raised before a number is given out: from 1000 the first executor gets 1001 and
  // the client below gets 1002.
  ExecutorThread::SetNumberCounter(1000);
  CreateExecutorThreadProcess plain(status_, &slot_, CreateExecutorThreadProcess::kPlain, {});
  ASSERT_TRUE(Run(plain));
  ASSERT_TRUE(slot_);
  EXPECT_EQ(slot_->GetNumber(), 1001);
  EXPECT_EQ(ExecutorThreadManager::GetInstance().GetExecutorThread(), slot_);
  // The slot is emptied so that the checks after the second run can only see the client's
  // executor, and TearDown deletes that one alone.
  delete slot_;
  slot_ = nullptr;

  CreateExecutorThreadProcess client(status_, &slot_, CreateExecutorThreadProcess::kClient, {});
  ASSERT_TRUE(Run(client));
  EXPECT_EQ(slot_->GetNumber(), 1002);
  // A client made without a peer has no storage, yet it is already marked as the destination side.
  EXPECT_FALSE(slot_->GetStorage());
  EXPECT_TRUE(slot_->GetFlag(ExecutorThread::kDestinationSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kSourceSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kLocalStorage));
}

TEST_F(CreateExecutorThreadProcessTest, NothingLeavesTheSlotAndMakesItsExecutorCurrent) {
  slot_ = new ExecutorThread(7);
  // Keeps the address, so that an executor put in place of the old one would be noticed.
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
    // Records and slot are emptied on each turn, so the expected size of 1 counts this run only
    // and the former executor is not leaked.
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
    // Reading a file makes this machine the destination, and writing one makes it the source. So
    // kReadKYVFile expects kDestinationSide and kReadableLocal, the three creating kinds expect
    // kSourceSide, and all four expect kLocalStorage.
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
  // These parameters are not for a KYV file, but the executor gets the same side as the kinds that
  // create one.
  EXPECT_TRUE(slot_->GetFlag(ExecutorThread::kSourceSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kDestinationSide));
}

TEST_F(CreateExecutorThreadProcessTest, StorageNotReadyIsDeletedAndReported) {
  StorageParameters parameters(nullptr);
  CreateExecutorThreadProcess process(status_, &slot_, &parameters, {});
  EXPECT_FALSE(Run(process));
  // The executor must not survive its storage's failure: the caller finds a null slot and a
  // cancelled status.
  EXPECT_FALSE(slot_);
  EXPECT_TRUE(status_->IsCancelled());
  EXPECT_EQ(status_->GetErrorCode(), 5u);
  ASSERT_EQ(event_log_.lines().size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the text after the quote open.
  EXPECT_EQ(event_log_.lines()[0].rfind("Failed to initialize storage: \"", 0), 0u);
}

// A list for the Personal folder is chained behind the storage's own file list only if the run
// writes a file and the registry defines that folder. The table's last two rows each take away one
// of these conditions.
TEST_F(CreateExecutorThreadProcessTest, SpecialFolderListsFollowTheStorageFileList) {
  RegistryKey folders(
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  struct Case {
    int kind;
    bool personal_defined;
    bool chained;
  } cases[] = {
      {CreateExecutorThreadProcess::kCreateKYVFile, true, true},
      {CreateExecutorThreadProcess::kCreateSpannedFile, true, true},
      {CreateExecutorThreadProcess::kCreatePlainFile, true, true},
      {CreateExecutorThreadProcess::kReadKYVFile, true, false},
      {CreateExecutorThreadProcess::kCreateKYVFile, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.personal_defined);
    if (c.personal_defined) {
      ASSERT_TRUE(folders.Create());
      ASSERT_TRUE(folders.SetValue(RegistryValue("C:\\My Documents", "Personal", win::REG_SZ)));
    } else {
      // Only the last row comes here, and it deletes the value through the same key object that
      // the earlier rows created the key and wrote the value with.
      ASSERT_TRUE(folders.DeleteValue("Personal"));
    }
    delete slot_;
    slot_ = nullptr;
    CreateExecutorThreadProcess process(status_, &slot_, c.kind, "C:\\Migration\\Ann.kyv", {});
    ASSERT_TRUE(Run(process));
    FileList* files = slot_->GetStorage()->GetFileCatalog()->GetSourceList();
    ASSERT_TRUE(files);
    // The cast gives null both when no list follows and when the next list is of another type, so
    // either counts as not chained.
    auto* personal = dynamic_cast<KYVSpecialFolderFileList*>(files->GetNext());
    ASSERT_EQ(personal != nullptr, c.chained);
    if (personal) {
      EXPECT_EQ(personal->GetKey(), "Personal");
      // Compares addresses: the list must use the executor's own profile manager, not a copy.
      EXPECT_EQ(personal->GetAccountProfileManager(), &slot_->GetAccountProfileManager());
      EXPECT_FALSE(personal->GetNext());
    }
  }
}

// With /OEM given, the process turns to the database storage although a KYV file kind and path
// were passed, so the recorder of local parameters stays empty.
TEST_F(CreateExecutorThreadProcessTest, OEMSwitchWithoutTheServerIsReported) {
  DataBaseStorage::Register();
  QuorCommandLineInfo::GetInstance().Parse("/OEM Vendor /USER Ann /PASSWORD s3cret");
  CreateExecutorThreadProcess process(status_, &slot_, CreateExecutorThreadProcess::kCreateKYVFile,
                                      "C:\\Migration\\Ann.kyv", {});
  EXPECT_FALSE(Run(process));
  // The command line is shared by the process and is reset before the checks, because a failed
  // ASSERT would leave the test with /OEM still set for later ones.
  QuorCommandLineInfo::GetInstance().Reset();
  EXPECT_FALSE(slot_);
  EXPECT_TRUE(Made().empty());
  EXPECT_EQ(status_->GetErrorCode(), DatabaseAccessClient::kMissingServer);
  ASSERT_EQ(event_log_.lines().size(), 1u);
  EXPECT_EQ(event_log_.lines()[0].rfind("Failed to initialize storage: \"", 0), 0u);
}

// The options' cipher keeps the password, so the options manager is made on a sample machine.
class OEMExecutorTest : public engine_testing::EngineMachineTest {};

TEST_F(OEMExecutorTest, OEMSwitchMakesDatabaseParametersWithTheLogin) {
  RegisterLoginRecorder();
  QuorCommandLineInfo::GetInstance().Parse("/A f.kyv /OEM Vendor /USER Ann /PASSWORD s3cret");
  ExecutorThread* slot = nullptr;
  CreateExecutorThreadProcess process(StatusPtr(new Status(0, 100)), &slot,
                                      CreateExecutorThreadProcess::kCreateKYVFile,
                                      "C:\\Migration\\Ann.kyv", {});
  ASSERT_TRUE(process.Initialize());
  const bool made = process.Execute();
  process.Finish();
  // All shared state is restored before the first ASSERT that follows the run, since a failed one
  // returns at once.
  QuorCommandLineInfo::GetInstance().Reset();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
  // Takes over the executor only after the manager has dropped it, and deletes it at the end of
  // the test on every path.
  std::unique_ptr<ExecutorThread> executor(slot);
  ASSERT_TRUE(made);
  ASSERT_EQ(Logins().size(), 1u);
  EXPECT_EQ(Logins()[0].oem, "Vendor");
  EXPECT_EQ(Logins()[0].user, "Ann");
  EXPECT_EQ(Logins()[0].password, "s3cret");
}

}  // namespace

namespace {

TEST_F(CreateExecutorThreadProcessTest, AClientWithAPeerReadsItThroughItsConnection) {
  RemoteStorage::Register();
  // The remote storage's parameters carry the debug log (the tests' failing kind takes none).
  RecordingLog debug_log;
  ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log);
  LoopbackConnection::Pair pair = LoopbackConnection::CreatePair();
  MachinePtr peer(new Machine("SOURCE-PC", "6", OperatingSystemInfo(), 0));
  // The peer has no connection yet, so there is nothing to read through: the run fails and the
  // slot stays null.
  CreateExecutorThreadProcess unconnected(status_, &slot_, peer,
                                          CreateExecutorThreadProcess::kClient, {});
  EXPECT_FALSE(Run(unconnected));
  EXPECT_FALSE(slot_);

  // Only the first end goes to the peer. The second stays in the pair, and so exists until the
  // test ends.
  peer->SetConnection(std::move(pair.first));
  CreateExecutorThreadProcess client(status_, &slot_, peer, CreateExecutorThreadProcess::kClient,
                                     {});
  ASSERT_TRUE(Run(client));
  ASSERT_TRUE(slot_ && slot_->GetStorage());
  EXPECT_TRUE(dynamic_cast<RemoteStorage*>(slot_->GetStorage()));
  EXPECT_TRUE(slot_->GetStorage()->IsOpenForReading());
  EXPECT_TRUE(slot_->GetFlag(ExecutorThread::kDestinationSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kSourceSide));
  EXPECT_FALSE(slot_->GetFlag(ExecutorThread::kLocalStorage));
  EXPECT_EQ(slot_->GetConnection(), peer->GetConnection());
  EXPECT_TRUE(slot_->IsConnected());
  EXPECT_TRUE(peer->GetConnection()->IsExecutorThreadCreated());
  // The executor uses the peer's connection, as checked above, so it is deleted before that
  // connection is taken away.
  delete slot_;
  slot_ = nullptr;
  peer->SetConnection(nullptr);
  // The log is local to this test, so its pointer must not stay registered after it.
  ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
}

}  // namespace

/*
 * Turns a kind number into an executor in the caller's slot. Execute picks the storage by kind: a
 * remote one over the peer's connection, a KYV file built from a path, one from given parameters,
 * or none at all. Kinds with a storage go through MakeExecutor, which fills the slot only when the
 * storage is ready; the side flags then say whether the executor reads or writes. The executor
 * becomes the current one, and its storage receives the path map and, for some kinds, the
 * special-folder lists. Failures to make a storage travel back through the status.
 */
#include "engine/executor/create_executor_thread_process.h"

#include <sstream>

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/server_executor_thread.h"
#include "engine/files/kyv_special_folder_file_list.h"
#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/network/connection.h"
#include "engine/network/machine.h"
#include "engine/request/options_manager.h"
#include "engine/request/quor_command_line_info.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/remote_storage_parameters.h"
#include "engine/storage/special_folders.h"
#include "engine/storage/storage.h"
#include "engine/storage/storage_factory.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/files/default_file_names.h"

namespace {

// The worker mode of the process runner.
constexpr int kWorkerMode = 4;
constexpr win::UINT kStorageFailedString = 9704;
constexpr win::DWORD kInvalidParameter = 87;

// The open modes of a KYV file's parameters.
constexpr int kCreateMode = 0;

// One list per special folder the logged-on user's shell folders hold, each chained behind the
// one before, starting at the storage's file list.
void AttachSpecialFolderLists(ExecutorThread& executor) {
  // Without a catalog or a source list there is nothing to chain to, and the storage simply gets
  // no special-folder lists.
  const FileCatalogPtr catalog = executor.GetStorage()->GetFileCatalog();
  FileList* previous = catalog ? catalog->GetSourceList() : nullptr;
  if (!previous)
    return;
  std::istringstream names(kSpecialFolderKeyList);
  for (std::string name; std::getline(names, name, ';');) {
    // A folder the user does not have is left out without breaking the chain: with names A;B;C and
    // B undefined, the source list is followed by A and then C.
    if (!IsShellFolderDefined(name))
      continue;
    auto list = std::make_unique<KYVSpecialFolderFileList>(
        &executor, &executor.GetAccountProfileManager(), GetSpecialFolderCsidl(name));
    // The raw pointer is taken before the move, because the list before becomes the owner and the
    // local pointer is empty afterwards. It is needed to hang the next list behind this one.
    FileList* next = list.get();
    previous->SetNext(std::move(list));
    previous = next;
  }
}

}  // namespace

CreateExecutorThreadProcess::CreateExecutorThreadProcess(const StatusPtr& status,
                                                         ExecutorThread** slot,
                                                         int kind,
                                                         const EncryptedString& password)
    : ExecStatusProcess(kWorkerMode, status), slot_(slot), kind_(kind), password_(password) {}

CreateExecutorThreadProcess::CreateExecutorThreadProcess(const StatusPtr& status,
                                                         ExecutorThread** slot,
                                                         int kind,
                                                         const std::string& kyv_path,
                                                         const EncryptedString& password)
    : ExecStatusProcess(kWorkerMode, status),
      slot_(slot),
      kind_(kind),
      kyv_path_(kyv_path),
      password_(password) {}

CreateExecutorThreadProcess::CreateExecutorThreadProcess(const StatusPtr& status,
                                                         ExecutorThread** slot,
                                                         const ReferenceCounterPtr<Machine>& peer,
                                                         int kind,
                                                         const EncryptedString& password)
    : ExecStatusProcess(kWorkerMode, status),
      slot_(slot),
      peer_(peer),
      kind_(kind),
      password_(password) {}

// Only the pointer is kept, and it is not read until Execute runs, so the parameters must live at
// least that long. A null pointer makes Execute return false.
CreateExecutorThreadProcess::CreateExecutorThreadProcess(const StatusPtr& status,
                                                         ExecutorThread** slot,
                                                         const StorageParameters* parameters,
                                                         const EncryptedString& password)
    : ExecStatusProcess(kWorkerMode, status),
      slot_(slot),
      parameters_(parameters),
      kind_(kParameters),
      password_(password) {}

CreateExecutorThreadProcess::~CreateExecutorThreadProcess() = default;

bool CreateExecutorThreadProcess::Initialize() {
  succeeded_ = ExecTalvoraProcess::Initialize();
  return succeeded_;
}

// Clears the success flag that Initialize set before the base class does its own finishing.
void CreateExecutorThreadProcess::Finish() {
  succeeded_ = false;
  ExecTalvoraProcess::Finish();
}

// The flag "made" starts as true because the kinds without a storage have nothing that can fail
// here. Only the branches that need a storage can turn it to false.
bool CreateExecutorThreadProcess::Execute() {
  ExecTalvoraProcess::Execute();
  bool made = true;
  switch (kind_) {
    case kPlain:
      *slot_ = new ExecutorThread(ExecutorThread::NextNumber());
      break;
    case kClient:
      // A peer without a connection ends in failure before a storage is tried, so in that case
      // nothing is logged and the status is not cancelled.
      if (peer_) {
        // The destination reads the peer through a remote storage over its connection.
        made = peer_->HasConnection() &&
               MakeExecutor(RemoteStorageParameters(RemoteStorageParameters::kDestination,
                                                    ExecutorLogs::GetLog(ExecutorLogs::kDebugLog)));
        if (made) {
          (*slot_)->SetMachine(peer_);
          (*slot_)->SetFlag(ExecutorThread::kDestinationSide, true);
          (*slot_)->SetFlag(ExecutorThread::kSourceSide, false);
          // The connection is told only after the executor stands in the slot with its peer and
          // side flags set.
          peer_->GetConnection()->SetExecutorThreadCreated(true);
        }
        break;
      }
      // Without a peer machine: an executor without storage on the destination side.
      *slot_ = new ExecutorThread(ExecutorThread::NextNumber());
      (*slot_)->SetFlag(ExecutorThread::kLocalStorage, false);
      (*slot_)->SetFlag(ExecutorThread::kDestinationSide, true);
      (*slot_)->SetFlag(ExecutorThread::kSourceSide, false);
      break;
    case kServer: {
      auto* server = new ServerExecutorThread(ExecutorThread::NextNumber());
      *slot_ = server;
      // The slot already holds the server executor when its start-up begins.
      server->StartStartUp();
      break;
    }
    case kReadKYVFile:
    case kCreateKYVFile:
    case kCreateSpannedFile:
    case kCreatePlainFile: {
      // Reading makes the executor the destination side, and creating makes it the source side.
      // For example, kCreatePlainFile gives the create mode, plain media and the source side,
      // while kReadKYVFile gives the read mode, segmented media and the destination side.
      const bool reading = kind_ == kReadKYVFile;
      const int media_kind = kind_ == kCreateSpannedFile
                                 ? LocalStorageParameters::kSegmentedAndSpanned
                             : kind_ == kCreatePlainFile ? LocalStorageParameters::kPlain
                                                         : LocalStorageParameters::kSegmented;
      made = MakeExecutor(*KYVFileParameters(
          reading ? LocalStorageParameters::kReadMode : kCreateMode, media_kind));
      if (made) {
        (*slot_)->SetFlag(ExecutorThread::kDestinationSide, reading);
        (*slot_)->SetFlag(ExecutorThread::kSourceSide, !reading);
      }
      break;
    }
    case kParameters:
      made = parameters_ && MakeExecutor(*parameters_);
      if (made) {
        // The caller's parameters may be for reading or for writing, so the side is taken from the
        // opened storage and not from the kind.
        const bool reading = (*slot_)->GetStorage()->IsOpenForReading();
        (*slot_)->SetFlag(ExecutorThread::kDestinationSide, reading);
        (*slot_)->SetFlag(ExecutorThread::kSourceSide, !reading);
      }
      break;
    // kNothing ends up here along with unknown kinds. The slot keeps what the caller had in it,
    // and that executor, or null, is made the current one below.
    default:
      break;
  }
  // On failure the slot is unchanged, the current executor stays the one it was, and the status is
  // not marked as finished.
  if (!made)
    return false;
  ExecutorThreadManager::GetInstance().SetExecutorThread(*slot_);
  // The slot may be null for kNothing, and executors without a storage have neither lists nor a
  // path map to attach.
  if (*slot_ && (*slot_)->GetStorage()) {
    Storage* storage = (*slot_)->GetStorage();
    // The lists go to the kinds that create a KYV file and to a client with a peer. A client
    // without a peer has no storage and does not get this far.
    if (kind_ == kClient || kind_ == kCreateKYVFile || kind_ == kCreateSpannedFile ||
        kind_ == kCreatePlainFile)
      AttachSpecialFolderLists(**slot_);
    storage->SetPathMap((*slot_)->GetPathMapManager().GetPathMap(StatusPtr(), false));
    (*slot_)->SetFlag(ExecutorThread::kReadableLocal,
                      storage->IsOpenForReading() && storage->IsLocal());
  }
  // The status is shared with the caller, so a cancellation can show up here even though the
  // executor was made. The result is then false, but the executor stays in the slot and remains
  // current.
  const bool succeeded = !GetStatus()->IsCancelled();
  GetStatus()->SetFinished(true);
  return succeeded;
}

std::unique_ptr<StorageParameters> CreateExecutorThreadProcess::KYVFileParameters(
    int mode,
    int media_kind) const {
  const std::string path = DefaultFileNames::GetInstance().MakeKYVFilePath(kyv_path_, true, false);
  LocalStorageParameters local(path, mode, ExecutorLogs::GetLog(ExecutorLogs::kDebugLog),
                               media_kind, password_, std::string(), std::string());
  // Started with the OEM switch, the engine works on the machine through the database-access
  // server.
  const QuorCommandLineInfo& command_line = QuorCommandLineInfo::GetInstance();
  const std::string oem = command_line.GetOEMText();
  // Without the OEM text the local parameters are enough. With it they are wrapped in database
  // parameters, together with the user and password from the command line.
  if (oem.empty())
    return std::make_unique<LocalStorageParameters>(local);
  EncryptedString user_password;
  const std::string password = command_line.GetPassword();
  // The command line's password is encrypted with the options manager's cipher and key. If there
  // is no options manager or no password, the encrypted text stays as it was constructed.
  if (OptionsManager* options = OptionsManager::GetInstance(); options && !password.empty())
    user_password = EncryptedString(password, options->GetCipher(), options->GetKey());
  return std::make_unique<DatabaseStorageParameters>(local, oem, command_line.GetUser(),
                                                     user_password);
}

bool CreateExecutorThreadProcess::MakeExecutor(const StorageParameters& parameters) {
  std::unique_ptr<Storage> storage = StorageFactory::GetInstance().Create(parameters);
  if (!storage || !storage->IsReady()) {
    // A storage that could not be made without saying why could not read what it was given.
    win::DWORD error = storage ? storage->GetStatus()->GetErrorCode() : kInvalidParameter;
    // Gives the caller a non-zero code in each case: no storage at all counts as an invalid
    // parameter, and a storage that is not ready but reports 0 counts as invalid data.
    if (error == 0)
      error = win::ERROR_INVALID_DATA;
    const std::string message =
        LoadEngineString(kStorageFailedString) + "\"" + SystemError(error).Message() + "\"";
    ExecutorLogs::WriteEvent(message, 0);
    ExecutorLogs::WriteDebug(message, 0);
    // Both marks are set, so that a caller can look at the cancellation alone or ask for the
    // reason.
    GetStatus()->SetCancelled(true);
    GetStatus()->SetErrorCode(error);
    return false;
  }
  // Read before the storage is moved into the executor, since the local pointer is empty after
  // that.
  const bool local = storage->IsLocal();
  *slot_ = new ExecutorThread(ExecutorThread::NextNumber());
  (*slot_)->SetStorage(std::move(storage));
  (*slot_)->SetFlag(ExecutorThread::kLocalStorage, local);
  return true;
}

/*
 * Swaps the storage under a live executor, either for a remote one when a machine is attached or
 * detached, or for a local file. Each process does its work in Execute, after the base process has
 * agreed to run, and reports through the success flag. A freshly created storage knows no path
 * map, so the executor's map is handed over after each such swap. The server process initialises
 * itself on construction and finishes itself on destruction, while the other leaves both calls to
 * its owner.
 */
#include "engine/executor/update_executor_thread_process.h"

#include <memory>
#include <utility>

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/server_executor_thread.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/storage/remote_storage_parameters.h"
#include "engine/storage/storage.h"
#include "engine/storage/storage_factory.h"

namespace {

// Works on the storage the executor holds at that moment, so it must follow SetStorage. Without a
// storage it does nothing.
void GivePathMap(ExecutorThread& executor) {
  if (Storage* storage = executor.GetStorage())
    storage->SetPathMap(executor.GetPathMapManager().GetPathMap(StatusPtr(), false));
}

}  // namespace

UpdateServerExecutorThreadProcess::UpdateServerExecutorThreadProcess(ServerExecutorThread& executor,
                                                                     const MachinePtr& machine)
    : ExecStatusProcess(4, StatusPtr()), executor_(executor), machine_(machine) {
  // The class name is spelled out because a virtual call from a constructor or destructor would
  // not reach a derived class anyway.
  UpdateServerExecutorThreadProcess::Initialize();
}

// The empty machine pointer is what makes Execute take the detaching branch.
UpdateServerExecutorThreadProcess::UpdateServerExecutorThreadProcess(ServerExecutorThread& executor)
    : UpdateServerExecutorThreadProcess(executor, MachinePtr()) {}

UpdateServerExecutorThreadProcess::~UpdateServerExecutorThreadProcess() {
  // Finish clears the flag, so an owner who has already called it does not cause a second one
  // here.
  if (initialized_)
    UpdateServerExecutorThreadProcess::Finish();
}

bool UpdateServerExecutorThreadProcess::Initialize() {
  initialized_ = ExecStatusProcess::Initialize();
  return initialized_;
}

void UpdateServerExecutorThreadProcess::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
}

bool UpdateServerExecutorThreadProcess::Execute() {
  if (!ExecStatusProcess::Execute())
    return false;
  // The source's side of the remote storage: it serves the destination's item requests once
  // the connected state creates it.
  std::unique_ptr<Storage> storage = StorageFactory::GetInstance().Create(RemoteStorageParameters(
      RemoteStorageParameters::kSource, ExecutorLogs::GetLog(ExecutorLogs::kDebugLog)));
  // Start-up is stopped before the storage and machine it might be using are replaced.
  executor_.StopStartUp();
  if (machine_) {
    executor_.SetOperatingSystemInfo(machine_->GetOperatingSystemInfo());
    executor_.SetStorage(std::move(storage));
    executor_.SetMachine(machine_);
    // Protocols are attached last, when the operating system, storage and machine are all in
    // place.
    executor_.AttachProtocols();
  } else {
    // Detaching runs the other way round: protocols are cancelled before the storage is replaced
    // and the machine cleared.
    executor_.CancelProtocols();
    executor_.SetStorage(std::move(storage));
    executor_.ClearMachine();
  }
  GivePathMap(executor_);
  succeeded_ = true;
  return true;
}

UpdateExecutorThreadProcess::UpdateExecutorThreadProcess(ExecutorThread& executor,
                                                         std::string path,
                                                         std::int32_t media)
    : ExecStatusProcess(4, StatusPtr()),
      executor_(executor),
      path_(std::move(path)),
      media_(media) {}

bool UpdateExecutorThreadProcess::Initialize() {
  return ExecStatusProcess::Initialize();
}

void UpdateExecutorThreadProcess::Finish() {
  ExecStatusProcess::Finish();
}

bool UpdateExecutorThreadProcess::Execute() {
  if (!ExecStatusProcess::Execute())
    return false;
  // With no path the result of an earlier run is returned, or false if there was none, and the
  // success flag is not set.
  if (path_.empty())
    return result_;
  result_ = true;
  Log* log = ExecutorLogs::GetLog(ExecutorLogs::kDebugLog);
  if (executor_.GetFlag(ExecutorThread::kReadableLocal)) {
    const LocalStorageParameters parameters(path_, 1, log, 0, EncryptedString(), std::string(),
                                            std::string());
    executor_.SetStorage(StorageFactory::GetInstance().Create(parameters));
    executor_.ClearMachine();
    GivePathMap(executor_);
  } else if (Storage* storage = executor_.GetStorage()) {
    // The blank parameters are filled from the current storage, so overwriting just the path and
    // media kind keeps its other settings.
    LocalStorageParameters parameters(std::string(), 1, log, 0, EncryptedString(), std::string(),
                                      std::string());
    if (storage->GetParameters(&parameters)) {
      parameters.SetPath(path_);
      parameters.SetMediaKind(media_);
      result_ = storage->SetParameters(&parameters);
    }
  }
  succeeded_ = result_;
  return result_;
}

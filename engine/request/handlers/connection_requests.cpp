// The requests of a Real-Time migration's connection: "CreateServer" makes the engine the source
// that a destination connects to, "CreateClient" connects to a source and makes the destination
// executor over the connection, "CompareScripts" compares the two machines' scripts,
// "IsConnectionAlive" tells whether the migration has a live peer and "Cancel" stops the
// operation in progress.
#include <memory>
#include <string>

#include "engine/dispatch/executor_state_change_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/reconcile_scripts_process.h"
#include "engine/executor/server_connection_process.h"
#include "engine/executor/server_executor_thread.h"
#include "engine/network/client_connection_process.h"
#include "engine/request/connection_parameter_infos.h"
#include "engine/request/handlers/event_log.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/migration/refused_connection_error.h"
#include "engine/request/options_manager.h"
#include "engine/request/parameter_info.h"
#include "engine/request/running_operations.h"
#include "platform/win/error.h"
#include "platform/win/types.h"
#include "shared/process/auto_run_process.h"

namespace {

using namespace request_names;

class ConnectionAliveParameterInfo : public ParameterInfo {
 public:
  explicit ConnectionAliveParameterInfo(const ExecutorThread* executor)
      : ParameterInfo(0), alive_(executor && executor->IsConnected()) {
    if (const MachinePtr& machine = executor ? executor->GetMachine() : MachinePtr();
        alive_ && machine) {
      machine_name_ = machine->GetName();
      machine_address_ = machine->GetAddress();
    }
  }

  void Serialize(XMLArchive& archive) override {
    if (archive.IsLoading())
      return;
    archive << XMLArchive::Tag(kAlive) << alive_ << XMLArchive::Tag(kMachineName) << machine_name_
            << XMLArchive::Tag(kMachineIP) << machine_address_;
  }

 private:
  bool alive_;
  std::string machine_name_;
  std::string machine_address_;
};

class HandleIsConnectionAlive : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleIsConnectionAlive(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ConnectionAliveParameterInfo alive(GetProcessPackage()->GetExecutor());
    GetProcessPackage()->Respond(alive);
    return true;
  }
};

// Cancels the engine's status and waits until the operation in progress has stopped; with none
// running the answer comes at once.
class HandleCancelProcess : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleCancelProcess(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    const StatusPtr status = GetPackageStatus();
    status->SetCancelled(true);
    WaitForRunningOperation(status, win::INFINITE);
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    status->Reset();
    status->SetFinished(true);
    return true;
  }
};

// Reads the handler's parameters after opening the event log; unreadable ones fail with 87.
// Then the engine's current executor is stopped and deleted.
template <class Parameters>
class ExecutorReplacingHandler : public ExecutorStateChangeProcess {
 public:
  using ExecutorStateChangeProcess::ExecutorStateChangeProcess;

  bool Initialize() override {
    OpenEventLog(true);
    parameters_ = std::make_unique<Parameters>();
    if (!GetProcessPackage()->ReadParameters(*parameters_)) {
      parameters_.reset();
      GetProcessPackage()->Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    initialized_ = ExecutorStateChangeProcess::Initialize();
    return initialized_;
  }

  void Finish() override {
    initialized_ = false;
    ExecutorStateChangeProcess::Finish();
  }

 protected:
  std::unique_ptr<Parameters> parameters_;
};

// The engine becomes the source of a connection until the status is cancelled. The server's
// executor stays the engine's executor after the server ended.
class HandleCreateServerRequest : public ExecutorReplacingHandler<CreateServerParameterInfo> {
 public:
  using ExecutorReplacingHandler::ExecutorReplacingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleCreateServerRequest(4, package);
  }

  bool Initialize() override {
    if (!ExecutorReplacingHandler::Initialize())
      return false;
    ProcessPackage& package = *GetProcessPackage();
    server_ = std::make_unique<ServerConnectionProcess>(package.GetStatus(), false);
    if (OptionsManager* options = OptionsManager::GetInstance())
      options->SetConnectionPassword(parameters_->GetPassword());
    server_->Initialize();
    // Without its executor the server could not serve a destination that connects.
    if (!server_->GetExecutorThread()) {
      const StatusPtr status = package.GetStatus();
      server_.reset();
      package.Fail(status->HasError() ? static_cast<std::uint16_t>(status->GetErrorCode())
                                      : win::ERROR_CANCELLED);
      initialized_ = false;
      return false;
    }
    package.SetExecutor(server_->GetExecutorThread());
    return true;
  }

  // With "Wait" the request returns when the server has ended; without, the answer comes first.
  bool RunOn(TalvoraProcessRunner& runner) override {
    if (parameters_->GetWait())
      return ExecutorReplacingHandler::RunOn(runner);
    return RespondAndEnqueue(runner);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    succeeded_ = true;
    server_->Execute();
    server_->Finish();
    if (parameters_->GetWait()) {
      EmptyParameterInfo empty;
      succeeded_ = GetProcessPackage()->Respond(empty);
    }
    GetPackageStatus()->SetFinished(true);
    return succeeded_;
  }

 private:
  std::unique_ptr<ServerConnectionProcess> server_;
};

// Connects to the source and makes the destination executor over the connection; a connection
// that does not stand is answered with a fault and leaves the engine without an executor.
class HandleCreateClientProcess : public ExecutorReplacingHandler<CreateClientParameterInfo> {
 public:
  using ExecutorReplacingHandler::ExecutorReplacingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleCreateClientProcess(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const StatusPtr status = package.GetStatus();
    // A destination executor is the current one while the connection is made: the source's
    // handshake asks for the side of this engine.
    ExecutorThread* connecting = nullptr;
    CreateExecutorThreadProcess make_connecting(status->CreateChildStatus(true), &connecting,
                                                CreateExecutorThreadProcess::kClient,
                                                EncryptedString());
    RunProcessToEnd(make_connecting);
    MachinePtr source;
    ClientConnectionProcess connect(status, source, parameters_->GetAddress(),
                                    parameters_->GetPassword().GetPlainPassword());
    RunProcessToEnd(connect);
    ExecutorThreadManager::GetInstance().DeleteExecutorThread(connecting);
    EmptyParameterInfo response;
    if (source && source->HasConnection()) {
      ExecutorThread* executor = nullptr;
      CreateExecutorThreadProcess make(status->CreateChildStatus(true), &executor, source,
                                       CreateExecutorThreadProcess::kClient, EncryptedString());
      RunProcessToEnd(make);
      package.SetExecutor(executor);
    } else {
      response.SetErrorInfo(RefusedConnectionError(source.get(), connect.GetSocketError()));
    }
    succeeded_ = package.Respond(response);
    return succeeded_;
  }
};

class HandleCompareScriptsProcess : public ExecutorStateProcess<MigratableNotServerPolicy,
                                                                ResetStatusPolicy,
                                                                SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleCompareScriptsProcess(3, package);
  }

  // The comparison runs on its worker while this thread keeps the connection's messages flowing.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ReconcileScriptsProcess reconcile(package.GetExecutor(),
                                      package.GetStatus()->CreateChildStatus(true));
    bool difference = false;
    if (reconcile.Initialize()) {
      if (reconcile.StartThread())
        reconcile.WaitPumpingMessages();
      difference = reconcile.HasDifferences();
      reconcile.Finish();
    }
    CompareScriptsParameterInfo answer(difference);
    succeeded_ = package.Respond(answer);
    return succeeded_;
  }

  void Finish() override {
    initialized_ = false;
    ExecutorStateProcess::Finish();
  }
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleIsConnectionAlive>({kIsConnectionAlive}) &&
    RegisterRequestHandler<HandleCancelProcess>({kCancel}) &&
    RegisterRequestHandler<HandleCreateServerRequest>({kCreateServer}) &&
    RegisterRequestHandler<HandleCreateClientProcess>({kCreateClient}) &&
    RegisterRequestHandler<HandleCompareScriptsProcess>({kCompareScripts});

}  // namespace

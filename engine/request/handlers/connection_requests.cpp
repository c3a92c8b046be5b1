// "IsConnectionAlive" and "Cancel": whether the current migration has a live peer, and stopping
// the operation in progress.
#include <string>

#include "engine/dispatch/request_names.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/parameter_info.h"
#include "engine/request/running_operations.h"
#include "platform/win/types.h"

namespace {

using namespace request_names;

class ConnectionAliveParameterInfo : public ParameterInfo {
 public:
  explicit ConnectionAliveParameterInfo(bool alive) : ParameterInfo(0), alive_(alive) {}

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
    const ExecutorThread* executor = GetProcessPackage()->GetExecutor();
    ConnectionAliveParameterInfo alive(executor && executor->IsConnected());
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

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleIsConnectionAlive>({kIsConnectionAlive}) &&
    RegisterRequestHandler<HandleCancelProcess>({kCancel});

}  // namespace

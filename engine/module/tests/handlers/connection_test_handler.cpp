// A test handler that makes the network layer report a connection made and then lost: a pair of
// connections joined in memory is connected, and one end is closed.
#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/network/testing/loopback_connection.h"
#include "engine/request/parameter_info.h"

namespace {

class ConnectAndLoseHandler : public ExecutorStateProcess<DefaultNoCheckPolicy,
                                                          NoResetStatusPolicy,
                                                          DoNothingSettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new ConnectAndLoseHandler(3, package);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    LoopbackConnection::Pair pair = LoopbackConnection::CreatePair();
    pair.first->SetServerThreadReady(true);
    pair.second->Close();
    pair.first->WaitUntilDelivered();
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    return true;
  }
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<ConnectAndLoseHandler>({test_requests::kConnectAndLose});

}  // namespace

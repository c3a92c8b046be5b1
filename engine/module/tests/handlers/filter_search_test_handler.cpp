// The test handler that holds a filter search inside its call-back, so that a test can send
// requests while the search is known to run.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/filter_results_list.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/request/parameter_info.h"

namespace {

using PlainHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;

// A search held waits here until it is released or the engine's status is cancelled (a "Cancel"
// waits for the search to stop, holding the engine); a bounded wait lets a test that never
// releases fail, not hang.
struct SearchGate {
  std::mutex mutex;
  std::condition_variable changed;
  StatusPtr engine_status;
  bool held = false;
  bool released = false;
};

SearchGate& Gate() {
  static SearchGate gate;
  return gate;
}

constexpr auto kLongestHold = std::chrono::seconds(20);
// Nothing signals a cancelled status: the held search looks at it this often.
constexpr auto kCancelLook = std::chrono::milliseconds(10);

void HoldHere() {
  SearchGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  if (gate.released)
    return;
  gate.held = true;
  gate.changed.notify_all();
  const auto until = std::chrono::steady_clock::now() + kLongestHold;
  while (!gate.released && !gate.engine_status->IsCancelled() &&
         std::chrono::steady_clock::now() < until)
    gate.changed.wait_for(lock, kCancelLook);
}

class HoldFilterSearchHandler : public PlainHandler {
 public:
  using PlainHandler::PlainHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HoldFilterSearchHandler(3, package);
  }
  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), action_) && PlainHandler::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    FilterResultsList& results = package.GetExecutor()->GetFilterResultsList();
    SearchGate& gate = Gate();
    const std::string& action = action_.GetValue();
    if (action == "Hold") {
      {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.engine_status = GetPackageStatus();
        gate.held = false;
        gate.released = false;
      }
      results.SetFoundHook(&HoldHere);
    } else if (action == "AwaitHeld") {
      std::unique_lock<std::mutex> lock(gate.mutex);
      TParameterInfo<bool> held(
          "Held", gate.changed.wait_for(lock, kLongestHold, [&] { return gate.held; }), 0);
      lock.unlock();
      return package.Respond(held);
    } else {
      results.SetFoundHook(nullptr);
      std::lock_guard<std::mutex> lock(gate.mutex);
      gate.released = true;
      gate.changed.notify_all();
    }
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }

 private:
  TParameterInfo<std::string> action_{"Action", std::string(), 0};
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HoldFilterSearchHandler>({test_requests::kHoldFilterSearch});

}  // namespace

// Test handlers of the executor's states: a request that sets the executor's state, one request
// per check policy, and a request that replaces the executor while work runs on it.
#include <atomic>
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_change_process.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/request/parameter_info.h"
#include "shared/process/status_signal.h"

namespace {

using PlainHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;

// Set while a TestAnswerEarly-like worker uses the executor; read by the executor's destructor.
std::atomic<bool> executor_in_use{false};
// Set by the destructor below and reported by ChangeExecutorHandler, which clears it at the start
// of each request. Both flags are atomic because the worker and the request that replaces the
// executor can run on different threads.
std::atomic<bool> deleted_while_in_use{false};

class WatchedExecutor : public ExecutorThread {
 public:
  WatchedExecutor() : ExecutorThread(NextNumber()) {}
  ~WatchedExecutor() override {
    // This body runs before the base class destructor, so the check is made at the very start of
    // the deletion. Being virtual, it is reached through an ExecutorThread pointer too.
    if (executor_in_use)
      deleted_while_in_use = true;
  }
};

class ExecutorStateParameters : public ParameterInfo {
 public:
  ExecutorStateParameters() : ParameterInfo(0) {}
  void Serialize(XMLArchive& archive) override {
    archive >> XMLArchive::Tag("Exists") >> exists;
    archive >> XMLArchive::Tag("Migratable") >> migratable;
    archive >> XMLArchive::Tag("Client") >> client;
    archive >> XMLArchive::Tag("MultiUser") >> multi_user;
    archive >> XMLArchive::Tag("Migrating") >> migrating;
  }

  // Decides whether the other four count: when it is false, the handler leaves no executor and
  // ignores them.
  bool exists = false;
  bool migratable = false;
  bool client = false;
  bool multi_user = false;
  bool migrating = false;
};

class SetExecutorHandler : public PlainHandler {
 public:
  using PlainHandler::PlainHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new SetExecutorHandler(3, package);
  }
  bool Initialize() override {
    // Unreadable parameters fail the request here, and returning false ends it before the current
    // executor is touched.
    if (!GetProcessPackage()->ReadParameters(parameters_)) {
      GetProcessPackage()->Fail(87);
      return false;
    }
    return PlainHandler::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    // The old executor is deleted by hand and the pointer cleared at once, so the package never
    // keeps a dangling one. Deleting null does nothing, so a first request is fine. If exists is
    // false, the null stays.
    delete package.GetExecutor();
    package.SetExecutor(nullptr);
    if (parameters_.exists) {
      // All flags are set before the package gets the executor. It is owned through a raw pointer
      // from then on, and the next request of this kind deletes it.
      auto* executor = new WatchedExecutor;
      executor->SetFlag(ExecutorThread::kLocalStorage, parameters_.migratable);
      // Exactly one side is set. With Migratable true and Client false, for example, the executor
      // has kLocalStorage and kSourceSide.
      executor->SetFlag(
          parameters_.client ? ExecutorThread::kDestinationSide : ExecutorThread::kSourceSide,
          true);
      executor->SetMultiUser(parameters_.multi_user);
      executor->SetFlag(ExecutorThread::kMigrating, parameters_.migrating);
      package.SetExecutor(executor);
    }
    EmptyParameterInfo empty;
    package.Respond(empty);
    return true;
  }

 private:
  ExecutorStateParameters parameters_;
};

// One handler for every check policy. Its body just answers that it ran, so a request that the
// policy turns away shows by the lack of that answer.
template <class CheckPolicy>
class PolicyHandler : public ExecutorStateProcess<CheckPolicy,
                                                  NoResetStatusPolicy,
                                                  DoNothingSettingFinishedPolicy> {
  using Base =
      ExecutorStateProcess<CheckPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;

 public:
  using Base::Base;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new PolicyHandler(3, package);
  }
  bool Initialize() override {
    TParameterInfo<int> value("Value", 0, 0);
    // The value is read before the base class initializes, so a request with an unreadable Value
    // fails with 87 ahead of anything done there. The number itself is not used. The members need
    // this-> because the base depends on the template parameter.
    if (!this->GetProcessPackage()->ReadParameters(value)) {
      this->GetProcessPackage()->Fail(87);
      return false;
    }
    return Base::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    TParameterInfo<bool> ran("Ran", true, 0);
    this->GetProcessPackage()->Respond(ran);
    return true;
  }
};

// Works on the runner after its early answer, using the executor, until the status is
// cancelled.
class UseExecutorHandler
    : public ExecutorStateProcess<DefaultNoCheckPolicy, ResetStatusPolicy, SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new UseExecutorHandler(4, package);
  }
  bool RunOn(TalvoraProcessRunner& runner) override {
    // Set before the early answer goes out. A client that has the answer can send the next request
    // at once, and that request must already find the executor marked as in use.
    executor_in_use = true;
    return RespondAndEnqueue(runner);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    // Holds the runner until the status is cancelled, and clears the mark after that. An executor
    // deleted before this wait has ended is therefore caught by its destructor.
    StatusSignal(GetPackageStatus(), false, StatusSignal::WaitMode::kUntilCancelled).Wait();
    executor_in_use = false;
    return true;
  }
};

class ChangeExecutorHandler : public ExecutorStateChangeProcess {
 public:
  using ExecutorStateChangeProcess::ExecutorStateChangeProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new ChangeExecutorHandler(3, package);
  }
  bool Initialize() override {
    // Cleared before the base class initializes, so that a deletion during that step counts for
    // this request and one left from an earlier request does not.
    deleted_while_in_use = false;
    if (!ExecutorStateChangeProcess::Initialize())
      return false;
    // The new executor is made once the base class has agreed to the change; if it refuses,
    // nothing is allocated and the request ends.
    GetProcessPackage()->SetExecutor(new WatchedExecutor);
    return true;
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    // Read after Initialize has finished, so it covers the whole replacement. True means that the
    // old executor went away while UseExecutorHandler was still working on it.
    TParameterInfo<bool> answer("DeletedWhileInUse", deleted_while_in_use, 0);
    GetProcessPackage()->Respond(answer);
    return true;
  }
};

// Each policy gets a request name of its own, so a test picks the policy by the request it sends.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<SetExecutorHandler>({test_requests::kSetExecutor}) &&
    RegisterRequestHandler<UseExecutorHandler>({test_requests::kUseExecutor}) &&
    RegisterRequestHandler<ChangeExecutorHandler>({test_requests::kChangeExecutor}) &&
    RegisterRequestHandler<PolicyHandler<DefaultNoCheckPolicy>>({test_requests::kDefaultNoCheck}) &&
    RegisterRequestHandler<PolicyHandler<NoMigratingPolicy>>({test_requests::kNoMigrating}) &&
    RegisterRequestHandler<PolicyHandler<MigratableClientPolicy>>(
        {test_requests::kMigratableClient}) &&
    RegisterRequestHandler<PolicyHandler<MigratableNotServerPolicy>>(
        {test_requests::kMigratableNotServer}) &&
    RegisterRequestHandler<PolicyHandler<MustBeMultiUserClientPolicy>>(
        {test_requests::kMustBeMultiUserClient}) &&
    RegisterRequestHandler<PolicyHandler<ValidAndNotMigratingPolicy>>(
        {test_requests::kValidAndNotMigrating});

}  // namespace

// Test handlers of the dispatch: the run modes and the ways a request is answered.
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/request/parameter_info.h"
#include "platform/win/thread.h"
#include "shared/xml/xml_archive_exception.h"

namespace {

using PlainHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;
using ResettingHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, ResetStatusPolicy, SettingFinishedPolicy>;

// One class serves both run modes: 3 is registered for the request run at once and 4 for the one
// that is queued. Its answer tells which thread ran it, and tests also use the queued one to wait
// for work queued earlier.
template <int kMode>
class RunModeHandler : public PlainHandler {
 public:
  using PlainHandler::PlainHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new RunModeHandler(kMode, package);
  }
  bool Initialize() override {
    // Noted in Initialize, before the work may move to another thread. Execute compares it with
    // its own thread, so the answer is true when both ran on the same one.
    calling_thread_ = win::GetCurrentThreadId();
    return PlainHandler::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    TParameterInfo<bool> answer("OnCallingThread", win::GetCurrentThreadId() == calling_thread_, 0);
    GetProcessPackage()->Respond(answer);
    return true;
  }

 private:
  win::DWORD calling_thread_ = 0;
};

class RespondTwiceHandler : public PlainHandler {
 public:
  using PlainHandler::PlainHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new RespondTwiceHandler(3, package);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    TParameterInfo<int> first("Answer", 1, 0);
    TParameterInfo<int> second("Answer", 2, 0);
    GetProcessPackage()->Respond(first);
    // The reply has already been used for the first answer, so the result of the second attempt is
    // left in the status text: 1 if Respond accepted it, 0 if not.
    GetPackageStatus()->SetStatusText(GetProcessPackage()->Respond(second) ? "1" : "0");
    return true;
  }
};

class FailThroughStatusHandler : public PlainHandler {
 public:
  using PlainHandler::PlainHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new FailThroughStatusHandler(3, package);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    const StatusPtr status = GetPackageStatus();
    // The failure is put in the status alone, and Fail is not called. It is set before Respond, so
    // it is already there when the otherwise normal, empty answer is made.
    status->SetCancelled(true);
    status->SetErrorCode(5);
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    return true;
  }
};

// Writing fails as an XML parser failure does.
class UnwritableParameterInfo : public ParameterInfo {
 public:
  UnwritableParameterInfo() : ParameterInfo(0) {}
  void Serialize(XMLArchive& archive) override {
    // Thrown before anything is written to the archive, so the failure comes while the answer is
    // being serialized and not from Execute itself.
    throw XMLArchiveException(XMLArchiveException::kParserFailed, &archive, 0);
  }
};

class UnwritableReplyHandler : public PlainHandler {
 public:
  using PlainHandler::PlainHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new UnwritableReplyHandler(3, package);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    UnwritableParameterInfo unwritable;
    GetProcessPackage()->Respond(unwritable);
    return true;
  }
};

// Built on the policies that reset the status and set it finished, unlike the other handlers here.
// Execute leaves the status alone, so a change seen after this request comes from those policies.
class ResetStatusHandler : public ResettingHandler {
 public:
  using ResettingHandler::ResettingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new ResetStatusHandler(3, package);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    return true;
  }
};

// Runs during static initialization. The calls are chained with &&, so one that returns false
// keeps those after it from being registered.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<RunModeHandler<3>>({test_requests::kRunAtOnce}) &&
    RegisterRequestHandler<RunModeHandler<4>>({test_requests::kRunQueued}) &&
    RegisterRequestHandler<RespondTwiceHandler>({test_requests::kRespondTwice}) &&
    RegisterRequestHandler<FailThroughStatusHandler>({test_requests::kFailThroughStatus}) &&
    RegisterRequestHandler<UnwritableReplyHandler>({test_requests::kUnwritableReply}) &&
    RegisterRequestHandler<ResetStatusHandler>({test_requests::kResetStatus});

}  // namespace

/*
 * Implements what request handlers share: binding to a package, and the two ways to a runner,
 * RunOn and RespondAndEnqueue. The running-operation scope belongs to the handler, so the
 * operation stops counting when the handler is deleted.
 */
#include "engine/dispatch/registerable_process.h"

#include "engine/request/running_operations.h"
#include "engine/request/parameter_info.h"
#include "shared/process/process_runner.h"

RegisterableProcess::RegisterableProcess() : DecisionProcess(0) {}

RegisterableProcess::RegisterableProcess(int mode, const ProcessPackagePtr& package)
    : DecisionProcess(mode), package_(package) {}

RegisterableProcess::~RegisterableProcess() = default;

bool RegisterableProcess::Initialize() {
  return ExecTalvoraProcess::Initialize();
}

bool RegisterableProcess::Execute() {
  return DecisionProcess::Execute();
}

void RegisterableProcess::Finish() {
  ExecTalvoraProcess::Finish();
}

bool RegisterableProcess::RunOn(TalvoraProcessRunner& runner) {
  if (GetMode() == 4)
    CountAsRunning();
  return DecisionProcess::RunOn(runner);
}

StatusPtr RegisterableProcess::GetPackageStatus() const {
  return package_ ? package_->GetStatus() : StatusPtr();
}

bool RegisterableProcess::RespondAndEnqueue(TalvoraProcessRunner& runner) {
  EmptyParameterInfo empty;
  // The answer goes out first, so a refusal by the runner afterwards can no longer reach the
  // client.
  if (package_ && package_->Respond(empty)) {
    CountAsRunning();
    if (runner.Enqueue(this))
      return true;
  }
  // The handler must have been created with new, and the caller must not touch it after a false
  // result.
  delete this;
  return false;
}

void RegisterableProcess::CountAsRunning() {
  // An existing scope is kept, so a second call does not count the handler twice.
  if (!running_)
    running_ = std::make_unique<RunningOperationScope>();
}

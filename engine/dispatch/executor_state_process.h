// The handler base that checks the executor's state before the handler runs and treats the
// engine's status around it, by three policies (check_policies.h, status_policies.h).
//
// A request that runs beside a migration (only the no-check policy lets one through) leaves the
// status alone: the migration reports through it, and resetting or finishing it would lose the
// user's cancel and end the progress shown.
#ifndef ENGINE_DISPATCH_EXECUTOR_STATE_PROCESS_H_
#define ENGINE_DISPATCH_EXECUTOR_STATE_PROCESS_H_

#include "engine/dispatch/registerable_process.h"

// True when the package's executor runs a migration.
bool IsPackageMigrating(const ProcessPackage& package);

template <class CheckPolicy, class ResetPolicy, class FinishPolicy>
class ExecutorStateProcess : public RegisterableProcess {
 public:
  using RegisterableProcess::RegisterableProcess;

  bool Initialize() override {
    ProcessPackage& package = *GetProcessPackage();
    if (!CheckPolicy::Check(package))
      return false;
    if (!ExecTalvoraProcess::Initialize())
      return false;
    keeps_migration_status_ = IsPackageMigrating(package);
    if (!keeps_migration_status_)
      ResetPolicy::Apply(*GetPackageStatus());
    package.NoteEarlierStatusError();
    return true;
  }

  void Finish() override {
    if (!keeps_migration_status_)
      FinishPolicy::Apply(*GetPackageStatus());
    ExecTalvoraProcess::Finish();
  }

 protected:
  // The Initialize of a handler with parameters: reads them (fault 87 when they cannot be
  // read), then checks the executor as Initialize does.
  bool ReadParametersAndInitialize(ParameterInfo& parameters) {
    return ReadParametersOrFail(*GetProcessPackage(), parameters) &&
           ExecutorStateProcess::Initialize();
  }

 private:
  bool keeps_migration_status_ = false;
};

#endif  // ENGINE_DISPATCH_EXECUTOR_STATE_PROCESS_H_

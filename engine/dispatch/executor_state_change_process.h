// The base of the handlers that replace the engine's executor: before the new one is made, what
// runs on the current executor is cancelled and awaited, and the executor is deleted.
#ifndef ENGINE_DISPATCH_EXECUTOR_STATE_CHANGE_PROCESS_H_
#define ENGINE_DISPATCH_EXECUTOR_STATE_CHANGE_PROCESS_H_

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"
#include "platform/win/types.h"

class ExecutorStateChangeProcess
    : public ExecutorStateProcess<NoMigratingPolicy, ResetStatusPolicy, SettingFinishedPolicy> {
 public:
  // How long the handler waits for the work on the old executor to end.
  static constexpr win::DWORD kReleaseTimeoutMs = 60000;

  using ExecutorStateProcess::ExecutorStateProcess;

  // After the checks: the status is cancelled and the handler waits until the operation on the
  // executor has finished (or none runs), then deletes the executor and leaves the status reset
  // and finished. When the operation does not end in time, the executor is kept (it is still in
  // use) and the request fails with 170.
  bool Initialize() override;
};

#endif  // ENGINE_DISPATCH_EXECUTOR_STATE_CHANGE_PROCESS_H_

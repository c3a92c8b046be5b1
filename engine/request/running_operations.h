// The operations that go on reporting to an engine's status after their request has returned:
// handlers queued on an engine's process runner and the worker threads of long steps. Tear-down,
// cancelling and a change of executor wait for the status only while one of them runs: with
// nothing running, nothing would ever finish the status.
#ifndef ENGINE_REQUEST_RUNNING_OPERATIONS_H_
#define ENGINE_REQUEST_RUNNING_OPERATIONS_H_

#include "platform/win/types.h"
#include "shared/process/status.h"

class RunningOperations {
 public:
  static void Begin();
  static void End();
  static bool IsAnyRunning();
};

// Counts one running operation for its lifetime.
class RunningOperationScope {
 public:
  RunningOperationScope() { RunningOperations::Begin(); }
  RunningOperationScope(const RunningOperationScope&) = delete;
  RunningOperationScope& operator=(const RunningOperationScope&) = delete;
  ~RunningOperationScope() { RunningOperations::End(); }
};

// Waits, keeping the thread's messages flowing, until the status is finished or no operation
// runs any more; a status seen finished is reset to unfinished. False when `timeout_ms` passed
// first (INFINITE waits without limit) or WM_QUIT arrived (it is posted again).
bool WaitForRunningOperation(const StatusPtr& status, win::DWORD timeout_ms);

#endif  // ENGINE_REQUEST_RUNNING_OPERATIONS_H_

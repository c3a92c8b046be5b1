/*
 * Releases the current executor before a derived handler makes another.
 */
#include "engine/dispatch/executor_state_change_process.h"

#include "engine/request/running_operations.h"
#include "engine/executor/executor_thread.h"
#include "platform/win/error.h"

bool ExecutorStateChangeProcess::Initialize() {
  if (!ExecutorStateProcess::Initialize())
    return false;
  ProcessPackage& package = *GetProcessPackage();
  if (!package.GetExecutor())
    return true;
  const StatusPtr status = GetPackageStatus();
  status->SetCancelled(true);
  // The cancel above lets the operation end early; deleting before this wait succeeds would free
  // an executor still in use.
  if (!WaitForRunningOperation(status, kReleaseTimeoutMs)) {
    package.Fail(win::ERROR_BUSY);
    return false;
  }
  delete package.GetExecutor();
  package.SetExecutor(nullptr);
  // Clears the cancel set above.
  status->Reset();
  status->SetFinished(true);
  return true;
}

/*
 * Reads the executor's kMigrating flag; a package without an executor is not migrating.
 */
#include "engine/dispatch/executor_state_process.h"

#include "engine/executor/executor_thread.h"

bool IsPackageMigrating(const ProcessPackage& package) {
  const ExecutorThread* executor = package.GetExecutor();
  return executor && executor->GetFlag(ExecutorThread::kMigrating);
}

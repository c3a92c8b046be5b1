// ValidationProcess: the validating pass after an apply, on a worker thread: over the executor's
// storage, each selected settings tree's validate functions run once for the logged-on user or
// once per selected profile, reporting into the tree log.
#ifndef ENGINE_EXECUTOR_VALIDATION_PROCESS_H_
#define ENGINE_EXECUTOR_VALIDATION_PROCESS_H_

#include "engine/request/worker_process.h"

class ValidationProcess : public WorkerProcess {
 public:
  ValidationProcess(ExecutorThread& executor, const StatusPtr& status);

  // False, with nothing logged, when none of the executor's settings trees is built. Otherwise
  // the process status becomes the commands' default status and the storage's.
  bool Initialize() override;
  // Runs the pass; exceptions end it in the logs and the status, which ends finished. True unless
  // the status was cancelled.
  bool Execute() override;
  // The commands' and the storage's status become the one before Initialize again.
  void Finish() override;

 private:
  void Validate(const StatusPtr& status);

  StatusPtr previous_default_status_;
};

#endif  // ENGINE_EXECUTOR_VALIDATION_PROCESS_H_

// WorkerProcess: the base of the long steps of a request that work on the current migration's
// executor and report through the status their caller hands them. Starting one resets that
// status. From a successful start to its finish it counts as a running operation, so that a
// cancel waits for it.
#ifndef ENGINE_REQUEST_WORKER_PROCESS_H_
#define ENGINE_REQUEST_WORKER_PROCESS_H_

#include <memory>

#include "shared/process/exec_status_process.h"

class ExecutorThread;
class RunningOperationScope;

class WorkerProcess : public ExecStatusProcess {
 public:
  // With no status the process reports to a private one (range 0 to 100).
  WorkerProcess(const StatusPtr& status, ExecutorThread* executor, int mode);
  ~WorkerProcess() override;

  // The status starts afresh with the range 0 to 0 and the join text " ".
  bool Initialize() override;
  // Waits for the worker thread, if any.
  void Finish() override;

  ExecutorThread* GetExecutor() const { return executor_; }

 private:
  ExecutorThread* executor_;
  std::unique_ptr<RunningOperationScope> running_;
};

#endif  // ENGINE_REQUEST_WORKER_PROCESS_H_

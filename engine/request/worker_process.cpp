/*
 * Ties a running-operation scope to the start and finish of a process.
 */
#include "engine/request/worker_process.h"

#include "engine/request/running_operations.h"

WorkerProcess::WorkerProcess(const StatusPtr& status, ExecutorThread* executor, int mode)
    : ExecStatusProcess(mode, status), executor_(executor) {}

WorkerProcess::~WorkerProcess() = default;

bool WorkerProcess::Initialize() {
  StatusPtr status = GetStatus();
  status->Reset();
  status->SetRange(0, 0);
  status->SetJoinStatusText(" ");
  initialized_ = ExecStatusProcess::Initialize();
  // A second start without a finish keeps the scope already held.
  if (initialized_ && !running_)
    running_ = std::make_unique<RunningOperationScope>();
  return initialized_;
}

void WorkerProcess::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
  // Released last, so the operation still counts as running while the base class finishes.
  running_.reset();
}

#include "engine/request/worker_process.h"

WorkerProcess::WorkerProcess(const StatusPtr& status, ExecutorThread* executor, int mode)
    : ExecStatusProcess(mode, status), executor_(executor) {}

bool WorkerProcess::Initialize() {
  StatusPtr status = GetStatus();
  status->Reset();
  status->SetRange(0, 0);
  status->SetJoinStatusText(" ");
  initialized_ = ExecStatusProcess::Initialize();
  return initialized_;
}

void WorkerProcess::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
}

/*
 * Queues a mode 4 process or runs it at once, deleting it when the queue refuses it.
 */
#include "engine/dispatch/decision_process.h"

#include "shared/process/process_runner.h"

bool DecisionProcess::Execute() {
  ExecTalvoraProcess::Execute();
  return true;
}

bool DecisionProcess::RunOn(TalvoraProcessRunner& runner) {
  if (GetMode() != 4)
    return runner.RunProcess(this);
  if (runner.EnqueueAndSignal(this))
    return true;
  delete this;
  return false;
}

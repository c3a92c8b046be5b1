#include "shared/process/auto_run_process.h"

#include "shared/process/process_interfaces.h"
#include "shared/process/talvora_process.h"

AutoRunProcess::AutoRunProcess(ExecTalvoraProcess& process, Signal* waiter)
    : process_(process), initialized_(process.Initialize()) {
  if (!initialized_)
    return;
  const int mode = process_.GetMode();
  if (waiter && (mode == 2 || mode == 4)) {
    if (process_.StartThread())
      waiter->Wait();
    return;
  }
  process_.Execute();
}

AutoRunProcess::~AutoRunProcess() {
  if (initialized_)
    process_.Finish();
}

bool RunProcessToEnd(ExecTalvoraProcess& process) {
  if (!process.Initialize())
    return false;
  // Some processes clear their succeeded flag in Finish: it is read before.
  const bool succeeded = process.Execute() && process.HasSucceeded();
  process.Finish();
  return succeeded;
}

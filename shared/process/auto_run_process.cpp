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
  { AutoRunProcess run(process); }
  return process.HasSucceeded();
}

// Running programs by their program file name: ended, or only asked to end, as the system ends
// them at log-off, going on past a window that refuses.
#include "extensions/common/script_export.h"
#include "shared/files/running_process.h"

KYV_SCRIPT_EXPORT int KillProcess(const char* program) {
  if (!program || !*program)
    return 0;
  RunningProcess process(program);
  if (process.IsFound())
    process.Close(RunningProcess::kContinueOnRefusal);
  return 0;
}

KYV_SCRIPT_EXPORT int CloseProcess(const char* program) {
  if (!program || !*program)
    return 0;
  RunningProcess process(program);
  if (process.IsFound())
    process.CloseWindows(RunningProcess::kContinueOnRefusal);
  return 0;
}

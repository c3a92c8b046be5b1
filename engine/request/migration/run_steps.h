// The steps that the command line's migration runs share.
#ifndef ENGINE_REQUEST_MIGRATION_RUN_STEPS_H_
#define ENGINE_REQUEST_MIGRATION_RUN_STEPS_H_

#include <string>

#include "platform/win/types.h"
#include "shared/process/status.h"

class ExecutorThread;

// A stopped run: the status is cancelled, with `error` unless it records one already (or `error`
// is 0). False, for the step that stops.
bool StopRun(const StatusPtr& status, win::DWORD error);

// Records the template as the last one used and lays the selection it loaded over the executor's
// settings trees.
void MergeTemplate(ExecutorThread& executor,
                   const std::string& template_path,
                   const StatusPtr& status);

#endif  // ENGINE_REQUEST_MIGRATION_RUN_STEPS_H_

// MergingApplicationPathsProcess: after a template was loaded or the two machines' scripts were
// reconciled, the detection script of every item of the Application tree runs again, so that the
// path map holds the applications' paths on this machine. Runs on a worker thread.
#ifndef ENGINE_SETTINGS_MERGING_APPLICATION_PATHS_PROCESS_H_
#define ENGINE_SETTINGS_MERGING_APPLICATION_PATHS_PROCESS_H_

#include "engine/request/worker_process.h"

class MergingApplicationPathsProcess : public WorkerProcess {
 public:
  MergingApplicationPathsProcess(ExecutorThread& executor, const StatusPtr& status);
  ~MergingApplicationPathsProcess() override;

  // True unless the status ends cancelled or with an error; stops at a cancelled status.
  bool Execute() override;
};

#endif  // ENGINE_SETTINGS_MERGING_APPLICATION_PATHS_PROCESS_H_

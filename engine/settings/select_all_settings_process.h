// Selects every enabled item of the three settings trees, building each tree first when needed.
// On a system that can migrate several user accounts, the first run marks the migration as
// multi-user and clears the trees, so that they are detected again for every account.
#ifndef ENGINE_SETTINGS_SELECT_ALL_SETTINGS_PROCESS_H_
#define ENGINE_SETTINGS_SELECT_ALL_SETTINGS_PROCESS_H_

#include "engine/request/worker_process.h"

class SelectAllSettingsProcess : public WorkerProcess {
 public:
  SelectAllSettingsProcess(ExecutorThread* executor, const StatusPtr& status)
      : WorkerProcess(status, executor, 4) {}

  // False when the executor has no storage.
  bool Initialize() override;
  // True unless the status ended cancelled or with an error; the status is finished.
  bool Execute() override;
};

#endif  // ENGINE_SETTINGS_SELECT_ALL_SETTINGS_PROCESS_H_

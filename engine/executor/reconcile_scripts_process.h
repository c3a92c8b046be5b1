// ReconcileScriptsProcess: compares the compiled scripts of this machine with those of the
// machine it is connected to, on the process runner's worker; the executor's script state keeps
// the scripts that differ.
#ifndef ENGINE_EXECUTOR_RECONCILE_SCRIPTS_PROCESS_H_
#define ENGINE_EXECUTOR_RECONCILE_SCRIPTS_PROCESS_H_

#include "engine/request/worker_process.h"

class ReconcileScriptsProcess : public WorkerProcess {
 public:
  ReconcileScriptsProcess(ExecutorThread* executor, const StatusPtr& status);

  // True unless the status ended cancelled or with an error (a lost connection among them); the
  // status is finished.
  bool Execute() override;
  // Scripts of either machine found no equal on the other.
  bool HasDifferences() const;
};

#endif  // ENGINE_EXECUTOR_RECONCILE_SCRIPTS_PROCESS_H_

// Reconciles a path map on a worker thread: fetches the other machine's map into it, then
// resolves it against this machine.
#ifndef ENGINE_ACCOUNTS_RECONCILE_PATH_MAP_PROCESS_H_
#define ENGINE_ACCOUNTS_RECONCILE_PATH_MAP_PROCESS_H_

#include "engine/accounts/path_map.h"
#include "shared/process/exec_status_process.h"

class ReconcilePathMapProcess : public ExecStatusProcess {
 public:
  ReconcilePathMapProcess(const StatusPtr& status,
                          const PathMapPtr& map,
                          bool fetch_from_peer,
                          bool initialize_map);

  // Resets the status; always true.
  bool Initialize() override;
  // "Reconciling paths": the fetch, then the map's Initialize. True when the status ends neither
  // cancelled nor with an error.
  bool Execute() override;
  void Finish() override;

  bool GetResult() const { return result_; }

 private:
  PathMapPtr map_;
  bool initialize_map_;
  bool fetch_from_peer_;
  bool result_ = false;
};

#endif  // ENGINE_ACCOUNTS_RECONCILE_PATH_MAP_PROCESS_H_

#include "engine/accounts/path_map_manager.h"

#include "engine/accounts/client_path_map.h"
#include "engine/accounts/reconcile_path_map_process.h"
#include "engine/accounts/server_path_map.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/network/network_command.h"

PathMapManager::PathMapManager(ExecutorThread& executor) : executor_(executor) {}

PathMapManager::~PathMapManager() = default;

PathMapPtr PathMapManager::GetPathMap(const StatusPtr& given, bool reconcile) {
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  Log* debug_log = ExecutorLogs::GetLog(ExecutorLogs::kDebugLog);
  if (executor_.GetFlag(ExecutorThread::kUndoCapture)) {
    if (!temporary_source_map_)
      temporary_source_map_ = new ServerPathMap(debug_log);
    return temporary_source_map_;
  }
  const bool destination = executor_.GetFlag(ExecutorThread::kDestinationSide);
  PathMapPtr map;
  if (destination) {
    if (!destination_map_)
      destination_map_ =
          new ClientPathMap(debug_log, ExecutorLogs::GetLog(ExecutorLogs::kEventLog));
    map = destination_map_;
  } else if (executor_.GetFlag(ExecutorThread::kSourceSide)) {
    if (!source_map_)
      source_map_ = new ServerPathMap(debug_log);
    map = source_map_;
  } else {
    return PathMapPtr();
  }
  // Only a call that reconciles marks the map reconciled: a first call without reconciliation
  // must not leave every later caller an unresolved map.
  // A destination resolves the source's mappings on this machine also when it reads them from a
  // KYV file: otherwise no drive or folder of the source would be mapped.
  if (!reconciled_ && reconcile) {
    ReconcilePathMapProcess process(
        status, map, destination && executor_.IsConnected(),
        destination || !executor_.GetFlag(ExecutorThread::kReadableLocal));
    if (process.Initialize()) {
      if (process.StartThread())
        NetworkCommand(status.get()).Wait();
      process.Finish();
    }
    reconciled_ = true;
  }
  return map;
}

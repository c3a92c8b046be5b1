// The path map of one executor's side: the destination's map on the destination side, the
// source's on the source side. On its first use with reconciliation the map is reconciled: the
// destination fetches the source's map from the other machine, and a map that does not come
// from a local storage is resolved against (or read from) the machine itself.
#ifndef ENGINE_ACCOUNTS_PATH_MAP_MANAGER_H_
#define ENGINE_ACCOUNTS_PATH_MAP_MANAGER_H_

#include "engine/accounts/path_map.h"

class ClientPathMap;
class ExecutorThread;
class ServerPathMap;

class PathMapManager {
 public:
  explicit PathMapManager(ExecutorThread& executor);
  PathMapManager(const PathMapManager&) = delete;
  PathMapManager& operator=(const PathMapManager&) = delete;
  virtual ~PathMapManager();

  // The map of the executor's side (null on neither side). While the executor captures the
  // prior state for an undo file, a source map of its own, never reconciled. The first call
  // asking for reconciliation runs it (the caller pumps messages meanwhile); later calls and
  // calls without it return the map as it is.
  PathMapPtr GetPathMap(const StatusPtr& status, bool reconcile);

  bool IsReconciled() const { return reconciled_; }

 private:
  ExecutorThread& executor_;
  ShareableReferenceCounterPtr<ClientPathMap> destination_map_;
  ShareableReferenceCounterPtr<ServerPathMap> source_map_;
  ShareableReferenceCounterPtr<ServerPathMap> temporary_source_map_;
  bool reconciled_ = false;
};

#endif  // ENGINE_ACCOUNTS_PATH_MAP_MANAGER_H_

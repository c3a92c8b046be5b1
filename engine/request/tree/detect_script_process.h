// DetectScriptProcess: the detection that fills a settings tree the first time it is asked for,
// on a worker thread of its own. The System and Application trees run the detection scripts of
// their script folder; a failure ends in the status and the logs, never in the request that
// asked for the tree.
#ifndef ENGINE_REQUEST_TREE_DETECT_SCRIPT_PROCESS_H_
#define ENGINE_REQUEST_TREE_DETECT_SCRIPT_PROCESS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/request/worker_process.h"

class DetectScriptProcess : public WorkerProcess {
 public:
  DetectScriptProcess(ExecutorThread& executor,
                      const StatusPtr& status,
                      std::int32_t kind,
                      std::string folder);

  // Runs the detection; true when the status ends neither cancelled nor in error. The status
  // ends finished.
  bool Execute() override;

  // The settings-tree managers' detection: this process for each tree.
  static std::unique_ptr<ExecStatusProcess> Make(ExecutorThread& executor,
                                                 std::int32_t kind,
                                                 const std::string& folder,
                                                 const StatusPtr& status);

 private:
  // Runs the scripts of the folder into the tree of the kind; false when they could not all run.
  bool DetectScripts(const StatusPtr& status);

  std::int32_t kind_;
  std::string folder_;
};

#endif  // ENGINE_REQUEST_TREE_DETECT_SCRIPT_PROCESS_H_

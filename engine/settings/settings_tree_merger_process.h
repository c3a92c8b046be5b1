// Lays the selections of a loaded template over the executor's settings trees: each tree for
// which the template holds a selection is obtained, and so built and merged.
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_MERGER_PROCESS_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_MERGER_PROCESS_H_

#include "shared/process/status.h"

class ExecutorThread;

class SettingsTreeMergerProcess {
 public:
  SettingsTreeMergerProcess(ExecutorThread& executor, const StatusPtr& status)
      : executor_(executor), status_(status) {}
  SettingsTreeMergerProcess(const SettingsTreeMergerProcess&) = delete;
  SettingsTreeMergerProcess& operator=(const SettingsTreeMergerProcess&) = delete;
  virtual ~SettingsTreeMergerProcess() = default;

  // For the System, Application and guided-migration trees in turn.
  void Merge();

 private:
  ExecutorThread& executor_;
  StatusPtr status_;
};

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_MERGER_PROCESS_H_

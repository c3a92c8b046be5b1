// LogOptions: the engine's half of the log manager. It gives the process's logs the paths,
// levels and switches of the options, follows later changes of those options, and keeps the log
// path options sound (each a full log file path, no two logs on one file). The shared library's
// LogManager cannot reach the options manager, so the engine installs this binding (Install).
#ifndef ENGINE_REQUEST_LOG_OPTIONS_H_
#define ENGINE_REQUEST_LOG_OPTIONS_H_

#include <atomic>
#include <mutex>
#include <string>

#include "engine/request/options_manager.h"
#include "shared/logs/log_manager.h"

class LogOptions : public LogManager::OptionsBinding, private OptionsManager::OptionObserver {
 public:
  static LogOptions& GetInstance();
  // Installs the binding in the log manager, the applier in the options manager and the
  // engine's message tree in the tree log. Called once by the engine before its first use.
  static void Install();

  // Runs once until the options manager goes away: the log options are applied, the log paths
  // revalidated and the eleven log options observed. Nothing while either manager is missing.
  void ApplyOptions();
  // The event log path as the next run will use it.
  std::string GetEventLogPath();
  // Makes the three log path options full log file paths, shortened when they lie in the log
  // folder; true when any option changed.
  bool NormalizeLogPaths();
  bool NormalizeLogPathOption(const std::string& name);
  // Moves a log whose path option equals another log's (or the undo log's) to its default name
  // in its folder; true when any option changed.
  bool ResolveLogPathConflicts();

  void Apply(LogManager& manager) override;
  void Detach(LogManager& manager) override;
  void RecordLastEventLog(const std::string& path) override;

 private:
  LogOptions() = default;

  void OnChanged(OptionsManager& options,
                 const std::string& name,
                 const OptionsManager::OptionInfo& info) override;
  void OnOwnerDestroyed(OptionsManager& options) override;

  // Guards applying and detaching; observers are called without it.
  std::recursive_mutex mutex_;
  std::atomic<bool> applied_{false};
};

#endif  // ENGINE_REQUEST_LOG_OPTIONS_H_

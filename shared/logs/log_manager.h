// LogManager: the process's four logs (debug, network, tree of validation messages, event) and
// their life. It exists between the first Initialize and the last Terminate. Which paths, levels
// and switches the logs take comes from the engine's options, which this library cannot reach:
// the engine installs an OptionsBinding that applies them and follows their changes.
#ifndef SHARED_LOGS_LOG_MANAGER_H_
#define SHARED_LOGS_LOG_MANAGER_H_

#include <array>
#include <string>

#include "shared/logs/event_log.h"
#include "shared/logs/file_log.h"
#include "shared/logs/tree_log.h"

class LogManager {
 public:
  enum LogIndex { kDebugLog = 0, kNetworkLog = 1, kTreeLog = 2, kEventLog = 3 };

  // The engine's side of the log options.
  class OptionsBinding {
   public:
    virtual ~OptionsBinding() = default;
    // Gives a new manager's logs their options and starts following option changes.
    virtual void Apply(LogManager& manager) = 0;
    // Before the manager goes away: stops following option changes.
    virtual void Detach(LogManager& manager) = 0;
    // CloseLogs keeps the event log's full path as the last event log.
    virtual void RecordLastEventLog(const std::string& path) = 0;
  };

  // Installs the binding (not owned; it must outlive every manager). Null removes it.
  static void SetOptionsBinding(OptionsBinding* binding);

  // Adds one use; the first makes the manager and applies the options.
  static void Initialize();
  // Drops one use; the last destroys the manager.
  static void Terminate();
  // The manager, or null outside Initialize / Terminate.
  static LogManager* GetInstance();

  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;
  ~LogManager();

  FileLog& GetDebugLog() { return debug_log_; }
  FileLog& GetNetworkLog() { return network_log_; }
  TreeLog& GetTreeLog() { return tree_log_; }
  EventLog& GetEventLog() { return event_log_; }
  // The log of a LogIndex; null for another number.
  Log* GetLog(int index);

  // Suspend / Resume of the debug, tree and event logs; the network log keeps writing.
  void SuspendLogs();
  void ResumeLogs();
  void DeleteLogs();
  // Records the event log's path as the last event log, then closes the four logs.
  void CloseLogs();

 private:
  LogManager();

  FileLog debug_log_;
  FileLog network_log_;
  TreeLog tree_log_;
  EventLog event_log_;
  std::array<Log*, 4> logs_;
};

#endif  // SHARED_LOGS_LOG_MANAGER_H_

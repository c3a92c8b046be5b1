// The three logs that commands and scripts of an executor write to (debug, tree of validation
// messages, event). A counting pass silences them on its own thread only, so a pass that merely
// counts steps never hides what another thread's migration logs; the network log is not here and
// keeps writing.
#ifndef ENGINE_EXECUTOR_EXECUTOR_LOGS_H_
#define ENGINE_EXECUTOR_EXECUTOR_LOGS_H_

#include <string>

class Log;

class ExecutorLogs {
 public:
  enum Kind { kDebugLog = 0, kTreeLog = 1, kEventLog = 2 };

  // The log of that kind for the process (not owned); null gives back the log manager's log.
  static void SetLog(Kind kind, Log* log);
  // The log set, else the log manager's log of that kind; null without either.
  static Log* GetLog(Kind kind);

  // One line, unless the calling thread's logs are suspended.
  static void Write(Kind kind, const std::string& text, int level);
  static void WriteDebug(const std::string& text, int level) { Write(kDebugLog, text, level); }
  static void WriteEvent(const std::string& text, int level) { Write(kEventLog, text, level); }
  static void WriteTree(const std::string& text, int level) { Write(kTreeLog, text, level); }

  // Nested: the logs write again once every Suspend of the thread is resumed.
  static void SuspendLogs();
  static void ResumeLogs();
  static bool AreSuspended();
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_LOGS_H_

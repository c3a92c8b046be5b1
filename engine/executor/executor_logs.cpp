/*
 * Sends a line to one of three process-wide logs: the log set for its kind, else the log manager's
 * own. The log pointers are atomics that all threads share, while the suspend count belongs to the
 * thread, so Write tests the caller's count before it looks up a log.
 */
#include "engine/executor/executor_logs.h"

#include <array>
#include <atomic>

#include "shared/logs/log.h"
#include "shared/logs/log_manager.h"

namespace {

std::array<std::atomic<Log*>, 3> g_logs{};
thread_local int t_suspended = 0;

}  // namespace

void ExecutorLogs::SetLog(Kind kind, Log* log) {
  g_logs[kind].store(log);
}

Log* ExecutorLogs::GetLog(Kind kind) {
  if (Log* log = g_logs[kind].load())
    return log;
  LogManager* manager = LogManager::GetInstance();
  if (!manager)
    return nullptr;
  switch (kind) {
    case kDebugLog:
      return &manager->GetDebugLog();
    case kTreeLog:
      return &manager->GetTreeLog();
    case kEventLog:
      return &manager->GetEventLog();
  }
  return nullptr;
}

void ExecutorLogs::Write(Kind kind, const std::string& text, int level) {
  if (t_suspended > 0)
    return;
  if (Log* log = GetLog(kind))
    log->Write(text, level);
}

void ExecutorLogs::SuspendLogs() {
  ++t_suspended;
}

void ExecutorLogs::ResumeLogs() {
  // A resume without a suspend stops at zero; a negative count would cancel out the thread's next
  // suspend.
  if (t_suspended > 0)
    --t_suspended;
}

bool ExecutorLogs::AreSuspended() {
  return t_suspended > 0;
}

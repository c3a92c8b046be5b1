#include "engine/executor/executor_logs.h"

#include <array>
#include <atomic>

#include "shared/logs/log.h"

namespace {

std::array<std::atomic<Log*>, 3> g_logs{};
thread_local int t_suspended = 0;

}  // namespace

void ExecutorLogs::SetLog(Kind kind, Log* log) {
  g_logs[kind].store(log);
}

Log* ExecutorLogs::GetLog(Kind kind) {
  return g_logs[kind].load();
}

void ExecutorLogs::Write(Kind kind, const std::string& text, int level) {
  if (t_suspended > 0)
    return;
  if (Log* log = g_logs[kind].load())
    log->Write(text, level);
}

void ExecutorLogs::SuspendLogs() {
  ++t_suspended;
}

void ExecutorLogs::ResumeLogs() {
  if (t_suspended > 0)
    --t_suspended;
}

bool ExecutorLogs::AreSuspended() {
  return t_suspended > 0;
}

/*
 * Counts the uses of one process-wide manager and creates or destroys it as that count leaves or
 * returns to zero. Count, binding and instance pointer share one Globals object: its mutex guards
 * every change to them, while GetInstance only loads the atomic pointer. The binding is called
 * under the mutex, at both ends of the manager's life and by CloseLogs before the files are
 * closed.
 */
#include "shared/logs/log_manager.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "shared/files/default_file_names.h"

namespace {

// The use count and the binding are changed by engines starting and ending on any thread.
struct Globals {
  // Recursive, because the binding runs with it held and may call back into these functions on the
  // same thread.
  std::recursive_mutex mutex;
  int use_count = 0;
  std::atomic<LogManager*> instance{nullptr};
  LogManager::OptionsBinding* binding = nullptr;
};

Globals& TheGlobals() {
  // Never freed, so a Terminate during static destruction still finds a live mutex.
  static Globals& globals = *new Globals;
  return globals;
}

}  // namespace

void LogManager::SetOptionsBinding(OptionsBinding* binding) {
  std::lock_guard guard(TheGlobals().mutex);
  TheGlobals().binding = binding;
}

void LogManager::Initialize() {
  Globals& globals = TheGlobals();
  std::lock_guard guard(globals.mutex);
  if (globals.use_count++ > 0)
    return;
  auto* manager = new LogManager;
  globals.instance.store(manager);
  if (globals.binding)
    globals.binding->Apply(*manager);
}

void LogManager::Terminate() {
  Globals& globals = TheGlobals();
  // Declared outside the guarded block, so the logs are destroyed after the mutex is released.
  std::unique_ptr<LogManager> destroyed;
  {
    std::lock_guard guard(globals.mutex);
    if (globals.use_count == 0 || --globals.use_count > 0)
      return;
    destroyed.reset(globals.instance.exchange(nullptr));
    if (globals.binding)
      globals.binding->Detach(*destroyed);
  }
}

LogManager* LogManager::GetInstance() {
  return TheGlobals().instance.load();
}

LogManager::LogManager() : logs_{&debug_log_, &network_log_, &tree_log_, &event_log_} {}

LogManager::~LogManager() = default;

Log* LogManager::GetLog(int index) {
  return index >= 0 && index < static_cast<int>(logs_.size()) ? logs_[index] : nullptr;
}

void LogManager::SuspendLogs() {
  debug_log_.Suspend();
  tree_log_.Suspend();
  event_log_.Suspend();
}

void LogManager::ResumeLogs() {
  debug_log_.Resume();
  tree_log_.Resume();
  event_log_.Resume();
}

void LogManager::DeleteLogs() {
  for (Log* log : logs_)
    log->Delete();
}

void LogManager::CloseLogs() {
  {
    std::lock_guard guard(TheGlobals().mutex);
    if (TheGlobals().binding)
      TheGlobals().binding->RecordLastEventLog(
          DefaultFileNames::GetInstance().MakeLogFilePath(event_log_.GetPath(), true));
  }
  for (Log* log : logs_)
    log->Close();
}

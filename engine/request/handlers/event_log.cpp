/*
 * Opens the event log and keeps one process-wide mark of where the current run begins in it.
 * OpenEventLog writes the mark and GetEventLogRunStart returns a copy, both under the same mutex,
 * so a path is never paired with another run's offset.
 */
#include "engine/request/handlers/event_log.h"

#include <mutex>

#include "platform/win/files.h"
#include "shared/logs/log_manager.h"

namespace {

std::mutex& RunStartMutex() {
  static std::mutex mutex;
  return mutex;
}

EventLogRunStart& RunStart() {
  static EventLogRunStart start;
  return start;
}

// The file's length, 0 when it cannot be read.
std::uint64_t FileLength(const std::string& path) {
  win::WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!win::GetFileAttributesEx(path.c_str(), win::GetFileExInfoStandard, &data))
    return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

void OpenEventLog(bool starts_run) {
  LogManager* logs = LogManager::GetInstance();
  if (!logs)
    return;
  EventLog& log = logs->GetEventLog();
  log.Open();
  if (!starts_run)
    return;
  const std::string path = log.GetPath();
  const std::uint64_t offset = FileLength(path);
  std::lock_guard lock(RunStartMutex());
  RunStart() = {path, offset};
}

EventLogRunStart GetEventLogRunStart() {
  std::lock_guard lock(RunStartMutex());
  return RunStart();
}

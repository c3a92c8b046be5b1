#include "engine/network/network_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "shared/logs/log_manager.h"

namespace {

// The network log when it is active and takes an entry that `level_passes`. The switch and the
// level are looked at first, without the log's lock (a machine-wide mutex): the connection asks
// for every block, and most entries are for levels the log does not take.
template <class LevelTest>
Log* LogTaking(LevelTest level_passes) {
  Log* log = GetNetworkLog();
  if (!log || !log->IsEnabled() || !level_passes(*log))
    return nullptr;
  return log->IsActive() ? log : nullptr;
}

Log* ActiveLog() {
  return LogTaking([](const Log&) { return true; });
}

void WriteFormatted(Log* log, int level, const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(length > 0 ? length + 1 : 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  log->Write(text.data(), level);
}

}  // namespace

Log* GetNetworkLog() {
  LogManager* manager = LogManager::GetInstance();
  return manager ? &manager->GetNetworkLog() : nullptr;
}

bool IsNetworkLogActive() {
  return ActiveLog() != nullptr;
}

int GetNetworkLogLevel() {
  Log* log = ActiveLog();
  return log ? log->GetLevel() : -1;
}

void NetworkLog(int level, const char* format, ...) {
  Log* log = LogTaking([level](const Log& log) { return log.IsLevelEnabled(level); });
  if (!log)
    return;
  va_list arguments;
  va_start(arguments, format);
  WriteFormatted(log, level, format, arguments);
  va_end(arguments);
}

void NetworkTrace(int level, const char* format, ...) {
  Log* log = LogTaking([](const Log& log) { return log.GetLevel() == 3; });
  if (!log)
    return;
  va_list arguments;
  va_start(arguments, format);
  WriteFormatted(log, level, format, arguments);
  va_end(arguments);
}

void NetworkLogHex(const void* bytes, std::size_t length, int level) {
  if (Log* log = LogTaking([level](const Log& log) { return log.IsLevelEnabled(level); }))
    log->WriteHex(bytes, length, level);
}

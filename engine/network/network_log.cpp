#include "engine/network/network_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "shared/logs/log_manager.h"

namespace {

Log* ActiveLog() {
  Log* log = GetNetworkLog();
  return log && log->IsActive() ? log : nullptr;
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
  Log* log = ActiveLog();
  if (!log || !log->IsLevelEnabled(level))
    return;
  va_list arguments;
  va_start(arguments, format);
  WriteFormatted(log, level, format, arguments);
  va_end(arguments);
}

void NetworkTrace(int level, const char* format, ...) {
  Log* log = ActiveLog();
  if (!log || log->GetLevel() != 3)
    return;
  va_list arguments;
  va_start(arguments, format);
  WriteFormatted(log, level, format, arguments);
  va_end(arguments);
}

void NetworkLogHex(const void* bytes, std::size_t length, int level) {
  if (Log* log = ActiveLog())
    log->WriteHex(bytes, length, level);
}

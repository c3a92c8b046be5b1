#include "engine/network/network_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "shared/logs/log.h"

namespace {

std::atomic<Log*> network_log{nullptr};

Log* ActiveLog() {
  Log* log = network_log.load();
  return log && log->IsActive() ? log : nullptr;
}

}  // namespace

void SetNetworkLog(Log* log) {
  network_log.store(log);
}

Log* GetNetworkLog() {
  return network_log.load();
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
  if (!log || level > log->GetLevel())
    return;
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(length > 0 ? length + 1 : 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  log->Write(text.data(), level);
}

void NetworkLogHex(const void* bytes, std::size_t length, int level) {
  Log* log = ActiveLog();
  if (log && level <= log->GetLevel())
    log->WriteHex(bytes, length, level);
}

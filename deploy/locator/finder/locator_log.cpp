/*
 * Formats the locator's log lines and passes them to one shared log, skipping the formatting while
 * that log is inactive.
 */
#include "deploy/locator/finder/locator_log.h"

#include <cstdarg>
#include <cstdio>

#include "shared/logs/file_log.h"

namespace locator {

FileLog& GetLocatorLog() {
  // Never deleted, so threads still logging while the process exits find it alive.
  static auto* log = new FileLog;
  return *log;
}

void LocatorLog(int level, const char* format, ...) {
  FileLog& log = GetLocatorLog();
  if (!log.IsActive())
    return;
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  // Cuts longer lines to 1023 characters and a closing zero.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  log.Write(line, level);
}

}  // namespace locator

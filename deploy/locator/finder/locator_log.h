// The machine locator's log: one per process, made on first use. The locator points it at
// "FindMachine.log" in the temporary folder and leaves it switched off.
#ifndef DEPLOY_LOCATOR_FINDER_LOCATOR_LOG_H_
#define DEPLOY_LOCATOR_FINDER_LOCATOR_LOG_H_

class FileLog;

namespace locator {

FileLog& GetLocatorLog();
// Writes a printf-style line at `level` when the log is active.
void LocatorLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace locator

#endif  // DEPLOY_LOCATOR_FINDER_LOCATOR_LOG_H_

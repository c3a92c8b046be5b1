// A log of the system: lines with an importance level, 0 the most important.
#ifndef SHARED_LOGS_LOG_H_
#define SHARED_LOGS_LOG_H_

#include <string>

class Log {
 public:
  virtual ~Log() = default;

  // Writes one line when the log is active and `level` is not above the log's own level.
  virtual void Write(const std::string& text, int level) = 0;
};

#endif  // SHARED_LOGS_LOG_H_

// AutoLogContext: sets a log's context for a block, or appends a component to it, and restores
// the context it found at the end of the block.
#ifndef SHARED_LOGS_AUTO_LOG_CONTEXT_H_
#define SHARED_LOGS_AUTO_LOG_CONTEXT_H_

#include <string>

class Log;

class AutoLogContext {
 public:
  AutoLogContext(Log& log, const std::string& context, bool append);
  ~AutoLogContext();
  AutoLogContext(const AutoLogContext&) = delete;
  AutoLogContext& operator=(const AutoLogContext&) = delete;

 private:
  Log& log_;
  std::string saved_;
};

#endif  // SHARED_LOGS_AUTO_LOG_CONTEXT_H_

#include "shared/logs/auto_log_context.h"

#include "shared/logs/log.h"
#include "shared/paths/path.h"

AutoLogContext::AutoLogContext(Log& log, const std::string& context, bool append)
    : log_(log), saved_(log.GetContext()) {
  if (!append) {
    log_.SetContext(context);
    return;
  }
  Path path(saved_);
  path.Append(context);
  log_.SetContext(path.GetString());
}

AutoLogContext::~AutoLogContext() {
  log_.SetContext(saved_);
}

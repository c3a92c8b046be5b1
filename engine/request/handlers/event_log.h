// The engine's event log is opened by the requests that set up a migration's executor: the
// migration's events are recorded from then on.
#ifndef ENGINE_REQUEST_HANDLERS_EVENT_LOG_H_
#define ENGINE_REQUEST_HANDLERS_EVENT_LOG_H_

#include "shared/logs/log_manager.h"

inline void OpenEventLog() {
  if (LogManager* logs = LogManager::GetInstance())
    logs->GetEventLog().Open();
}

#endif  // ENGINE_REQUEST_HANDLERS_EVENT_LOG_H_

// The engine's event log is opened by the requests that set up a migration's executor: the
// migration's events are recorded from then on. The log's file keeps the events of earlier runs
// too; the length it had when this migration's executor was set up marks where this
// migration's events begin, so that "GetEvents" lists only those.
#ifndef ENGINE_REQUEST_HANDLERS_EVENT_LOG_H_
#define ENGINE_REQUEST_HANDLERS_EVENT_LOG_H_

#include <cstdint>
#include <string>

// Where the current migration's events begin: the event log's path and its length then.
struct EventLogRunStart {
  std::string path;
  std::uint64_t offset = 0;
};

// Opens the event log; `starts_run` when the request sets up a new migration's executor, whose
// events begin at the log's current end.
void OpenEventLog(bool starts_run);

// The start of the current migration's events; an empty path when no migration was set up.
EventLogRunStart GetEventLogRunStart();

#endif  // ENGINE_REQUEST_HANDLERS_EVENT_LOG_H_

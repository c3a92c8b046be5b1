// The parameters and answer of "GetEvents": the list part of the request, then the entries of
// the event log as "Event" elements, numbered from 1 in file order. The log's time stamps are not
// events and are left out.
#ifndef ENGINE_REQUEST_VALIDATION_EVENTS_PARAMETER_INFO_H_
#define ENGINE_REQUEST_VALIDATION_EVENTS_PARAMETER_INFO_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/request/list_parameter_info.h"

class EventLogReader;

class EventsParameterInfo : public ListParameterInfo {
 public:
  // The icon kind of the events.
  static constexpr std::int32_t kIconKind = 10;

  // Opens the event log at `path` for reading from `offset` (0: after its header); a missing or
  // empty file has no events.
  explicit EventsParameterInfo(const std::string& path, std::uint64_t offset = 0);
  EventsParameterInfo(const EventsParameterInfo&) = delete;
  EventsParameterInfo& operator=(const EventsParameterInfo&) = delete;
  ~EventsParameterInfo() override;

  // Reading: the list part. Writing: one "Event" per entry with "Name" (its number), the icon of
  // its level when icons were asked for, "Type", "Path" and "Message".
  void Serialize(XMLArchive& archive) override;

  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<EventLogReader> reader_;
};

#endif  // ENGINE_REQUEST_VALIDATION_EVENTS_PARAMETER_INFO_H_

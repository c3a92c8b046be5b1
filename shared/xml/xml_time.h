// XMLTime: a time value that travels in XML as local time of the machine's time zone (with the
// daylight rules in force at that time), "%Y-%m-%dT%H:%M:%S".
#ifndef SHARED_XML_XML_TIME_H_
#define SHARED_XML_XML_TIME_H_

#include <cstdint>
#include <string>

#include "platform/win/types.h"

class XMLArchive;

class XMLTime {
 public:
  // Seconds since 1 January 1970 (UTC); the 32-bit range of the system's time values.
  using Time = std::int64_t;

  // The current time.
  XMLTime();
  explicit XMLTime(Time time) : time_(time) {}
  XMLTime(const XMLTime&) = default;
  XMLTime& operator=(const XMLTime&) = default;
  virtual ~XMLTime();

  // Reading: a text that Parse refuses raises XMLArchiveException code 9 (Win32 error 13).
  virtual void Serialize(XMLArchive& archive);

  Time GetTime() const { return time_; }
  // Local time; every member zero when the time cannot be converted.
  win::SYSTEMTIME GetAsSystemTime() const;
  // 19 characters; empty when the time is outside the 32-bit range.
  std::string Format() const;
  // Sets the time from local fields in the Format form; true only when the text formats back
  // exactly (so 2002-13-01T00:00:00 is refused). The time is set either way.
  bool Parse(const std::string& text);

 private:
  Time time_;
};

#endif  // SHARED_XML_XML_TIME_H_

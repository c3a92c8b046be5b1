/*
 * Converts between SystemTime and XMLTime by carrying UTC calendar fields across, with text as the
 * middle step in one direction.
 */
#include "engine/files/utc_xml_time.h"

#include "shared/time/system_time.h"
#include "shared/ui/resource_helpers.h"

XMLTime ToUtcFieldsXMLTime(const Talvora::SystemTime& time) {
  XMLTime xml_time;
  xml_time.Parse(FormatUtcFields(time));
  return xml_time;
}

std::string FormatUtcFields(const Talvora::SystemTime& time) {
  // The kUtc conversion must come before the fields are read. 07:08:09 UTC on 5 March 2024 gives
  // "2024-03-05T07:08:09", without zone suffix or milliseconds.
  const win::SYSTEMTIME fields(Talvora::SystemTime(Talvora::SystemTime::kUtc, time));
  return FormatString("%04u-%02u-%02uT%02u:%02u:%02u", unsigned{fields.wYear},
                      unsigned{fields.wMonth}, unsigned{fields.wDay}, unsigned{fields.wHour},
                      unsigned{fields.wMinute}, unsigned{fields.wSecond});
}

Talvora::SystemTime FromUtcFieldsXMLTime(const XMLTime& time) {
  return Talvora::SystemTime(time.GetAsSystemTime(), Talvora::SystemTime::kUtc);
}

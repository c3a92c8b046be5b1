// XML times of file entries and filters: the XMLTime whose fields are a value's UTC calendar
// fields (the wizard shows them as they are), and back.
#ifndef ENGINE_FILES_UTC_XML_TIME_H_
#define ENGINE_FILES_UTC_XML_TIME_H_

#include <string>

#include "shared/xml/xml_time.h"

namespace Talvora {
class SystemTime;
}  // namespace Talvora

XMLTime ToUtcFieldsXMLTime(const Talvora::SystemTime& time);
// The value's UTC calendar fields in the XML time form, from the full 64-bit time: also for
// times that XMLTime cannot hold (before 1970, after 2038) or that the local clock skips.
std::string FormatUtcFields(const Talvora::SystemTime& time);
Talvora::SystemTime FromUtcFieldsXMLTime(const XMLTime& time);

#endif  // ENGINE_FILES_UTC_XML_TIME_H_

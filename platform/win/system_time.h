// The clock and time conversions, in UTC and in the machine's time zone (kept in its registry
// under TimeZoneInformation, read when first needed).
#ifndef PLATFORM_WIN_SYSTEM_TIME_H_
#define PLATFORM_WIN_SYSTEM_TIME_H_

#include "platform/win/types.h"

namespace win {

struct TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes: UTC = local time + bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

void GetSystemTime(SYSTEMTIME* system_time);
void GetLocalTime(SYSTEMTIME* local_time);
void GetSystemTimeAsFileTime(FILETIME* file_time);

// Fails with ERROR_INVALID_PARAMETER for times at or past 0x8000000000000000.
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time);
// Fails with ERROR_INVALID_PARAMETER for a field out of range (month 13, 31 April ...).
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);

// As Windows does, both use the bias in force now (daylight or not), whatever the time given.
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time);
BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, FILETIME* file_time);

// The rules of `zone` (the machine's when null) applied at the time given.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone,
                                     const SYSTEMTIME* universal,
                                     SYSTEMTIME* local);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone,
                                     const SYSTEMTIME* local,
                                     SYSTEMTIME* universal);

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone);

}  // namespace win

#endif  // PLATFORM_WIN_SYSTEM_TIME_H_

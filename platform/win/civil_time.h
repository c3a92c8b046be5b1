// Calendar arithmetic on FILETIME values (100-ns intervals since 1601-01-01), and the time
// zone rules Windows describes with TIME_ZONE_INFORMATION.
#ifndef PLATFORM_WIN_CIVIL_TIME_H_
#define PLATFORM_WIN_CIVIL_TIME_H_

#include <optional>

#include "platform/win/system_time.h"
#include "platform/win/types.h"

namespace win {

inline constexpr LONGLONG kTicksPerMinute = 600000000LL;

// Nothing when a field is out of range.
std::optional<ULONGLONG> TicksFromSystemTime(const SYSTEMTIME& time);
SYSTEMTIME SystemTimeFromTicks(ULONGLONG ticks);

// The bias (minutes, UTC = local + bias) in force at `utc` in `zone`, and whether it is daylight
// time.
LONG BiasAtUtc(const TIME_ZONE_INFORMATION& zone, ULONGLONG utc, bool* daylight);
// The same for a local time.
LONG BiasAtLocal(const TIME_ZONE_INFORMATION& zone, ULONGLONG local, bool* daylight);

// The machine's time zone (all zero, that is UTC, when its registry names none).
TIME_ZONE_INFORMATION MachineTimeZone();

}  // namespace win

#endif  // PLATFORM_WIN_CIVIL_TIME_H_

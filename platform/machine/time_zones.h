// The time zones a machine can be set up in, with the rules Windows setup writes for them under
// SYSTEM\CurrentControlSet\Control\TimeZoneInformation.
#ifndef PLATFORM_MACHINE_TIME_ZONES_H_
#define PLATFORM_MACHINE_TIME_ZONES_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace machine {

// When a change of time happens, as a SYSTEMTIME rule: in `month`, the `week`-th (5: the last)
// `day_of_week` (0: Sunday), at `hour`. All zero for a zone without daylight saving time.
struct TimeChangeRule {
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t week = 0;
  std::uint16_t hour = 0;
};

struct TimeZone {
  std::string_view standard_name;  // also the name setup is given
  std::string_view daylight_name;
  std::int32_t bias = 0;  // minutes to add to local time to get UTC
  std::int32_t daylight_bias = -60;
  TimeChangeRule standard_start;
  TimeChangeRule daylight_start;
};

inline constexpr std::string_view kDefaultTimeZone = "Pacific Standard Time";

std::span<const TimeZone> KnownTimeZones();
// The zone whose standard name is `name` (compared case-insensitively), or null.
const TimeZone* FindTimeZone(std::string_view name);

}  // namespace machine

#endif  // PLATFORM_MACHINE_TIME_ZONES_H_

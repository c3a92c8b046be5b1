/*
 * Holds a fixed table of time zones and looks entries up by standard name. The table is constexpr
 * and lives as long as the program, so the span and pointers handed out stay valid and callers
 * free nothing. A lookup scans from the start, ignoring letter case, and gives null when no name
 * matches.
 */
#include "platform/machine/time_zones.h"

#include <algorithm>
#include <array>

namespace machine {
namespace {

constexpr TimeChangeRule kNone{};
// North America before 2007: first Sunday of April to last Sunday of October, at 2:00.
constexpr TimeChangeRule kAmericaStandard{10, 0, 5, 2};
constexpr TimeChangeRule kAmericaDaylight{4, 0, 1, 2};

// The two rules stand in the order standard start, daylight start. A bias of 480 means 12:00
// Pacific standard time is 20:00 UTC. AUS Eastern goes back to standard time in March, the reverse
// of the northern zones.
constexpr std::array<TimeZone, 11> kZones{{
    {"Pacific Standard Time", "Pacific Daylight Time", 480, -60, kAmericaStandard,
     kAmericaDaylight},
    {"Mountain Standard Time", "Mountain Daylight Time", 420, -60, kAmericaStandard,
     kAmericaDaylight},
    {"Central Standard Time", "Central Daylight Time", 360, -60, kAmericaStandard,
     kAmericaDaylight},
    {"Eastern Standard Time", "Eastern Daylight Time", 300, -60, kAmericaStandard,
     kAmericaDaylight},
    {"GMT Standard Time", "GMT Daylight Time", 0, -60, {10, 0, 5, 2}, {3, 0, 5, 1}},
    {"Greenwich Standard Time", "Greenwich Daylight Time", 0, -60, kNone, kNone},
    {"W. Europe Standard Time", "W. Europe Daylight Time", -60, -60, {10, 0, 5, 3}, {3, 0, 5, 2}},
    {"Romance Standard Time", "Romance Daylight Time", -60, -60, {10, 0, 5, 3}, {3, 0, 5, 2}},
    {"E. Europe Standard Time", "E. Europe Daylight Time", -120, -60, {9, 0, 5, 1}, {3, 0, 5, 0}},
    {"Tokyo Standard Time", "Tokyo Daylight Time", -540, -60, kNone, kNone},
    {"AUS Eastern Standard Time",
     "AUS Eastern Daylight Time",
     -600,
     -60,
     {3, 0, 5, 3},
     {10, 0, 5, 2}},
}};

// Folds ASCII letters only ('a', 97, becomes 'A', 65). Passing both end iterators makes names of
// different lengths unequal.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return fold(x) == fold(y);
  });
}

}  // namespace

std::span<const TimeZone> KnownTimeZones() {
  return kZones;
}

const TimeZone* FindTimeZone(std::string_view name) {
  auto it = std::find_if(kZones.begin(), kZones.end(),
                         [&](const TimeZone& zone) { return SameName(zone.standard_name, name); });
  return it == kZones.end() ? nullptr : &*it;
}

}  // namespace machine

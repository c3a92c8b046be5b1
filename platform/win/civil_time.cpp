#include "platform/win/civil_time.h"

namespace win {
namespace {

constexpr LONGLONG kTicksPerDay = 864000000000LL;
// Days from 0000-03-01 (proleptic Gregorian) to 1601-01-01.
constexpr LONGLONG kDaysTo1601 = 584694;

LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  y -= m <= 2;
  LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - kDaysTo1601;
}

void CivilFromDays(LONGLONG days, LONGLONG* year, unsigned* month, unsigned* day) {
  LONGLONG z = days + kDaysTo1601;
  LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<LONGLONG>(yoe) + era * 400 + (*month <= 2);
}

bool IsLeap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The local time at which `rule` switches in `year`.
LONGLONG TransitionTicks(const SYSTEMTIME& rule, unsigned year) {
  unsigned day = rule.wDay;
  if (rule.wYear == 0) {
    // wDay counts occurrences of wDayOfWeek in the month; 5 means the last one.
    LONGLONG first = DaysFromCivil(year, rule.wMonth, 1);
    unsigned first_weekday = static_cast<unsigned>((first + 1) % 7);
    day = 1 + (rule.wDayOfWeek + 7 - first_weekday) % 7 + (rule.wDay - 1) * 7;
    while (day > DaysInMonth(year, rule.wMonth))
      day -= 7;
  }
  return DaysFromCivil(year, rule.wMonth, day) * kTicksPerDay +
         ((rule.wHour * 60LL + rule.wMinute) * 60 + rule.wSecond) * 10000000LL +
         rule.wMilliseconds * 10000LL;
}

bool HasDaylight(const TIME_ZONE_INFORMATION& zone) {
  return zone.DaylightDate.wMonth != 0 && zone.StandardDate.wMonth != 0;
}

unsigned YearOf(LONGLONG ticks) {
  LONGLONG year;
  unsigned month, day;
  CivilFromDays(ticks / kTicksPerDay, &year, &month, &day);
  return static_cast<unsigned>(year);
}

bool InDaylight(LONGLONG daylight_start, LONGLONG standard_start, LONGLONG when) {
  if (daylight_start < standard_start)
    return when >= daylight_start && when < standard_start;
  return when >= daylight_start || when < standard_start;
}

}  // namespace

std::optional<ULONGLONG> TicksFromSystemTime(const SYSTEMTIME& time) {
  if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 ||
      time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth) || time.wHour > 23 ||
      time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999)
    return std::nullopt;
  LONGLONG days = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
  return static_cast<ULONGLONG>(
      days * kTicksPerDay + ((time.wHour * 60LL + time.wMinute) * 60 + time.wSecond) * 10000000LL +
      time.wMilliseconds * 10000LL);
}

SYSTEMTIME SystemTimeFromTicks(ULONGLONG ticks) {
  LONGLONG days = static_cast<LONGLONG>(ticks / kTicksPerDay);
  ULONGLONG rest = ticks % kTicksPerDay;
  LONGLONG year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  time.wHour = static_cast<WORD>(rest / 36000000000ULL);
  time.wMinute = static_cast<WORD>(rest / 600000000ULL % 60);
  time.wSecond = static_cast<WORD>(rest / 10000000ULL % 60);
  time.wMilliseconds = static_cast<WORD>(rest / 10000ULL % 1000);
  return time;
}

LONG BiasAtUtc(const TIME_ZONE_INFORMATION& zone, ULONGLONG utc, bool* daylight) {
  *daylight = false;
  if (!HasDaylight(zone))
    return zone.Bias + zone.StandardBias;
  LONGLONG when = static_cast<LONGLONG>(utc);
  unsigned year = YearOf(when - zone.Bias * kTicksPerMinute);
  // Each switch happens at a local time of the bias in force before it.
  LONGLONG daylight_start =
      TransitionTicks(zone.DaylightDate, year) + (zone.Bias + zone.StandardBias) * kTicksPerMinute;
  LONGLONG standard_start =
      TransitionTicks(zone.StandardDate, year) + (zone.Bias + zone.DaylightBias) * kTicksPerMinute;
  *daylight = InDaylight(daylight_start, standard_start, when);
  return zone.Bias + (*daylight ? zone.DaylightBias : zone.StandardBias);
}

LONG BiasAtLocal(const TIME_ZONE_INFORMATION& zone, ULONGLONG local, bool* daylight) {
  *daylight = false;
  if (!HasDaylight(zone))
    return zone.Bias + zone.StandardBias;
  LONGLONG when = static_cast<LONGLONG>(local);
  unsigned year = YearOf(when);
  *daylight = InDaylight(TransitionTicks(zone.DaylightDate, year),
                         TransitionTicks(zone.StandardDate, year), when);
  return zone.Bias + (*daylight ? zone.DaylightBias : zone.StandardBias);
}

}  // namespace win

#include "platform/win/system_time.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/date_format.h"
#include "platform/win/error.h"
#include "platform/win/file_time.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return time;
}

// Eastern time as Windows XP describes it: UTC-5, daylight from the first Sunday of April at
// 2:00 to the last Sunday of October at 2:00.
TIME_ZONE_INFORMATION Eastern() {
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = 300;
  zone.StandardBias = 0;
  zone.DaylightBias = -60;
  zone.StandardDate = SYSTEMTIME{0, 10, 0, 5, 2, 0, 0, 0};
  zone.DaylightDate = SYSTEMTIME{0, 4, 0, 1, 2, 0, 0, 0};
  return zone;
}

void WriteMachineZone(const TIME_ZONE_INFORMATION& zone) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation",
                     0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  auto dword = [&](const char* name, LONG value) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  };
  dword("Bias", zone.Bias);
  dword("StandardBias", zone.StandardBias);
  dword("DaylightBias", zone.DaylightBias);
  RegSetValueEx(key, "StandardStart", 0, REG_BINARY,
                reinterpret_cast<const BYTE*>(&zone.StandardDate), sizeof(SYSTEMTIME));
  RegSetValueEx(key, "DaylightStart", 0, REG_BINARY,
                reinterpret_cast<const BYTE*>(&zone.DaylightDate), sizeof(SYSTEMTIME));
  RegSetValueEx(key, "StandardName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Eastern"), 8);
  RegCloseKey(key);
}

TEST(SystemTimeTest, FileTimesAndSystemTimesConvertBothWays) {
  struct Case {
    SYSTEMTIME time;
    ULONGLONG ticks;
    WORD day_of_week;
  } cases[] = {
      {Time(1601, 1, 1, 0, 0), 0, 1},
      {Time(1970, 1, 1, 0, 0), kUnixEpochInFileTime, 4},
      {Time(2000, 2, 29, 12, 30, 15), 125963010150000000ULL, 2},
      {Time(2004, 10, 31, 6, 0), 127436760000000000ULL, 0},
  };
  for (const auto& c : cases) {
    FILETIME file_time{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &file_time));
    EXPECT_EQ(FileTimeValue(file_time), c.ticks);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&file_time, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wDayOfWeek, c.day_of_week);
  }
  SYSTEMTIME bad = Time(2001, 13, 1, 0, 0);
  FILETIME out{};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  bad = Time(2001, 4, 31, 0, 0);
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
  FILETIME huge = MakeFileTime(0x8000000000000000ULL);
  SYSTEMTIME never{};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &never));
}

TEST(SystemTimeTest, LocalTimeFollowsTheMachinesDaylightRules) {
  testing::TestMachine machine;
  WriteMachineZone(Eastern());
  struct Case {
    SYSTEMTIME utc;
    WORD local_hour;
    WORD local_day;
  } cases[] = {
      // 2004: daylight from 4 April 2:00 EST (7:00 UTC) to 31 October 2:00 EDT (6:00 UTC).
      {Time(2004, 4, 4, 6, 59), 1, 4},   {Time(2004, 4, 4, 7, 0), 3, 4},
      {Time(2004, 7, 1, 12, 0), 8, 1},   {Time(2004, 10, 31, 5, 59), 1, 31},
      {Time(2004, 10, 31, 6, 0), 1, 31}, {Time(2004, 12, 1, 3, 0), 22, 30},
  };
  for (const auto& c : cases) {
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local));
    EXPECT_EQ(local.wHour, c.local_hour) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
    EXPECT_EQ(local.wDay, c.local_day);
  }
  SYSTEMTIME summer_local = Time(2004, 7, 1, 8, 0), utc{};
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &summer_local, &utc));
  EXPECT_EQ(utc.wHour, 12);

  TIME_ZONE_INFORMATION zone{};
  DWORD id = GetTimeZoneInformation(&zone);
  EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(zone.Bias, 300);
  EXPECT_EQ(zone.StandardName[0], u'E');

  // FileTimeToLocalFileTime applies the bias in force now, as Windows does.
  FILETIME now{}, local_now{};
  GetSystemTimeAsFileTime(&now);
  ASSERT_TRUE(FileTimeToLocalFileTime(&now, &local_now));
  LONGLONG shift = static_cast<LONGLONG>(FileTimeValue(now) - FileTimeValue(local_now));
  EXPECT_EQ(shift, (id == TIME_ZONE_ID_DAYLIGHT ? 240LL : 300LL) * 600000000LL);
}

TEST(SystemTimeTest, NewMachinesRunInTheTimeZoneTheyWereSetUpIn) {
  const struct {
    const char* zone;  // empty: the default
    LONG bias;
    WORD summer_local_hour;  // 1 July 2004, 12:00 UTC
  } cases[] = {
      {"", 480, 5},
      {"w. europe standard time", -60, 14},
      {"Tokyo Standard Time", -540, 21},
      {"AUS Eastern Standard Time", -600, 22},
  };
  for (const auto& c : cases) {
    machine::MachineTraits traits;
    if (*c.zone)
      traits.time_zone = c.zone;
    testing::TestMachine machine(traits);
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    EXPECT_EQ(zone.Bias, c.bias) << c.zone;
    EXPECT_NE(zone.StandardName[0], 0) << c.zone;
    SYSTEMTIME utc = Time(2004, 7, 1, 12, 0), local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    EXPECT_EQ(local.wHour, c.summer_local_hour) << c.zone;
  }
  machine::MachineTraits unknown;
  unknown.time_zone = "Mars Standard Time";
  EXPECT_THROW(testing::TestMachine{unknown}, machine::MachineError);
}

TEST(DateFormatTest, PicturesAndLocaleForms) {
  SYSTEMTIME time = Time(2004, 3, 7, 15, 4, 9);
  struct Case {
    const char* picture;
    const char* text;
  } dates[] = {
      {"MM-dd-yyyy", "03-07-2004"},
      {"M/d/yy", "3/7/04"},
      {"dddd, MMMM dd, yyyy", "Sunday, March 07, 2004"},
      {"ddd MMM d 'at' yyyy", "Sun Mar 7 at 2004"},
      {"''yy''", "'04'"},
  };
  char buffer[64];
  for (const auto& c : dates) {
    ASSERT_GT(GetDateFormat(LOCALE_USER_DEFAULT, 0, &time, c.picture, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, c.text) << c.picture;
  }
  struct TimeCase {
    const char* picture;
    DWORD flags;
    const char* text;
  } times[] = {
      {"hh'-'mm'-'ss tt", 0, "03-04-09 PM"},
      {"hh','mm','ss tt", 0, "03,04,09 PM"},
      {"H:mm", 0, "15:04"},
      {nullptr, 0, "3:04:09 PM"},
      {nullptr, TIME_NOSECONDS, "3:04 PM"},
      {nullptr, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, "15:04:09"},
  };
  for (const auto& c : times) {
    ASSERT_GT(GetTimeFormat(LOCALE_USER_DEFAULT, c.flags, &time, c.picture, buffer, sizeof buffer),
              0);
    EXPECT_STREQ(buffer, c.text);
  }
  EXPECT_GT(GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, buffer, 64), 0);
  EXPECT_STREQ(buffer, "Sunday, March 07, 2004");
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &time, "MM-dd-yyyy", nullptr, 0), 11);
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &time, "MM-dd-yyyy", buffer, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, "MM", buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SYSTEMTIME bad = Time(2004, 2, 30, 0, 0);
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &bad, "MM", buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace win

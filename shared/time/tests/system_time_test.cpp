#include "shared/time/system_time.h"

#include <gtest/gtest.h>

#include "shared/time/auto_time_stamp.h"
#include "shared/time/system_file_time.h"

namespace Talvora {
namespace {

constexpr std::uint64_t kHour = 36000000000ULL;
constexpr std::uint64_t kDay = 864000000000ULL;
// 2001-09-09 01:46:40 UTC.
constexpr std::uint64_t kSomeDay = 126444736000000000ULL;

TEST(SystemTimeTest, ValuesWithinADayOfTheEndsAreExtremeAndEqualThem) {
  struct Case {
    std::uint64_t value;
    bool extreme;
    bool equals_min;
    bool equals_max;
  };
  const Case cases[] = {
      {0, true, true, false},
      {kHour, true, true, false},
      {kDay - 1, true, true, false},
      {kDay, false, false, false},
      {kSomeDay, false, false, false},
      {~0ULL - kDay, false, false, false},
      {~0ULL - kDay + 1, true, false, true},
      {~0ULL - 12 * kHour, true, false, true},
      {~0ULL, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const SystemTime time(c.value, SystemTime::kUtc);
    EXPECT_EQ(time.IsExtreme(), c.extreme);
    EXPECT_EQ(time == SystemTime::MinTime(), c.equals_min);
    EXPECT_EQ(time == SystemTime::MaxTime(), c.equals_max);
  }
  EXPECT_EQ(SystemTime::ExtremeRange(), kDay);
  EXPECT_EQ(SystemTime::IntervalsPerSecond(), 10000000ULL);
}

TEST(SystemTimeTest, ComparisonsAreUnsignedAndConsistent) {
  const SystemTime early(kSomeDay, SystemTime::kUtc);
  const SystemTime late(kSomeDay + 1, SystemTime::kUtc);
  const SystemTime huge(0x9000000000000000ULL, SystemTime::kUtc);
  EXPECT_TRUE(early < late);
  EXPECT_TRUE(early <= late);
  EXPECT_TRUE(late > early);
  EXPECT_TRUE(late >= early);
  EXPECT_TRUE(early != late);
  EXPECT_TRUE(late < huge);
  EXPECT_FALSE(early < early);
  EXPECT_TRUE(early <= early);
  EXPECT_TRUE(early == early);
  // Within the low day everything is equal.
  EXPECT_FALSE(SystemTime(1, SystemTime::kUtc) < SystemTime(kHour, SystemTime::kUtc));
}

TEST(SystemTimeTest, ArithmeticWrapsAndIsUtcTyped) {
  SystemTime a(kSomeDay, SystemTime::kLocal);
  a += SystemTime(kHour, SystemTime::kUtc);
  EXPECT_EQ(static_cast<std::uint64_t>(a), kSomeDay + kHour);
  EXPECT_EQ(a.Type(), SystemTime::kUtc);

  SystemTime b(kHour, SystemTime::kLocal);
  b -= SystemTime(2 * kHour, SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(b), ~0ULL - kHour + 1);
  EXPECT_EQ(b.Type(), SystemTime::kUtc);

  const SystemTime sum = SystemTime(1, SystemTime::kLocal) + SystemTime(2, SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(sum), 3u);
  EXPECT_EQ(sum.Type(), SystemTime::kUtc);
  EXPECT_EQ(
      static_cast<std::uint64_t>(SystemTime(5, SystemTime::kUtc) - SystemTime(7, SystemTime::kUtc)),
      ~0ULL - 1);
  EXPECT_EQ(static_cast<std::uint64_t>(-SystemTime(1, SystemTime::kLocal)), ~0ULL);
  EXPECT_EQ((-SystemTime(1, SystemTime::kLocal)).Type(), SystemTime::kUtc);

  const win::FILETIME file_time = SystemTime(0x0123456789ABCDEFULL, SystemTime::kUtc);
  EXPECT_EQ(file_time.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(file_time.dwHighDateTime, 0x01234567u);
  EXPECT_EQ(static_cast<std::uint64_t>(SystemTime(file_time, SystemTime::kLocal)),
            0x0123456789ABCDEFULL);
}

TEST(SystemTimeTest, CalendarFields) {
  const win::SYSTEMTIME fields{2001, 9, 0, 9, 1, 46, 40, 0};
  const SystemTime time(fields, SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(time), kSomeDay);
  EXPECT_EQ(time.Type(), SystemTime::kLocal);
  const win::SYSTEMTIME back = time;
  EXPECT_EQ(back.wYear, 2001);
  EXPECT_EQ(back.wMonth, 9);
  EXPECT_EQ(back.wDay, 9);
  EXPECT_EQ(back.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(back.wSecond, 40);

  const win::SYSTEMTIME invalid{2001, 13, 0, 1, 0, 0, 0, 0};
  const SystemTime zero(invalid, SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(zero), 0u);
  EXPECT_EQ(zero.Type(), SystemTime::kLocal);
  // Beyond the calendar: zero fields.
  const win::SYSTEMTIME none = SystemTime(~0ULL, SystemTime::kUtc);
  EXPECT_EQ(none.wYear, 0);
}

TEST(SystemTimeTest, ClockAndAliveTime) {
  const SystemTime now = SystemTime::ClockTime();
  EXPECT_EQ(now.Type(), SystemTime::kUtc);
  EXPECT_GT(now, SystemTime(kSomeDay, SystemTime::kUtc));
  SystemTime span;
  {
    AutoTimeStamp stamp(span);
    EXPECT_EQ(static_cast<std::uint64_t>(span) % 10000, 0u);  // whole milliseconds since boot
  }
  EXPECT_LT(static_cast<std::uint64_t>(span), 60 * SystemTime::IntervalsPerSecond());
  EXPECT_EQ(span.Type(), SystemTime::kUtc);
}

TEST(SystemFileTimeTest, AllThreeTimesTakePart) {
  SystemFileTime a;
  a.Time(SystemFileTime::kCreationTime, SystemTime(kSomeDay, SystemTime::kUtc))
      .Time(SystemFileTime::kLastWriteTime, SystemTime(kSomeDay + kDay, SystemTime::kUtc));
  SystemFileTime b = a;
  EXPECT_TRUE(a == b);
  b.Time(SystemFileTime::kLastAccessTime, SystemTime(kSomeDay, SystemTime::kUtc));
  EXPECT_TRUE(a != b);
  EXPECT_EQ(static_cast<std::uint64_t>(b.Time(SystemFileTime::kLastAccessTime)), kSomeDay);
  EXPECT_EQ(static_cast<std::uint64_t>(a.Time(SystemFileTime::kLastAccessTime)), 0u);
}

}  // namespace
}  // namespace Talvora

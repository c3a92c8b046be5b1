#include <gtest/gtest.h>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/time/system_time.h"

namespace Talvora {
namespace {

constexpr std::uint64_t kHour = 36000000000ULL;
constexpr std::uint64_t kSomeDay = 126444736000000000ULL;

// A machine whose time zone is a fixed offset from UTC, without daylight saving time.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetZone(win::LONG bias_minutes) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                  "SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation", 0,
                                  nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, "Bias", 0, win::REG_DWORD,
                       reinterpret_cast<const win::BYTE*>(&bias_minutes), 4);
    win::RegCloseKey(key);
  }

  win::testing::TestMachine machine_;
};

TEST_F(LocalTimeTest, ConversionsFollowTheMachinesZone) {
  SetZone(300);  // UTC-5
  SystemTime time(kSomeDay, SystemTime::kUtc);
  time.Type(SystemTime::kLocal);
  EXPECT_EQ(time.Type(), SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(time), kSomeDay - 5 * kHour);
  EXPECT_EQ(static_cast<std::uint64_t>(SystemTime(SystemTime::kUtc, time)), kSomeDay);
  // Converting to the type it has changes nothing.
  time.Type(SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(time), kSomeDay - 5 * kHour);
}

TEST_F(LocalTimeTest, ALocalTimeEqualsTheUtcTimeOfTheSameInstant) {
  SetZone(-60);  // UTC+1
  const SystemTime utc(kSomeDay, SystemTime::kUtc);
  const SystemTime local(kSomeDay + kHour, SystemTime::kLocal);
  EXPECT_TRUE(local == utc);
  EXPECT_TRUE(utc == local);
  EXPECT_FALSE(local < utc);
  EXPECT_FALSE(utc < local);
  EXPECT_TRUE(local <= utc);
  EXPECT_TRUE(local >= utc);
  // The same raw value read as UTC is an hour later.
  EXPECT_TRUE(SystemTime(kSomeDay + kHour, SystemTime::kUtc) > local);
}

TEST_F(LocalTimeTest, ConversionsThatWrapSaturate) {
  SetZone(300);  // UTC-5: local time is earlier
  SystemTime early(kHour, SystemTime::kUtc);
  early.Type(SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(early), 0u);

  SetZone(-300);  // UTC+5: local time is later
  SystemTime late(~0ULL - kHour, SystemTime::kUtc);
  late.Type(SystemTime::kLocal);
  EXPECT_EQ(static_cast<std::uint64_t>(late), ~0ULL);
  EXPECT_EQ(late.Type(), SystemTime::kLocal);
}

}  // namespace
}  // namespace Talvora

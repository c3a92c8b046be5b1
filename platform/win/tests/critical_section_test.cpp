#include "platform/win/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

namespace win {
namespace {

TEST(CriticalSectionTest, OwnerReentersAndOtherThreadWaits) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  BOOL other_entered = TRUE;
  std::thread([&] { other_entered = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other_entered);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    other_entered = TryEnterCriticalSection(&section);
    if (other_entered)
      LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(other_entered);
  DeleteCriticalSection(&section);
}

TEST(CriticalSectionTest, InterlockedOperationsReturnNewValues) {
  volatile LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(InterlockedCompareExchange(&value, 7, 9), 1);
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace win

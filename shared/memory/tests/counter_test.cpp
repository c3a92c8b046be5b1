#include "shared/memory/counter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shared/memory/property.h"

namespace {

TEST(CounterTest, PrefixAndPostfixForms) {
  Counter counter(5);
  EXPECT_EQ(counter++, 5);
  EXPECT_EQ(counter.GetValue(), 6);
  EXPECT_EQ(++counter, 7);
  EXPECT_EQ(counter--, 7);
  EXPECT_EQ(--counter, 5);

  TCounter<VirtualExclusiveAccess<CriticalSection>> locked(5);
  EXPECT_EQ(locked++, 5);
  EXPECT_EQ(++locked, 7);
  Counter copy = locked;
  EXPECT_EQ(copy.GetValue(), 7);
  TCounter<VirtualExclusiveAccess<CriticalSection>> assigned(1);
  assigned = locked;
  EXPECT_EQ(assigned.GetValue(), 7);
}

TEST(CounterTest, AutoCounterCountsForTheBlock) {
  Counter counter(0);
  {
    AutoCounter outer(&counter);
    AutoCounter inner(&counter);
    EXPECT_EQ(counter.GetValue(), 2);
  }
  EXPECT_EQ(counter.GetValue(), 0);
}

TEST(CounterTest, LockedCounterIsExactAcrossThreads) {
  TCounter<VirtualExclusiveAccess<CriticalSection>> counter;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&counter] {
      for (int i = 0; i < 10000; ++i)
        ++counter;
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(counter.GetValue(), 40000);
}

TEST(ProcessLockTest, IsOneRecursiveLockSerialisingTheLockedCounters) {
  auto& lock = GetProcessLock();
  EXPECT_EQ(&lock, &GetProcessLock());
  int32_t value = 0;
  {
    // The owner may re-enter: the counter functions take the same lock.
    AutoExclusiveAccess guard(lock);
    EXPECT_EQ(LockedIncrement(value), 1);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&value] {
      for (int i = 0; i < 10000; ++i) {
        LockedIncrement(value);
        LockedIncrement(value);
        LockedDecrement(value);
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(value, 40001);
}

TEST(PropertyTest, StartsWithFirstFlagSetAndResets) {
  Property property;
  EXPECT_EQ(property.GetValue(), 0);
  EXPECT_EQ(property.GetFlag(0), 1);
  EXPECT_EQ(property.GetFlag(3), 0);
  property.SetValue(9);
  property.SetFlag(0, 0);
  property.SetFlag(2, 1);
  Property copy;
  copy = property;
  EXPECT_EQ(copy.GetValue(), 9);
  EXPECT_EQ(copy.GetFlag(0), 0);
  EXPECT_EQ(copy.GetFlag(2), 1);
  copy.Reset();
  EXPECT_EQ(copy.GetValue(), 0);
  EXPECT_EQ(copy.GetFlag(0), 1);
  EXPECT_EQ(copy.GetFlag(2), 0);
}

}  // namespace

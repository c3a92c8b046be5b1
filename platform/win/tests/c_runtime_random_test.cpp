#include "platform/win/c_runtime_random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Next(int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i)
    numbers.push_back(win::rand());
  return numbers;
}

// The Windows run time's sequences, whatever the host's C library gives.
TEST(CRuntimeRandomTest, SequencesAreTheWindowsRunTimes) {
  struct Case {
    std::uint32_t seed;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}},
      {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285}},
  };
  for (const Case& c : cases) {
    win::srand(c.seed);
    EXPECT_EQ(Next(8), c.numbers) << c.seed;
  }
  // A thread that never seeded starts as seed 1, apart from the others.
  win::srand(5);
  std::vector<int> fresh;
  std::thread([&] { fresh = Next(2); }).join();
  EXPECT_EQ(fresh, (std::vector<int>{41, 18467}));
}

}  // namespace

#include "shared/crypto/check_sum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CheckSumTest, KnownValues) {
  struct Case {
    std::string data;
    std::uint32_t seed;
    std::uint32_t sum;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 0x12345678, 0x12345678},
      {"abc", 0, 0x00C2C4C6},
      {"abcdefg", 0, 0x92585653},
      // One whole little-endian word 0x64636261, rotated: 0xC8C6C4C2.
      {"abcd", 0, 0xC8C6C4C2},
      // A seed with its top bit set wraps around by the rotation.
      {"", 0x80000000, 0x80000000},
      {std::string(1, '\0'), 0x80000000, 0x00000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(CheckSum::Compute(c.data.data(), c.data.size(), c.seed), c.sum);
  }
}

TEST(CheckSumTest, PiecesSumLikeTheWhole) {
  const std::string data = "The quick brown fox jumps over the lazy dog.";
  const std::uint32_t whole = CheckSum::Compute(data.data(), data.size(), 0);
  for (std::size_t first = 0; first <= data.size(); ++first) {
    for (std::size_t second = first; second <= data.size(); second += 3) {
      CheckSum sum;
      sum.Add(data.data(), first);
      sum.Add(data.data() + first, second - first);
      sum.Add(data.data() + second, data.size() - second);
      ASSERT_EQ(sum.Get(), whole) << first << " " << second;
    }
  }
}

TEST(CheckSumTest, GetFoldsThePendingBytesOnce) {
  CheckSum sum;
  sum.Add("ab", 2);
  sum.Add("c", 1);
  EXPECT_EQ(sum.Get(), 0x00C2C4C6u);
  EXPECT_EQ(sum.Get(), 0x00C2C4C6u);
}

}  // namespace

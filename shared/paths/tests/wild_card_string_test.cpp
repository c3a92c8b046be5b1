#include "shared/paths/wild_card_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WildCardStringTest, MatchesWholeTextAgainstWholePattern) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.txt", "readme.TXT", true},
      {"*.txt", "readme.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "acb", false},
      {"*", "", true},
      {"", "", true},
      {"", "x", false},
      {"*?", "", false},
      {"*?", "x", true},
      {"ab*ba", "aba", false},
      {"ab*ba", "abba", true},
      {"**x", "abx", true},
      {"?*?", "ab", true},
      {"?*?", "a", false},
      {"plain", "PLAIN", true},
      {"*a*b", "xaxbxb", true},
      {"N?me*", "name.dat", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildCardString(c.pattern).Matches(c.text), c.matches) << c.pattern << " / " << c.text;
  }
  EXPECT_FALSE(WildCardString("*.txt").Matches("A.TXT", true));
}

TEST(WildCardStringTest, HasWildCards) {
  EXPECT_TRUE(WildCardString("a*").HasWildCards());
  EXPECT_TRUE(WildCardString("a?").HasWildCards());
  EXPECT_FALSE(WildCardString("abc").HasWildCards());
}

TEST(WildCardStringTest, LongNamesStayWithinBounds) {
  std::string name(300, 'a');
  EXPECT_TRUE(WildCardString("a*a*a*a").Matches(name));
  EXPECT_FALSE(WildCardString("a*a*a*b").Matches(name));
  // Many wild cards against a long name that nearly matches end without trying every split.
  EXPECT_FALSE(WildCardString("*a*a*a*a*a*a*a*a*a*a*a*b*").Matches(name));
  EXPECT_TRUE(WildCardString("*a*a*a*a*a*a*a*a*a*a*a*?").Matches(name));
}

}  // namespace

/*
 * Checks the conversions between ANSI bytes, UTF-16 and UTF-8: round trips, fixed mappings, and an
 * empty result for text that cannot be converted.
 */
#include "platform/machine/codepage.h"

#include <gtest/gtest.h>

namespace machine {
namespace {

TEST(CodePageTest, EveryAnsiByteRoundTripsThroughUtf16AndUtf8) {
  std::string all;
  for (int c = 1; c < 256; ++c)
    all.push_back(static_cast<char>(c));
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(CodePageTest, HighRangeMapsAsWindowsDoes) {
  // 0x81 has no character in Windows-1252, so it maps to U+0081, the code of the same number.
  struct Case {
    unsigned char ansi;
    char16_t wide;
  } cases[] = {{0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x92, u'\u2019'},
               {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}};
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCharToWide(c.ansi), c.wide);
    EXPECT_EQ(WideCharToAnsi(c.wide), static_cast<char>(c.ansi));
  }
}

TEST(CodePageTest, UnrepresentableCharacterIsReported) {
  EXPECT_FALSE(WideToAnsi(u"a\u4E2Db"));
  EXPECT_FALSE(Utf8ToAnsi("\xE4\xB8\xAD"));
}

TEST(CodePageTest, MalformedUtf8IsRefused) {
  // In order: an overlong slash, a sequence cut short, a lone continuation byte, the surrogate
  // U+D800 and a five-byte form.
  for (const char* bad : {"\xC0\xAF", "\xE4\xB8", "\x80", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80"})
    EXPECT_FALSE(Utf8ToWide(bad)) << bad;
  EXPECT_FALSE(WideToUtf8(std::u16string(1, u'\xD800')));
}

}  // namespace
}  // namespace machine

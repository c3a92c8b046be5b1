#include "shared/crypto/base64_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& data, bool line_mode) {
  return Base64Format(line_mode).Encode(data.data(), data.size());
}

// Decodes and returns the bytes, or the exception code as "#<code>".
std::string Decode(const std::string& text, bool line_mode) {
  std::vector<unsigned char> buffer(Base64Format::GetDecodedSize(text.size()));
  try {
    const std::size_t count = Base64Format(line_mode).Decode(text, buffer.data(), buffer.size());
    return std::string(buffer.begin(), buffer.begin() + count);
  } catch (const Base64Format::Exception& e) {
    return "#" + std::to_string(e.GetCode());
  }
}

TEST(Base64FormatTest, EncodesWithPadding) {
  EXPECT_EQ(Encode("", false), "");
  EXPECT_EQ(Encode("A", false), "QQ==");
  EXPECT_EQ(Encode("AB", false), "QUI=");
  EXPECT_EQ(Encode("ABC", false), "QUJD");
  EXPECT_EQ(Encode("\xFF\xFE\xFD", false), "//79");
  EXPECT_EQ(Encode("Man is", false), "TWFuIGlz");
}

TEST(Base64FormatTest, LineModeBreaksAfterSeventySixCharacters) {
  const std::string b57(57, 'x');
  EXPECT_EQ(Encode(b57, true).size(), 76u);
  EXPECT_EQ(Encode(b57, true).find('\r'), std::string::npos);
  const std::string text58 = Encode(std::string(58, 'x'), true);
  ASSERT_EQ(text58.size(), 76u + 2 + 4);
  EXPECT_EQ(text58.substr(76, 2), "\r\n");
  EXPECT_EQ(text58.substr(78), "eA==");
  EXPECT_EQ(Encode(std::string(58, 'x'), false).size(), 80u);
  const std::string text114 = Encode(std::string(114, 'x'), true);
  EXPECT_EQ(text114.size(), 152u + 2);
  EXPECT_EQ(Decode(text114, true), std::string(114, 'x'));
}

TEST(Base64FormatTest, DecodingAndItsErrors) {
  const std::string line77 = std::string(76, 'Q') + "Q===";
  struct Case {
    std::string text;
    bool line_mode;
    std::string result;
  };
  const Case cases[] = {
      {"QQ==", false, "A"},
      {"Q Q\t= =", false, "A"},
      {"QUJD\r\nQQ==", true, "ABCA"},
      {"", false, ""},
      {"QQ=", false, "#2"},
      {"QUJDQ", false, "#2"},
      {"QQ==QQ==", false, "#4"},
      {"Q===", false, "#4"},
      {"QQ=A", false, "#4"},
      {"QU*D", false, "#1"},
      {"QUJ\xC4", false, "#1"},
      {std::string("QU\0D", 4), false, "#1"},
      {std::string(77, 'Q') + "===", true, "#3"},
      {line77, true, "#3"},
      {std::string(76, 'Q') + "\r\nQQQQ", true, Decode(std::string(80, 'Q'), false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decode(c.text, c.line_mode), c.result);
    EXPECT_EQ(Base64Format(c.line_mode).IsValid(c.text),
              c.result[0] != '#' || c.result.size() == 1);
  }
  // Without line mode lines are not measured.
  EXPECT_EQ(Decode(std::string(80, 'Q'), false).size(), 60u);
}

TEST(Base64FormatTest, DecodingNeverWritesPastTheBuffer) {
  unsigned char buffer[4] = {9, 9, 9, 9};
  const Base64Format format(false);
  try {
    format.Decode("QUJDRA==", buffer, 3);
    FAIL();
  } catch (const Base64Format::Exception& e) {
    EXPECT_EQ(e.GetCode(), 5);
  }
  EXPECT_EQ(buffer[3], 9);
  EXPECT_EQ(format.Decode("QUJD", buffer, 3), 3u);
  // The dropped trailing bits of a last group need no room.
  EXPECT_EQ(format.Decode("QUI=", buffer, 2), 2u);
  EXPECT_EQ(buffer[2], 'C');  // beyond the capacity: untouched
}

TEST(Base64FormatTest, SixteenBitTexts) {
  const Base64Format format(true);
  unsigned char buffer[3];
  EXPECT_EQ(format.Decode(u"QUJD", buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, buffer + 3), "ABC");
  EXPECT_FALSE(format.IsValid(u"QUJ\u0141"));
  EXPECT_FALSE(format.IsValid(u"QUJ\u00C4"));
  char16_t wide[5];
  EXPECT_EQ(format.Encode("ABC", 3, wide, 5), 4u);
  EXPECT_EQ(std::u16string(wide), u"QUJD");
}

TEST(Base64FormatTest, EncodingIntoABuffer) {
  const Base64Format format(true);
  char text[5];
  EXPECT_EQ(format.Encode("A", 1, text, 5), 4u);
  EXPECT_STREQ(text, "QQ==");
  text[0] = 'z';
  try {
    format.Encode("A", 1, text, 4);
    FAIL();
  } catch (const Base64Format::Exception& e) {
    EXPECT_EQ(e.GetCode(), 5);
  }
  EXPECT_EQ(text[0], 'z');
  for (std::size_t n : {0u, 1u, 2u, 56u, 57u, 58u, 500u}) {
    EXPECT_GE(Base64Format(true).GetEncodedSize(n), Encode(std::string(n, 'x'), true).size() + 1);
    EXPECT_GE(Base64Format(false).GetEncodedSize(n), Encode(std::string(n, 'x'), false).size() + 1);
  }
  EXPECT_EQ(Base64Format(true).GetEncodedSize(57), 76u + 2 + 6);
  EXPECT_EQ(Base64Format::GetDecodedSize(4), 3u);
  EXPECT_TRUE(Base64Format::IsBase64Character('+'));
  EXPECT_FALSE(Base64Format::IsBase64Character('='));
}

TEST(Base64FormatTest, RoundTripsEveryByte) {
  std::string data;
  for (int i = 0; i < 256 * 3; ++i)
    data.push_back(static_cast<char>(i * 7));
  for (bool line_mode : {false, true}) {
    for (std::size_t n = 0; n < data.size(); n += 97)
      EXPECT_EQ(Decode(Encode(data.substr(0, n), line_mode), line_mode), data.substr(0, n));
  }
}

}  // namespace

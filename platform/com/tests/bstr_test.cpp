#include "platform/com/bstr.h"

#include <gtest/gtest.h>

namespace win {
namespace {

TEST(BstrTest, KeepsEmbeddedNulsAndLength) {
  const OLECHAR text[] = {u'a', 0, u'b', 0, 0};
  UniqueBstr string(SysAllocStringLen(text, 4));
  ASSERT_TRUE(string.Get());
  EXPECT_EQ(string.Length(), 4u);
  EXPECT_EQ(SysStringByteLen(string.Get()), 8u);
  EXPECT_EQ(string.View(), std::u16string_view(text, 4));
  EXPECT_EQ(string.Get()[4], 0);  // Terminated after the counted characters.
  UniqueBstr copy(SysAllocString(string.Get()));
  EXPECT_EQ(copy.Length(), 1u);  // SysAllocString stops at the first NUL.
}

TEST(BstrTest, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  UniqueBstr blank(SysAllocStringLen(nullptr, 3));
  EXPECT_EQ(blank.View(), std::u16string_view(u"\0\0\0", 3));
  BSTR target = nullptr;
  EXPECT_TRUE(SysReAllocString(&target, u"xy"));
  EXPECT_EQ(BstrView(target), u"xy");
  SysFreeString(target);
}

TEST(BstrTest, OddByteLengthIsKept) {
  UniqueBstr bytes(SysAllocStringByteLen("abc", 3));
  EXPECT_EQ(SysStringByteLen(bytes.Get()), 3u);
  EXPECT_EQ(SysStringLen(bytes.Get()), 1u);
}

TEST(BstrTest, EveryHighAnsiByteRoundTrips) {
  std::string all;
  for (int c = 0x80; c <= 0xFF; ++c)
    all.push_back(static_cast<char>(c));
  all.push_back('\0');
  all += "tail";
  UniqueBstr wide(AnsiToBstr(all));
  EXPECT_EQ(wide.Length(), all.size());
  EXPECT_EQ(wide.Get()[0], u'\u20AC');
  EXPECT_EQ(BstrToAnsi(wide.Get()), all);
}

TEST(BstrTest, CharacterOutsideTheCodePageIsReported) {
  auto wide = UniqueBstr::From(u"a\u4E2Db");
  EXPECT_FALSE(BstrToAnsi(wide.Get()));
}

}  // namespace
}  // namespace win

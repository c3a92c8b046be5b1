/*
 * Checks how the application option map is stored in an archive and read back. The tests build the
 * expected bytes by hand from small helpers: a tag, a count of entries, then one tagged record for
 * each entry. They load these bytes through Serialize and compare the entries, the bytes stored
 * again, or the cause of the archive exception.
 */
#include "engine/settings/application_option_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/files/tests/filter_test_support.h"
#include "platform/mfc/archive.h"

namespace {

using filter_testing::Bytes;

Bytes Store(ApplicationOptionMap& map) {
  return filter_testing::Store([&](mfc::CArchive& archive) { map.Serialize(archive); });
}

std::string Word(std::uint32_t value) {
  std::string word;
  // The lowest byte goes first, so 2 becomes the bytes 2, 0, 0, 0.
  for (int i = 0; i < 4; ++i)
    word += static_cast<char>(value >> (8 * i));
  return word;
}

// An "AOO0" record of a short text.
std::string Option(const std::string& text, std::uint32_t flags) {
  // The length takes a single byte, so this suits only short texts.
  return "AOO0" + std::string(1, static_cast<char>(text.size())) + text + Word(flags);
}

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes TwoOptions() {
  return ToBytes("AOM0" + Word(2) + Option("C:\\Apps\\edit.exe", 1) +
                 Option("c:\\apps\\EDIT.EXE", 4));
}

TEST(ApplicationOptionMapTest, PathsInTwoCasesBecomeOneEntryWithTheirFlagsOred) {
  ApplicationOptionMap map;
  filter_testing::Load(TwoOptions(), [&](mfc::CArchive& archive) { map.Serialize(archive); });
  ASSERT_EQ(map.GetCount(), 1u);
  const ApplicationOptionObject* option = map.Find("C:\\APPS\\Edit.exe");
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->GetText(), "C:\\Apps\\edit.exe");
  // The flags 1 and 4 are combined to 5, while the text keeps the spelling of the first entry.
  EXPECT_EQ(option->GetFlags(), 5u);

  const Bytes expected = ToBytes("AOM0" + Word(1) + Option("C:\\Apps\\edit.exe", 5));
  EXPECT_EQ(Store(map), expected);
}

TEST(ApplicationOptionMapTest, AnotherTagIsABadSchema) {
  // The last character of the map's tag, then of the first entry's tag.
  for (std::size_t spoilt : {std::size_t{3}, std::size_t{11}}) {
    Bytes bytes = TwoOptions();
    bytes.at(spoilt) = '1';
    ApplicationOptionMap map;
    map.Add(ApplicationOptionObject("C:\\Kept.exe", 2));
    EXPECT_EQ(
        filter_testing::ReadCause(bytes, [&](mfc::CArchive& archive) { map.Serialize(archive); }),
        mfc::CArchiveException::badSchema);
  }
}

}  // namespace

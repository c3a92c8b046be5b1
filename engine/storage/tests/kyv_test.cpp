/*
 * Checks how entries are archived, compared, ordered and dumped, mostly on ValueKYV objects built
 * from raw flag words. The archive checks pin exact bytes, because the flag word written first
 * decides which fields follow it and the reader has to take the same ones. The other tests call
 * the comparison methods directly or catch the output of Dump in a recording log. The tests share
 * no state, so each can run alone.
 */
#include "engine/storage/kyv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/tests/catalog_test_support.h"
#include "engine/storage/value_kyv.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "shared/logs/log.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Archive(KYV& entry) {
  return ArchiveEntry(entry);
}

ValueKYV Unarchive(const Bytes& bytes) {
  return UnarchiveEntry<ValueKYV>(bytes);
}

TEST(ValueKYVTest, ArchivesExactlyTheAnnouncedFields) {
  ValueKYV plain("Run", 0x20);
  plain.SetSize(7);  // not announced: never written
  EXPECT_EQ(Archive(plain), (Bytes{0x20, 0, 0, 0, 3, 'R', 'u', 'n'}));
  // Fields left out of the archive come back at their starting values, so the size of 7 set above
  // reads as 0.
  ValueKYV back = Unarchive(Archive(plain));
  EXPECT_EQ(back.GetDataLocation(), KYV::kNoData);
  EXPECT_EQ(back.GetSize(), 0u);
  EXPECT_EQ(back.GetTime(0), 0u);
  EXPECT_EQ(back.GetCounter(), 0);
  EXPECT_EQ(back.GetDelimiters(), "");

  // The top byte 0x0F announces location, times, size and counter. Bit 0x01 marks a value, which
  // adds the four delimiter bytes.
  ValueKYV value("v", 0x0F010021, ";,");
  value.SetDataLocation(0x0000000200000001ull);
  value.SetTime(0x1111111122222222ull, 0);
  value.SetTime(3, 1);
  value.SetTime(4, 2);
  value.SetSize(0x10);
  value.SetCounter(-2);
  // Numbers are stored low byte first: the counter -2 is 0xFFFE in 16 bits and becomes 0xFE, 0xFF.
  // The two delimiters are padded with zeros to four bytes.
  Bytes expected = {0x21, 0,    0x01, 0x0F, 1,    'v',  1,    0,    0, 0, 2, 0, 0, 0,  // location
                    0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x11,                    // time 0
                    3,    0,    0,    0,    0,    0,    0,    0,    4, 0, 0, 0, 0, 0,
                    0,    0,                                      // times 1, 2
                    0x10, 0,    0,    0,    0,    0,    0,    0,  // size
                    0xFE, 0xFF,                                   // counter
                    ';',  ',',  0,    0};                         // delimiters
  EXPECT_EQ(Archive(value), expected);
  // Reads the hand-written bytes rather than the output of Archive, so a mistake made alike in
  // writing and reading would still show.
  ValueKYV round = Unarchive(expected);
  EXPECT_EQ(round.GetDataLocation(), value.GetDataLocation());
  EXPECT_EQ(round.GetTime(0), value.GetTime(0));
  EXPECT_EQ(round.GetTime(2), 4u);
  EXPECT_EQ(round.GetSize(), 0x10u);
  EXPECT_EQ(round.GetCounter(), -2);
  EXPECT_EQ(round.GetDelimiters(), ";,");
}

TEST(ValueKYVTest, KeysCarryNeitherTimesSizeNorDelimiters) {
  ValueKYV key("k", 0x0C010020);
  key.SetSize(5);
  key.SetTime(9, 0);
  // The flags announce times, size and delimiters, but without the value bit 0x01 none of them is
  // written.
  EXPECT_EQ(Archive(key), (Bytes{0x20, 0, 0x01, 0x0C, 1, 'k'}));
  ValueKYV value("k", 0x0C000021);
  // Flags, name, three times of 8 bytes, size and delimiters make 42 bytes. The delimiters are
  // there without bit 0x10000, so the value bit alone brings them in.
  EXPECT_EQ(Archive(value).size(), 4u + 2 + 24 + 8 + 4);
}

TEST(ValueKYVTest, NameLengthForms) {
  ValueKYV short_name(std::string(254, 'a'), 0x20);
  Bytes bytes = Archive(short_name);
  EXPECT_EQ(bytes[4], 254);
  EXPECT_EQ(bytes.size(), 4u + 1 + 254);
  // A length of 254 still fits the single byte. At 255 that byte becomes the marker 0xFF and a
  // 16-bit length follows, low byte first.
  ValueKYV long_name(std::string(255, 'a'), 0x20);
  bytes = Archive(long_name);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[5], 255);
  EXPECT_EQ(bytes[6], 0);
  EXPECT_EQ(Unarchive(bytes).GetName(), std::string(255, 'a'));
}

TEST(ValueKYVTest, DelimitersKeepFourCharacters) {
  ValueKYV entry;
  entry.SetDelimiters("");
  EXPECT_EQ(entry.GetDelimiterWord(), 0u);
  entry.SetDelimiters(";");
  // The first character sits in the low byte of the word, and a fifth one has no room.
  EXPECT_EQ(entry.GetDelimiterWord(), 0x3Bu);
  entry.SetDelimiters("abcde");
  EXPECT_EQ(entry.GetDelimiters(), "abcd");
}

// The answer depends on which entry is asked: present differs from absent, but not the other way
// round. The names differ in each row, and the last row shows that this alone is no difference.
TEST(KYVTest, DiffersFromIsOneSided) {
  struct Case {
    std::uint32_t mine;
    std::uint32_t other;
    std::uint64_t my_size;
    std::uint64_t other_size;
    bool differs;
  } cases[] = {
      {0x20, 0x00, 0, 0, true},  // present over absent
      {0x00, 0x20, 0, 0, false},
      {0x20, 0xA0, 0, 0, true},               // enabled over disabled
      {0x04000021, 0x04000021, 5, 6, true},   // size differs
      {0x04000021, 0x04000021, 0, 6, false},  // size 0 never differs
      {0x04000020, 0x04000020, 5, 6, false},  // a key has no size
      {0x20, 0x20, 0, 0, false},
  };
  for (const Case& c : cases) {
    ValueKYV mine("a", c.mine);
    ValueKYV other("b", c.other);
    mine.SetSize(c.my_size);
    other.SetSize(c.other_size);
    EXPECT_EQ(mine.DiffersFrom(other), c.differs) << std::hex << c.mine << " " << c.other;
  }
  ValueKYV located("a", 0x01000020);
  located.SetDataLocation(16);
  EXPECT_TRUE(located.DiffersFrom(ValueKYV("a", 0x01000020)));
  ValueKYV mapped("a", 0x10021, ";");
  EXPECT_TRUE(mapped.DiffersFrom(ValueKYV("a", 0x21)));
  // Having delimiters counts, not which ones: ";" differs from none but not from ",".
  EXPECT_TRUE(mapped.DiffersFrom(ValueKYV("a", 0x10021)));
  EXPECT_FALSE(mapped.DiffersFrom(ValueKYV("a", 0x10021, ",")));
  // Name and flags are equal here; the other object is no ValueKYV, and that is enough to differ.
  EXPECT_TRUE(ValueKYV("a", 0x21).DiffersFrom(KYV("a", 0x21)));
}

TEST(KYVTest, ApplicabilityEqualityAndOrder) {
  EXPECT_FALSE(KYV("a", 0x30).IsApplicable(false));
  EXPECT_FALSE(KYV("a", 0x00).IsApplicable(false));
  KYV stored("a", 0x01000028);
  EXPECT_FALSE(stored.IsApplicable(true));
  // 0 is a real location. An unset one is kNoData, so a test against zero would be wrong.
  stored.SetDataLocation(0);
  EXPECT_TRUE(stored.IsApplicable(true));
  EXPECT_TRUE(KYV("a", 0x01000020).IsApplicable(false));

  EXPECT_TRUE(KYV("Software", 0).IsSameEntry(KYV("SOFTWARE", 0x20)));
  EXPECT_FALSE(KYV("Software", 0).IsSameEntry(KYV("Software", 1)));
  // Keys sort before values whatever their names are.
  EXPECT_TRUE(KYV("zz", 0).SortsBefore(KYV("aa", 1)));
  EXPECT_TRUE(KYV("Ab", 1).SortsBefore(KYV("ac", 1)));
  // As a signed char 0xE9 would be negative and sort before "z".
  EXPECT_FALSE(KYV("\xE9", 1).SortsBefore(KYV("z", 1)));  // unsigned bytes
}

TEST(KYVTest, DumpLines) {
  RecordingLog log;
  ValueKYV("Run", 0x21).Dump(&log, "\t");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "\t\"Run\" (0x00000021)");
  EXPECT_EQ(log.levels()[0], 2);

  log.Clear();
  ValueKYV full("v", 0x0F010021, ";");
  full.SetDataLocation(0x100000002ull);
  full.SetSize(3);
  full.SetTime(0x20, 0);
  full.SetCounter(5);
  full.Dump(&log, "");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0],
            "\"v\" (0x0f010021) at 0x0000000100000002, size=0x0000000000000003, "
            "date=0x0000000000000020 <0x0005>");
  // Delimiters get a line of their own, one level above the entry's line.
  EXPECT_EQ(log.lines()[1], "{delimiters=\";\"}");
  EXPECT_EQ(log.levels()[1], 3);
}

}  // namespace

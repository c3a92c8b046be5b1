/*
 * Checks a filter class through its public interface: the sentence it builds from its settings,
 * the order and sameness of two filters, when it counts as active, and the bytes it writes to an
 * archive. The first and third tests run tables of cases, each applying its setters to a newly
 * made filter. The archive test builds the expected bytes by hand, then stores, loads and stores
 * again, so a changed layout shows even when reading and writing still agree with each other.
 */
#include "engine/files/file_tree_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/tests/filter_test_support.h"
#include "platform/mfc/exception.h"

namespace {

using filter_testing::Bytes;

class FileTreeFilterTest : public filter_testing::FilterMachineTest {};

TEST_F(FileTreeFilterTest, DescriptionsInWords) {
  struct Case {
    const char* name;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*set)(FileTreeFilter&);
    const char* expected;
  };
  const Case cases[] = {
      {"default", [](FileTreeFilter&) {}, "files in root of local drives and subfolders"},
      {"the Word example",
       [](FileTreeFilter& f) {
         f.SetDocumentType("Word");
         f.SetDateType(FileTreeFilter::kModified);
         f.SetDateRange(FileTreeFilter::kPreviousDays);
         // One number serves both units, and the date range picks the word: 30 with kPreviousDays
         // reads "30 days", while 2 with kPreviousMonths, further down, reads "2 months".
         f.SetDaysOrMonths(30);
         f.SetLookIn(FilePath("C:\\Data"));
       },
       "\"Word\" files modified during previous 30 days in \"C:\\Data\" and subfolders"},
      {"every word",
       [](FileTreeFilter& f) {
         f.SetExclusive(true);
         f.SetUseParentFolder(true);
         f.SetApplication("WINWORD.EXE");
         f.SetMatch("*.doc");
         f.SetAttributeMask(0x12);
         // The value is printed as eight hex digits, 0x00000010; the mask 0x12 does not appear in
         // the text.
         f.SetAttributeValue(0x10);
         f.SetSizeRange(FileTreeFilter::kApproximately);
         f.SetKilobytes(5);
         // A nonzero mapping number wins over a path: the text names the special folder, and the
         // C:\Ignored set next is left out.
         f.SetMidLookIn(69);
         f.SetLookIn(FilePath("C:\\Ignored"));
         f.SetIncludeSubfolders(false);
       },
       "Exclude parent of \"WINWORD.EXE\" \"*.doc\" 0x00000010 files approximately 5 Kb in "
       "\"SPECIAL FOLDER\""},
      {"document type before application",
       [](FileTreeFilter& f) {
         // Set first, yet absent from the expected text: a document type replaces the application
         // name whatever the order of the calls.
         f.SetApplication("WINWORD.EXE");
         f.SetDocumentType("Word");
         f.SetSizeRange(FileTreeFilter::kAtLeast);
         f.SetKilobytes(1);
       },
       "\"Word\" files at least 1 Kb in root of local drives and subfolders"},
      {"dates between, UTC calendar days",
       [](FileTreeFilter& f) {
         f.SetDateType(FileTreeFilter::kCreated);
         f.SetDateRange(FileTreeFilter::kBetween);
         // 23:00 and, for the end, 00:00 lie at the edges of a UTC day. A conversion to local time
         // would move one of the two dates in most zones, for example the start to 01/03/26 east
         // of UTC.
         f.SetStart(filter_testing::UtcTime(2026, 1, 2, 23));
         f.SetEnd(filter_testing::UtcTime(2026, 3, 4, 0));
         f.SetSizeRange(FileTreeFilter::kAtMost);
         f.SetKilobytes(7);
       },
       "files created between 01/02/26 and 03/04/26 at most 7 Kb in root of local drives and "
       "subfolders"},
      {"a date range without a date type keeps the blank of the empty word",
       [](FileTreeFilter& f) {
         f.SetDateRange(FileTreeFilter::kPreviousMonths);
         f.SetDaysOrMonths(2);
         // One past the last date type has no word, but its separating blank stays, hence the two
         // spaces after "files" in the expected text.
         f.SetDateType(FileTreeFilter::kLastAccessed + 1);
         f.SetIncludeSubfolders(false);
       },
       "files  during previous 2 months in root of local drives"},
  };
  for (const Case& c : cases) {
    FileTreeFilter filter;
    c.set(filter);
    EXPECT_EQ(filter.GetDescription(), c.expected) << c.name;
  }
}

TEST_F(FileTreeFilterTest, OrderAndSameness) {
  FileTreeFilter plain;
  plain.SetMatch("*.txt");
  FileTreeFilter other_case;
  other_case.SetMatch("*.TXT");
  FileTreeFilter parent;
  parent.SetUseParentFolder(true);
  // "*.zzz" sorts after "*.txt", so this filter can precede the plain one only because its parent
  // flag outranks the match text.
  parent.SetMatch("*.zzz");
  FileTreeFilter exclusive;
  exclusive.SetExclusive(true);
  exclusive.SetMatch("*.zzz");

  // Sameness ignores case although the order does not, so two filters can be the same and still
  // have one precede the other.
  EXPECT_TRUE(FileTreeFilter::IsSameAs(plain, other_case));
  EXPECT_TRUE(FileTreeFilter::IsSameAs(plain, plain));
  EXPECT_FALSE(FileTreeFilter::IsSameAs(plain, parent));

  EXPECT_TRUE(FileTreeFilter::Precedes(exclusive, parent));
  EXPECT_FALSE(FileTreeFilter::Precedes(parent, exclusive));
  EXPECT_TRUE(FileTreeFilter::Precedes(parent, plain));
  // Bytewise: capitals first.
  EXPECT_TRUE(FileTreeFilter::Precedes(other_case, plain));
  // A filter must not precede itself, as sorting with a strict order requires.
  EXPECT_FALSE(FileTreeFilter::Precedes(plain, plain));
}

TEST_F(FileTreeFilterTest, Activity) {
  struct Case {
    const char* name;
    void (*set)(FileTreeFilter&);
    bool active;
  };
  const Case cases[] = {
      {"nothing", [](FileTreeFilter&) {}, false},
      {"match", [](FileTreeFilter& f) { f.SetMatch("*.x"); }, true},
      {"look-in mapping", [](FileTreeFilter& f) { f.SetMidLookIn(1024); }, true},
      {"size 0 Kb", [](FileTreeFilter& f) { f.SetSizeRange(FileTreeFilter::kApproximately); },
       true},
      {"negative size",
       [](FileTreeFilter& f) {
         f.SetSizeRange(FileTreeFilter::kAtMost);
         // Zero kilobytes still makes a size condition, as the case above shows; a negative count
         // does not.
         f.SetKilobytes(-1);
       },
       false},
      {"previous 0 days", [](FileTreeFilter& f) { f.SetDateRange(FileTreeFilter::kPreviousDays); },
       false},
      {"between, start after end",
       [](FileTreeFilter& f) {
         f.SetDateRange(FileTreeFilter::kBetween);
         // The range runs backwards, from 4 March to 2 January, and leaves the filter inactive;
         // the next case swaps the same dates and is active.
         f.SetStart(filter_testing::UtcTime(2026, 3, 4, 0));
         f.SetEnd(filter_testing::UtcTime(2026, 1, 2, 0));
       },
       false},
      {"between, start before end",
       [](FileTreeFilter& f) {
         f.SetDateRange(FileTreeFilter::kBetween);
         f.SetStart(filter_testing::UtcTime(2026, 1, 2, 0));
         f.SetEnd(filter_testing::UtcTime(2026, 3, 4, 0));
       },
       true},
  };
  for (const Case& c : cases) {
    FileTreeFilter filter;
    c.set(filter);
    EXPECT_EQ(filter.IsActive(), c.active) << c.name;
  }
}

TEST_F(FileTreeFilterTest, ArchiveFormIsPinned) {
  FileTreeFilter filter;
  // Every byte differs, so a swapped byte order or exchanged start and end would show in the
  // comparison.
  filter.SetStart(Talvora::SystemTime(0x0102030405060708ULL, Talvora::SystemTime::kUtc));
  filter.SetEnd(Talvora::SystemTime(0x1112131415161718ULL, Talvora::SystemTime::kUtc));
  filter.SetAttributeValue(0x10);
  filter.SetAttributeMask(0x16);
  filter.SetKilobytes(-2);
  filter.SetDaysOrMonths(12);
  filter.SetMidLookIn(1030);
  filter.SetDateType(FileTreeFilter::kCreated);
  filter.SetDateRange(FileTreeFilter::kPreviousMonths);
  filter.SetSizeRange(FileTreeFilter::kAtLeast);
  filter.SetSelected(false);
  filter.SetExclusive(true);
  filter.SetUseParentFolder(true);
  filter.SetApplication("APP.EXE");
  filter.SetDocumentType("Word");
  filter.SetMatch("*.doc");
  filter.SetLookIn(FilePath("C:\\Data"));

  Bytes expected;
  filter_testing::PutTag(expected, "FTF1");
  for (std::uint64_t value : {0x0102030405060708ULL, 0x1112131415161718ULL, 0ULL, 0ULL})
    filter_testing::PutQuad(expected, value);
  // The attribute value goes before its mask, and -2 checks that a negative size is stored with
  // its sign.
  for (std::int32_t value : {0x10, 0x16, -2, 12, 1030})
    filter_testing::PutLong(expected, value);
  // Date type, date range, size range, selected, exclusive, include subfolders, parent.
  expected.insert(expected.end(), {2, 2, 2, 0, 1, 1, 1});
  for (const char* text : {"APP.EXE", "Word", "*.doc", "C:\\Data"})
    filter_testing::PutText(expected, text);
  expected.push_back(0);  // not prepared

  const Bytes bytes = filter_testing::Store([&](mfc::CArchive& a) { filter.Serialize(a); });
  EXPECT_EQ(bytes, expected);

  FileTreeFilter read;
  filter_testing::Load(bytes, [&](mfc::CArchive& a) { read.Serialize(a); });
  EXPECT_EQ(read.GetDescription(), filter.GetDescription());
  // The description leaves out some settings, such as the application when a document type is set,
  // so the second store compares every stored field.
  EXPECT_EQ(filter_testing::Store([&](mfc::CArchive& a) { read.Serialize(a); }), expected);

  // Flag bytes other than 0 read as set; the range bytes keep their value.
  Bytes odd = expected;
  // The tag takes 4 bytes, the four quads 32 and the five longs 20, so the flags start at offset
  // 56: the date type is at 56 and selected at 59.
  const std::size_t flags = 4 + 4 * 8 + 5 * 4;
  odd[flags + 0] = 200;
  odd[flags + 3] = 7;
  FileTreeFilter odd_read;
  filter_testing::Load(odd, [&](mfc::CArchive& a) { odd_read.Serialize(a); });
  EXPECT_EQ(odd_read.GetDateType(), 200);
  EXPECT_TRUE(odd_read.IsSelected());

  Bytes wrong = expected;
  // Turns the tag FTF1 into FTF2; loading must then fail with a schema error.
  wrong[3] = '2';
  FileTreeFilter refused;
  EXPECT_EQ(filter_testing::ReadCause(wrong, [&](mfc::CArchive& a) { refused.Serialize(a); }),
            mfc::CArchiveException::badSchema);
}

}  // namespace

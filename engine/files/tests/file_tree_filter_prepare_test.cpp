/*
 * Checks how Prepare turns a filter's settings into the values that Matches compares with: size
 * and time bounds, a pattern list, an attribute mask and value, and a folder key. Prepare writes
 * its results back into the filter, so the getters give different values before and after it. It
 * fails, leaving the filter unprepared, when a document type or application cannot be found in the
 * lists it was given. Options of the manager and the machine's time zone also feed into the
 * result, which is why the fixture supplies both.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/accounts/path_map.h"
#include "engine/files/document_type_list.h"
#include "engine/files/file_tree_filter.h"
#include "engine/files/tests/filter_test_support.h"
#include "engine/request/option_names.h"
#include "engine/request/tests/options_fixture.h"
#include "engine/settings/settings_tree.h"
#include "engine/storage/file_kyv.h"

namespace {

using Talvora::SystemTime;

// Stands for no upper limit, for sizes and times alike.
constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
// Times count 100-nanosecond ticks: 24 * 60 * 60 * 10,000,000 = 864,000,000,000 to a day.
constexpr std::uint64_t kDay = 864000000000ULL;
constexpr std::uint64_t kHour = kDay / 24;

// The types cover the distinct cases: several extensions, one, a bare * beside an extension, and
// no patterns at all, which makes a type that stands for folders.
DocumentTypeListPtr SampleTypes() {
  DocumentTypeListPtr types(new DocumentTypeList);
  types->AddDocumentType("Word", ".doc;.rtf");
  types->AddDocumentType("Text", ".txt");
  types->AddDocumentType("Anything", "*;.txt");
  types->AddDocumentType("Folder", "");
  return types;
}

FileKYV FileWithTimes(const std::string& name, std::uint64_t size, std::uint64_t modified) {
  FileKYV file = FileEntry(name, size);
  // The flag marks the record as carrying times; the date tests need a record with a known one.
  file.SetFlags(KYV::kHasTimes, true);
  file.SetTime(modified, 0);
  return file;
}

// The machine is in Pacific time, so a local midnight is not a UTC one.
class FileTreeFilterPrepareTest : public request_testing::OptionsManagerTest {
 protected:
  // Passes no applications, so a test that needs them calls the filter's own Prepare instead.
  bool Prepare(FileTreeFilter& filter, PathMapPtr map = PathMapPtr()) {
    return filter.Prepare(types_, nullptr, map);
  }

  DocumentTypeListPtr types_ = SampleTypes();
};

TEST_F(FileTreeFilterPrepareTest, SizeBounds) {
  // The bounds have some slack. The rows fit 1% of the size but at least 64 bytes: 1000 Kb gives
  // 10 Kb either way, while 5 Kb would give only 51 bytes and so gets 64. The lower bound stops at
  // 0 instead of wrapping round, and with kNoSize the leftover 7 Kb has no effect.
  struct Case {
    const char* name;
    std::int32_t range;
    std::int32_t kilobytes;
    std::uint64_t min;
    std::uint64_t max;
  } cases[] = {
      {"approximately 1000 Kb", FileTreeFilter::kApproximately, 1000, 990 * 1024, 1010 * 1024},
      {"approximately 0 Kb", FileTreeFilter::kApproximately, 0, 0, 64},
      {"at most 5 Kb", FileTreeFilter::kAtMost, 5, 0, 5 * 1024 + 64},
      {"at least 1 Kb", FileTreeFilter::kAtLeast, 1, 960, kAll},
      {"no size", FileTreeFilter::kNoSize, 7, 0, kAll},
  };
  for (const Case& c : cases) {
    FileTreeFilter filter;
    filter.SetSizeRange(c.range);
    filter.SetKilobytes(c.kilobytes);
    ASSERT_TRUE(Prepare(filter)) << c.name;
    EXPECT_EQ(filter.GetMinSize(), c.min) << c.name;
    EXPECT_EQ(filter.GetMaxSize(), c.max) << c.name;
  }
  // "At least" has no 4 GiB ceiling.
  FileTreeFilter at_least;
  at_least.SetSizeRange(FileTreeFilter::kAtLeast);
  at_least.SetKilobytes(1024);
  ASSERT_TRUE(Prepare(at_least));
  // 5 GiB does not fit in 32 bits, so a size cut to that width would fail here or pass by
  // accident. The 900 Kb clip is below 1024 Kb by far more than the slack.
  EXPECT_TRUE(at_least.Matches(FilePath("C:\\Video"), FileEntry("film.avi", 5ULL << 30)));
  EXPECT_FALSE(at_least.Matches(FilePath("C:\\Video"), FileEntry("clip.avi", 900 * 1024)));
}

TEST_F(FileTreeFilterPrepareTest, DateWindowsInTheMachinesTimeZone) {
  const std::uint64_t now = SystemTime::ClockTime();
  FileTreeFilter months;
  months.SetDateType(FileTreeFilter::kModified);
  months.SetDateRange(FileTreeFilter::kPreviousMonths);
  months.SetDaysOrMonths(12);
  ASSERT_TRUE(Prepare(months));
  const std::uint64_t end = months.GetEnd();
  // Prepare puts the end one hour past midnight; taking the hour off gives the midnight itself.
  const std::uint64_t midnight = end - kHour;  // the end of local today
  const win::SYSTEMTIME local(
      SystemTime(SystemTime::kLocal, SystemTime(midnight, SystemTime::kUtc)));
  // The fields are unsigned, so a sum of 0 means that hour, minute and second are each 0.
  EXPECT_EQ(local.wHour + local.wMinute + local.wSecond, 0);
  const win::SYSTEMTIME utc(SystemTime(midnight, SystemTime::kUtc));
  EXPECT_NE(utc.wHour, 0) << "the window follows the machine's zone, not UTC";
  EXPECT_LT(now, midnight);
  EXPECT_GE(now, midnight - kDay);
  // Twelve months count as 365 days back from the padded end, without a further hour at the start.
  EXPECT_EQ(end - static_cast<std::uint64_t>(months.GetStart()), 365 * kDay);

  FileTreeFilter days;
  days.SetDateType(FileTreeFilter::kModified);
  days.SetDateRange(FileTreeFilter::kPreviousDays);
  days.SetDaysOrMonths(30);
  ASSERT_TRUE(Prepare(days));
  EXPECT_EQ(static_cast<std::uint64_t>(days.GetEnd()), end);
  // Here both ends are padded: the window runs from 30 days and one hour before midnight to one
  // hour after it, hence the two hours.
  EXPECT_EQ(end - static_cast<std::uint64_t>(days.GetStart()), 30 * kDay + 2 * kHour);
  // The margins hold at whatever time of day the test runs: now is at most one day before
  // midnight, so 29 days back is within the 30 days, and 32 days back is before the start.
  EXPECT_TRUE(days.Matches(FilePath("C:\\"), FileWithTimes("new.txt", 1, now - 29 * kDay)));
  EXPECT_FALSE(days.Matches(FilePath("C:\\"), FileWithTimes("old.txt", 1, now - 32 * kDay)));

  // Between: from an hour before the local day of the start to an hour after that of the end.
  FileTreeFilter between;
  between.SetDateType(FileTreeFilter::kModified);
  between.SetDateRange(FileTreeFilter::kBetween);
  // Noon UTC is 04:00 local on the same date. The 10th thus begins at 08:00 UTC and, less an hour,
  // gives 07:00; the 12th ends at 08:00 UTC on the 13th and, with an hour more, gives 09:00.
  // Prepare replaces the times set here with these.
  between.SetStart(filter_testing::UtcTime(2026, 1, 10, 12));
  between.SetEnd(filter_testing::UtcTime(2026, 1, 12, 12));
  ASSERT_TRUE(Prepare(between));
  // Pacific standard time is 8 hours behind: local midnight is 08:00 UTC.
  EXPECT_EQ(static_cast<std::uint64_t>(between.GetStart()),
            static_cast<std::uint64_t>(filter_testing::UtcTime(2026, 1, 10, 7)));
  EXPECT_EQ(static_cast<std::uint64_t>(between.GetEnd()),
            static_cast<std::uint64_t>(filter_testing::UtcTime(2026, 1, 13, 9)));

  FileTreeFilter none;
  ASSERT_TRUE(Prepare(none));
  EXPECT_EQ(static_cast<std::uint64_t>(none.GetStart()), 0u);
  EXPECT_EQ(static_cast<std::uint64_t>(none.GetEnd()), kAll);
}

TEST_F(FileTreeFilterPrepareTest, MatchFromTheDocumentType) {
  // With a type, the match becomes a prefix to each of its patterns: report and .doc give
  // report*.doc. A bare * in the type stays a single *. Without a type, each part between
  // semicolons that ends in *.* loses its .*, so a*.* becomes a*; with a type that shortening does
  // not happen, hence *.**.txt.
  struct Case {
    const char* match;
    const char* type;
    const char* expected;
  } cases[] = {
      {"report", "Word", "report*.doc;report*.rtf"},
      {"", "Anything", "*;*.txt"},
      {"*.*", "Text", "*.**.txt"},
      {"*.*", "", "*"},
      {"a*.*;*.*;b", "", "a*;*;b"},
  };
  for (const Case& c : cases) {
    FileTreeFilter filter;
    filter.SetMatch(c.match);
    filter.SetDocumentType(c.type);
    ASSERT_TRUE(Prepare(filter)) << c.match << " " << c.type;
    EXPECT_EQ(filter.GetMatch(), c.expected) << c.match << " " << c.type;
  }

  FileTreeFilter unknown;
  unknown.SetDocumentType("Spreadsheet");
  EXPECT_FALSE(Prepare(unknown));
  EXPECT_FALSE(unknown.IsPrepared());
}

TEST_F(FileTreeFilterPrepareTest, MatchFromTheApplication) {
  EngineResources resources;
  ASSERT_TRUE(resources.IsLoaded());
  ShareableReferenceCounterPtr<SettingsTree> applications(new SettingsTree("Applications", 1));
  // The extensions sit below the application's name and the documents item, the place where
  // Prepare looks for them.
  for (const char* extension : {".doc", ".rtf"})
    applications->InsertAtPath(SettingsObject(extension), "Editor\\" + GetDocumentsItemName());

  FileTreeFilter editor;
  editor.SetApplication("Editor");
  ASSERT_TRUE(editor.Prepare(types_, applications, nullptr));
  EXPECT_EQ(editor.GetMatch(), "*.doc;*.rtf");
  // 0x10 is the Windows directory attribute. In the mask with a value of 0 it demands that the bit
  // be clear, so the filter takes files only.
  EXPECT_EQ(editor.GetAttributeMask() & 0x10, 0x10u);
  EXPECT_EQ(editor.GetAttributeValue(), 0u);

  FileTreeFilter unknown;
  unknown.SetApplication("Painter");
  EXPECT_FALSE(unknown.Prepare(types_, applications, nullptr));
  EXPECT_FALSE(unknown.IsPrepared());
}

TEST_F(FileTreeFilterPrepareTest, AttributeMasks) {
  // The mask says which attribute bits count and the value what they must be. Hidden is 0x2 and
  // system 0x4, so ignoring system files for a type with patterns gives 0x10 | 0x4 = 0x14. In the
  // last row the options add nothing to the preset mask, and the value 0x13 is cut to the mask:
  // 0x13 & 0x12 = 0x12.
  struct Case {
    const char* name;
    const char* type;
    const char* application;
    std::uint32_t preset_mask;
    bool with_list;
    bool ignore_hidden;
    bool ignore_system;
    std::uint32_t mask;
    std::uint32_t value;
  } cases[] = {
      {"type with patterns: files", "Word", "", 0, true, false, false, 0x10, 0},
      {"type without patterns: folders", "Folder", "", 0, true, false, false, 0x10, 0x10},
      {"application: files", "", "EDIT.EXE", 0, true, false, false, 0x10, 0},
      {"nothing", "", "", 0, true, false, false, 0, 0},
      {"type without a list", "Word", "", 0, false, false, false, 0, 0},
      {"ignore hidden", "", "", 0, true, true, false, 0x2, 0},
      {"ignore system", "Word", "", 0, true, false, true, 0x14, 0},
      {"preset mask wins over options", "", "", 0x12, true, true, true, 0x12, 0x12},
  };
  for (const Case& c : cases) {
    // Both options are set for each row because the manager keeps them from one row to the next.
    Manager().SetBoolOption(option_names::kIgnoreHiddenFiles, c.ignore_hidden, true);
    Manager().SetBoolOption(option_names::kIgnoreSystemFiles, c.ignore_system, true);
    FileTreeFilter filter;
    filter.SetDocumentType(c.type);
    filter.SetApplication(c.application);
    if (c.preset_mask) {
      filter.SetAttributeMask(c.preset_mask);
      filter.SetAttributeValue(0x13);
    }
    filter.Prepare(c.with_list ? types_ : nullptr, nullptr, nullptr);
    EXPECT_EQ(filter.GetAttributeMask(), c.mask) << c.name;
    EXPECT_EQ(filter.GetAttributeValue(), c.value) << c.name;
  }

  Manager().SetBoolOption(option_names::kIgnoreHiddenFiles, true, true);
  FileTreeFilter all;
  all.SetMatch("*");
  ASSERT_TRUE(Prepare(all));
  // 0x22 includes the hidden bit 0x2, which the mask requires to be clear, so the record fails
  // although * fits its name.
  EXPECT_FALSE(all.Matches(
      FilePath("C:\\"), FileKYV("secret.txt", KYV::kValue | KYV::kPresent, FileKYV::kFile, 0x22)));
  EXPECT_TRUE(all.Matches(FilePath("C:\\"), FileEntry("plain.txt")));
}

TEST_F(FileTreeFilterPrepareTest, LookInFolders) {
  // Folders compare without regard to case or a closing backslash. C:\DataX shows that sharing the
  // leading characters is not enough: the look-in folder must end at a separator. A folder above
  // it does not match either.
  struct Case {
    const char* folder;
    bool with_subfolders;
    bool without_subfolders;
  } cases[] = {
      {"C:\\Data", true, true},    {"c:\\data\\", true, true}, {"C:\\Data\\Sub", true, false},
      {"C:\\DataX", false, false}, {"C:\\", false, false},
  };
  for (bool subfolders : {true, false}) {
    FileTreeFilter filter;
    filter.SetLookIn(FilePath("C:\\Data\\"));
    filter.SetIncludeSubfolders(subfolders);
    ASSERT_TRUE(Prepare(filter));
    EXPECT_EQ(filter.GetLookInKey(), "c:\\data");
    for (const Case& c : cases) {
      EXPECT_EQ(filter.Matches(FilePath(c.folder), FileEntry("a.txt")),
                subfolders ? c.with_subfolders : c.without_subfolders)
          << c.folder << " subfolders " << subfolders;
    }
  }

  // The look-in folder of a mapping, found down the chain.
  PathMapPtr map(new PathMap);
  PathMappingPtr documents(new PathMapping(PathMapping::kFolder, 69));
  documents->SetSourcePath(FilePath("C:\\Users\\Ann\\Documents"));
  map->CreateChained()->Add(documents);
  FileTreeFilter mapped;
  // The number 69 ties the filter to the mapping above; Prepare copies that mapping's source path
  // into the look-in folder. Subfolders are included by default, so Old matches.
  mapped.SetMidLookIn(69);
  ASSERT_TRUE(Prepare(mapped, map));
  EXPECT_EQ(mapped.GetLookIn().GetString(), "C:\\Users\\Ann\\Documents");
  EXPECT_TRUE(mapped.Matches(FilePath("C:\\Users\\Ann\\Documents\\Old"), FileEntry("a.txt")));
}

TEST_F(FileTreeFilterPrepareTest, FolderFiltersAndFolderRecords) {
  FileTreeFilter folders;
  folders.SetDocumentType("Folder");
  folders.SetMatch("Sub*");
  folders.SetLookIn(FilePath("C:\\Data"));
  ASSERT_TRUE(Prepare(folders));
  // Anything below a subfolder of the look-in folder goes by that subfolder's name.
  EXPECT_TRUE(folders.Matches(FilePath("C:\\Data\\Sub\\Deeper"), FileEntry("a.txt")));
  EXPECT_FALSE(folders.Matches(FilePath("C:\\Data\\Other\\Deeper"), FileEntry("a.txt")));
  // In the look-in folder itself the ordinary rules hold: folders only.
  EXPECT_TRUE(folders.Matches(FilePath("C:\\Data"), FolderEntry("Sub2")));
  // Sub.txt fits the pattern but is a file, so the attribute test turns it down.
  EXPECT_FALSE(folders.Matches(FilePath("C:\\Data"), FileEntry("Sub.txt")));

  FileTreeFilter sized;
  sized.SetSizeRange(FileTreeFilter::kAtMost);
  sized.SetKilobytes(100);
  FileTreeFilter dated;
  dated.SetDateType(FileTreeFilter::kModified);
  dated.SetDateRange(FileTreeFilter::kPreviousDays);
  dated.SetDaysOrMonths(3650);
  for (FileTreeFilter* filter : {&sized, &dated}) {
    ASSERT_TRUE(Prepare(*filter));
    // A size or date condition rules folders out, even with bounds as wide as at most 100 Kb,
    // whose lower end is 0, or ten years.
    EXPECT_FALSE(filter->Matches(FilePath("C:\\"), FolderEntry("Data")));
  }
  EXPECT_TRUE(sized.Matches(FilePath("C:\\"), FileEntry("small.txt", 10)));
}

}  // namespace

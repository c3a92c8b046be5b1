// "GetFilters", "SetFilters", "StartFilterSearch" and "GetFilterResults" as the wizard sends them,
// on a source executor over files made on this test program's machine, and on a destination
// executor over the files of a KYV file stored from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/testing/filter_times.h"

namespace engine_client {
namespace {

namespace fs = std::filesystem;
using engine_testing::WithoutFilterTimes;

// A filter as the wizard writes one: "Name" is required and not kept.
std::string Filter(const std::string& match,
                   const std::string& look_in,
                   const std::string& more = std::string()) {
  // The extra elements go between Name and Match because order counts: a filter with Exclusive
  // after Match is refused in a test below. The texts are inserted as they stand, so a caller must
  // escape characters such as an ampersand itself.
  return "<Filter><Name>any</Name>" + more + "<Match>" + match + "</Match><LookIn>" + look_in +
         "</LookIn></Filter>";
}

// Each "<Element>text</Element>" of a body, for the element named.
std::vector<std::string> Texts(const std::string& body, const std::string& element) {
  std::vector<std::string> texts;
  // Matches an element without attributes or child elements. One written in the empty form, as in
  // <Application/>, gives no entry, so tests look for that form with find instead.
  const std::regex pattern("<" + element + ">([^<]*)</" + element + ">");
  for (std::sregex_iterator it(body.begin(), body.end(), pattern), end; it != end; ++it)
    texts.push_back((*it)[1]);
  return texts;
}

class FilterRequestsTest : public EngineClientTest {
 protected:
  void SetUp() override {
    EngineClientTest::SetUp();
    MakeFile("Filtered/a.txt", 10);
    MakeFile("Filtered/Deep/b.txt", 20);
    MakeFile("Filtered/secret.txt", 30);
    MakeFile("Filtered/c.dat", 40);
    MakeFile("top.vrn", 50);
    engine_ = CreateEngine();
    // Gives the engine the executor that the filter requests of each test work on. Get also checks
    // for a fault, so a failure here is reported before the test body starts.
    Get("CreateKYVFile", "<Path>C:\\out.kyv</Path>");
  }
  void TearDown() override {
    // The engine is let go before its files are removed and before the base class tears down, so
    // nothing it holds open outlives this point. The removals take an error code, so a file that
    // cannot be deleted does not throw out of TearDown.
    engine_ = nullptr;
    std::error_code ignored;
    fs::remove_all(machine_dir_ / "drive_c" / "Filtered", ignored);
    fs::remove(machine_dir_ / "drive_c" / "top.vrn", ignored);
    EngineClientTest::TearDown();
  }

  static void MakeFile(const std::string& relative, std::uintmax_t size) {
    const fs::path path = machine_dir_ / "drive_c" / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is closed when
    // resize_file sets its exact length. Growing it that way lets a test ask for several gigabytes
    // without writing them itself.
    std::ofstream(path) << "x";
    fs::resize_file(path, size);
  }

  Reply Send(const std::string& method, const std::string& body = std::string()) {
    return Ask(engine_.Get(), Request(method, body));
  }
  std::string Get(const std::string& method, const std::string& body = std::string()) {
    Reply reply = Send(method, body);
    // The check is not fatal: after a fault the test goes on with whatever body the reply has. A
    // test that expects a fault calls Send instead.
    EXPECT_FALSE(reply.IsFault()) << method << ": " << reply.FaultString();
    return reply.Body();
  }
  std::string Poll() { return Get("GetFilterResults"); }
  // A request queued on the engine's runner waits until the search queued before it has ended.
  void AwaitSearch() { Get(test_requests::kRunQueued); }
  std::string Hold(const char* action) {
    return Get(test_requests::kHoldFilterSearch, std::string("<Action>") + action + "</Action>");
  }

  win::ComPtr<IKYVEngine> engine_;
};

// The whole answer to a poll once the search has ended and no found file is left to hand over.
// While a search still runs with nothing new, the answer is an empty string instead.
constexpr char kFinished[] = "<Finished>true</Finished>";

TEST_F(FilterRequestsTest, AGetFiltersAnswerSentBackSetsTheSameList) {
  // Two equal filters keep one.
  Get("SetFilters", Filter("*.txt", "C:\\Filtered") +
                        Filter("*.TXT", "C:\\Filtered", "<Title>t</Title><Enabled>true</Enabled>") +
                        Filter("*.dat", "C:\\Filtered", "<Selected>false</Selected>"));
  const std::string listed = Get("GetFilters");
  // The second filter differs from the first in the case of its pattern, its Title and its Enabled
  // element, yet counts as equal. The first one stays, so the list reads *.txt and not *.TXT.
  ASSERT_EQ(Texts(listed, "Match"), (std::vector<std::string>{"*.txt", "*.dat"})) << listed;
  // The first filter was sent without Selected and reads back as true, so true is the default.
  EXPECT_EQ(Texts(listed, "Selected"), (std::vector<std::string>{"true", "false"}));

  // Sent back as the Get's response, with other names and icons, the list reads the same.
  std::string sent =
      std::regex_replace(listed, std::regex("<Name>[^<]*</Name>"), "<Name>renamed</Name>");
  sent = std::regex_replace(sent, std::regex("</Selected>"), "</Selected><Icon Index=\"3\"/>");
  // The answer goes back under its response name and is taken as a list to set. The new names are
  // dropped on reading and the added icons change nothing, so the next GetFilters must match the
  // first.
  Get("GetFiltersResponse", sent);
  EXPECT_EQ(WithoutFilterTimes(Get("GetFilters")), WithoutFilterTimes(listed));
  // With icons asked for, each filter carries the search-filter icon.
  const std::string with_icons = Get("GetFilters", "<Icon Format=\"Index\"/>");
  EXPECT_EQ(Texts(with_icons, "Match").size(), 2u);
  EXPECT_NE(with_icons.find("<Icon Index="), std::string::npos) << with_icons;

  // No Filter element empties the list.
  Get("SetFilters");
  EXPECT_EQ(Get("GetFilters"), "");
}

TEST_F(FilterRequestsTest, AnUnreadableFilterIsRefusedAndLeavesTheList) {
  const std::string kept = Filter("*.txt", "C:\\Filtered");
  Get("SetFilters", kept);
  const std::string before = WithoutFilterTimes(Get("GetFilters"));
  // Each fragment breaks one rule. The third is well formed but has a Name alone, which gives the
  // search nothing to look for.
  const struct {
    const char* name;
    std::string filters;
  } cases[] = {
      {"no Name", "<Filter><Match>*.dat</Match></Filter>"},
      {"an unexpected element",
       "<Filter><Name>n</Name><Match>*.dat</Match><Color>red</Color>"
       "</Filter>"},
      {"no condition", "<Filter><Name>n</Name></Filter>"},
      {"elements out of order",
       "<Filter><Name>n</Name><Match>*.dat</Match><Exclusive>true</Exclusive></Filter>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid *.dat filter comes before the bad one. If filters were applied as they were read, it
    // would end up in the list, so the comparison below shows that the request is refused as a
    // whole.
    Reply reply = Send("SetFilters", Filter("*.dat", "C:\\Filtered") + c.filters);
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), "87");
    EXPECT_EQ(WithoutFilterTimes(Get("GetFilters")), before);
  }
}

TEST_F(FilterRequestsTest, ReadingNormalisesDatesSizesAndTheApplication) {
  // Match stands before End and Start here, and the list is accepted, so these date elements
  // belong after it.
  Get("SetFilters",
      "<Filter><Name>n</Name><DateType>4</DateType><DateRange>3</DateRange>"
      "<SizeRange>2</SizeRange><DaysOrMonths>7</DaysOrMonths><Kilobytes>5</Kilobytes>"
      "<Application>Editor</Application><DocumentType>Text Document</DocumentType>"
      "<Match>*.txt</Match><End>2003-04-05T06:07:08</End><Start>2003-01-01T00:00:00</Start>"
      "</Filter>");
  const std::string listed = Get("GetFilters");
  // The date settings 4, 3 and 7 all come back as 0, while the size settings 2 and 5 are kept.
  EXPECT_EQ(Texts(listed, "DateType"), std::vector<std::string>{"0"});
  EXPECT_EQ(Texts(listed, "DateRange"), std::vector<std::string>{"0"});
  EXPECT_EQ(Texts(listed, "DaysOrMonths"), std::vector<std::string>{"0"});
  EXPECT_EQ(Texts(listed, "SizeRange"), std::vector<std::string>{"2"});
  EXPECT_EQ(Texts(listed, "Kilobytes"), std::vector<std::string>{"5"});
  EXPECT_NE(listed.find("<Application/>"), std::string::npos) << listed;
  EXPECT_EQ(Texts(listed, "DocumentType"), std::vector<std::string>{"Text Document"});
  EXPECT_EQ(Texts(listed, "End").size(), 1u);
  // An End element is still written, but with another value than the one sent. The test does not
  // fix that value, just that the sent date is gone.
  EXPECT_NE(Texts(listed, "End")[0], "2003-04-05T06:07:08") << "the date fields were cleared";
}

TEST_F(FilterRequestsTest, ASearchHandsOverWhatItFoundThenFinished) {
  EXPECT_EQ(Poll(), kFinished) << "before any search";

  // An empty filter list searches nothing.
  Get("StartFilterSearch");
  AwaitSearch();
  EXPECT_EQ(Poll(), kFinished);

  // Of the three .txt files under Filtered, the exclusive filter takes out secret.txt and leaves
  // a.txt and b.txt from Deep. The *.dat filter is not selected, so c.dat is not found. The *.vrn
  // filter looks in the root alone and adds top.vrn.
  Get("SetFilters", Filter("*.txt", "C:\\Filtered") +
                        Filter("*.dat", "C:\\Filtered", "<Selected>false</Selected>") +
                        Filter("secret*", "C:\\Filtered", "<Exclusive>true</Exclusive>") +
                        Filter("*.vrn", "C:\\", "<IncludeSubfolders>false</IncludeSubfolders>"));
  EXPECT_EQ(Get("StartFilterSearch"), "");
  AwaitSearch();
  const std::string found = Poll();
  std::vector<std::string> names = Texts(found, "Name");
  // Sorted because the test makes no demand on the order in which files are found.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "top.vrn"})) << found;
  // The search has ended by now, yet a poll that hands over files does not say so. A client must
  // poll again to learn that it is finished, and may go on polling and get the same answer.
  EXPECT_EQ(found.find(kFinished), std::string::npos);
  EXPECT_NE(found.find("<Name>top.vrn</Name><Title>top.vrn</Title><Icon>Nothing by nothing.</Icon>"
                       "<ParentFolder>C:\\</ParentFolder><FileSize>50</FileSize>"
                       "<FileSizeText>50 bytes</FileSizeText><FileModified>"),
            std::string::npos)
      << found;
  EXPECT_NE(found.find("<ParentFolder>C:\\Filtered\\Deep</ParentFolder>"), std::string::npos)
      << found;
  EXPECT_EQ(Poll(), kFinished);
  EXPECT_EQ(Poll(), kFinished);
}

TEST_F(FilterRequestsTest, FileSizeTextsTruncateTenthsAndShowLargeFilesInGb) {
  // A unit starts at its exact power of 1024, and tenths are cut, not rounded: 1048575 / 1024 is
  // 1023.999 and reads 1023.9 Kb. The last two sizes do not fit in 32 bits; cut to 32 bits,
  // 5368709120 would read as 1 Gb and 4294967296 as 0.
  const struct {
    const char* name;
    std::uintmax_t size;
    const char* text;
  } cases[] = {
      {"s1.bin", 1023, "1023 bytes"},      {"s2.bin", 1024, "1.0 Kb"},
      {"s3.bin", 1536, "1.5 Kb"},          {"s4.bin", 1048575, "1023.9 Kb"},
      {"s5.bin", 1048576, "1.0 Mb"},       {"s6.bin", 5368709120ULL, "5.0 Gb"},
      {"s7.bin", 4294967296ULL, "4.0 Gb"},
  };
  for (const auto& c : cases)
    MakeFile(std::string("Filtered/Sizes/") + c.name, c.size);
  Get("SetFilters", Filter("*.bin", "C:\\Filtered\\Sizes"));
  Get("StartFilterSearch");
  AwaitSearch();
  const std::string found = Poll();
  for (const auto& c : cases) {
    EXPECT_NE(found.find(std::string("<Name>") + c.name + "</Name>"), std::string::npos) << c.name;
    // Number and text are looked for as one string, so a right text beside a wrong size does not
    // pass. The sizes all differ, so each string can belong to one file alone.
    const std::string size = std::string("<FileSize>") + std::to_string(c.size) +
                             "</FileSize><FileSizeText>" + c.text + "</FileSizeText>";
    EXPECT_NE(found.find(size), std::string::npos) << size << "\n" << found;
  }
}

TEST_F(FilterRequestsTest, TimesOutsideThirtyTwoBitSecondsKeepTheirDate) {
  // 1965 lies before 1970, so an unsigned count of seconds cannot hold it, and 2050 lies past
  // January 2038, where a signed 32-bit count ends.
  const struct {
    const char* name;
    std::chrono::sys_days day;
    const char* written;
  } cases[] = {
      {"old.old", std::chrono::year(1965) / 3 / 4, "1965-03-04T05:06:07"},
      {"far.old", std::chrono::year(2050) / 6 / 1, "2050-06-01T05:06:07"},
  };
  for (const auto& c : cases) {
    MakeFile(std::string("Filtered/Times/") + c.name, 1);
    // The time is built in UTC, and the expected text has the same 05:06:07, so the test expects
    // no shift to a local time zone.
    const auto time =
        c.day + std::chrono::hours(5) + std::chrono::minutes(6) + std::chrono::seconds(7);
    fs::last_write_time(machine_dir_ / "drive_c" / "Filtered" / "Times" / c.name,
                        std::chrono::file_clock::from_sys(time));
  }
  Get("SetFilters", Filter("*.old", "C:\\Filtered\\Times"));
  Get("StartFilterSearch");
  AwaitSearch();
  const std::string found = Poll();
  for (const auto& c : cases) {
    EXPECT_NE(found.find(std::string("<Name>") + c.name + "</Name>"), std::string::npos) << found;
    EXPECT_NE(found.find(std::string("<FileModified>") + c.written + "</FileModified>"),
              std::string::npos)
        << found;
  }
}

TEST_F(FilterRequestsTest, ARequestThatResetsTheStatusDoesNotFinishARunningSearch) {
  Get("SetFilters", Filter("*.txt", "C:\\Filtered"));
  // The hold is set before the search starts; set later, the search could pass its first find, or
  // end, without stopping.
  Hold("Hold");
  Get("StartFilterSearch");
  // Waits up to 20 seconds for the search to reach the hold, so the polls below meet a search that
  // surely runs. A search that never gets there answers false, and the test stops here.
  ASSERT_EQ(Hold("AwaitHeld"), "<Held>true</Held>");
  // The search holds after its first find, which the first poll hands over; while it is held,
  // nothing new comes.
  EXPECT_EQ(Texts(Poll(), "ParentFolder").size(), 1u);
  EXPECT_EQ(Poll(), "");
  // This request resets the status. If the end of a search were read from that status, the next
  // poll would wrongly answer finished.
  Get("GetFilters");
  EXPECT_EQ(Poll(), "") << "the search still runs";
  // Release has to come before AwaitSearch: the queued request waits behind the held search, and
  // would sit there until the hold ran out.
  Hold("Release");
  AwaitSearch();
  EXPECT_EQ(Texts(Poll(), "ParentFolder").size(), 2u) << "the rest of a.txt, b.txt, secret.txt";
  EXPECT_EQ(Poll(), kFinished);
}

TEST_F(FilterRequestsTest, CancelStopsTheSearchAndKeepsWhatWasFound) {
  Get("SetFilters", Filter("*.txt", "C:\\Filtered"));
  Hold("Hold");
  Get("StartFilterSearch");
  ASSERT_EQ(Hold("AwaitHeld"), "<Held>true</Held>");
  // The answer comes once the search has stopped.
  Get("Cancel");
  // Takes the hook out again, so that a later search is not held.
  Hold("Release");
  const std::string found = Poll();
  // Three files match, but the search was stopped at its first find, so one is handed over and the
  // next poll reports the end.
  EXPECT_EQ(Texts(found, "ParentFolder").size(), 1u) << found;
  EXPECT_EQ(Poll(), kFinished);
}

}  // namespace
}  // namespace engine_client

/*
 * Checks a list that collects search results and the text and XML forms of one result. OnFileFound
 * adds results on the searching side and TakeResults hands them over and empties the list.
 * BeginSearch ties the list to a status, which IsFinished then reports, and drops whatever was
 * left over. The size and time texts that FormatFileSize and FormatFileTime build also appear
 * inside the XML of a result.
 */
#include "engine/files/filter_results_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/tests/filter_test_support.h"
#include "shared/process/status.h"

namespace {

using filter_testing::UtcTime;

class FilterResultsListTest : public IconMachineTest {};

// The sizes sit on both sides of each unit change. Digits past the first decimal are cut, not
// rounded: 1048575 / 1024 is 1023.999, which gives 1023.9 Kb rather than 1024.0 Kb.
TEST_F(FilterResultsListTest, FileSizesTruncateToOneDecimalInTheirUnit) {
  const struct {
    std::uint64_t size;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 Kb"},
      {1536, "1.5 Kb"},
      {1048575, "1023.9 Kb"},
      {1048576, "1.0 Mb"},
      {0x3FFFFFFF, "1023.9 Mb"},
      {0x40000000, "1.0 Gb"},
      {5ULL << 30, "5.0 Gb"},
      {(5ULL << 30) + (1ULL << 29), "5.5 Gb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFileSize(c.size), c.text) << c.size;
}

TEST_F(FilterResultsListTest, ResultsAreTakenOnceInArrivalOrder) {
  FilterResultsList list;
  FileKYV letter("a.doc", KYV::kPresent, FileKYV::kFile);
  FileKYV data("Data", KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
  list.OnFileFound("C:\\Data", letter);
  list.OnFileFound("C:\\", data);

  const std::vector<FilterResult> taken = list.TakeResults();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].GetFolder().GetString(), "C:\\Data");
  EXPECT_EQ(taken[0].GetRecord().GetName(), "a.doc");
  EXPECT_EQ(taken[1].GetFolder().GetString(), "C:\\");
  EXPECT_EQ(taken[1].GetRecord().GetType(), FileKYV::kFolder);
  EXPECT_TRUE(list.TakeResults().empty());
}

TEST_F(FilterResultsListTest, FinishedFollowsTheStatusOfTheCurrentSearch) {
  FilterResultsList list;
  // With no search begun there is no status to ask, and the list counts as finished.
  EXPECT_TRUE(list.IsFinished());

  list.OnFileFound("C:\\", FileKYV("old.txt", KYV::kPresent, FileKYV::kFile));
  StatusPtr status(new Status(0, 100));
  status->SetFinished(true);
  list.BeginSearch(StatusSignal(status));
  EXPECT_FALSE(list.IsFinished()) << "a search begins unfinished, whatever its status held";
  EXPECT_TRUE(list.TakeResults().empty()) << "an earlier search's results are dropped";

  status->SetFinished(true);
  EXPECT_TRUE(list.IsFinished());

  list.BeginSearch(StatusSignal(status));
  // EndSearch marks the shared status itself, so its other holders see the end too.
  list.EndSearch();
  EXPECT_TRUE(list.IsFinished());
  EXPECT_TRUE(status->IsFinished());
}

TEST_F(FilterResultsListTest, ResultXmlHoldsTheElementsInOrder) {
  FileKYV record("a.doc", KYV::kPresent, FileKYV::kFile, 0x20, "Letter");
  record.SetSize(1536);
  const Talvora::SystemTime modified = UtcTime(2003, 4, 5, 6);
  record.SetTime(static_cast<std::uint64_t>(modified), 0);
  const FilterResult result(FilePath("C:\\Data"), record);

  const std::string xml = WriteXml([&](XMLArchive& archive) { result.SerializeXML(archive); });
  EXPECT_EQ(xml,
            "<Name>a.doc</Name><Title>Letter</Title><Icon>Nothing by nothing.</Icon>"
            "<ParentFolder>C:\\Data</ParentFolder><FileSize>1536</FileSize>"
            "<FileSizeText>1.5 Kb</FileSizeText>"
            "<FileModified>2003-04-05T06:00:00</FileModified><FileModifiedText>" +
                FormatFileTime(modified) + "</FileModifiedText>");
  // The expected XML above takes its time text from FormatFileTime as well, so this separate check
  // is what shows that the text holds the real year.
  EXPECT_NE(FormatFileTime(modified).find("2003"), std::string::npos);

  const XMLDOMDocument document = xml_test::Load("<r/>");
  // An archive opened for reading must leave both the result and the element as they were.
  XMLArchive reading(document.GetDocumentElement(), true, false);
  result.SerializeXML(reading);
  EXPECT_EQ(xml_test::Xml(document.GetDocumentElement()), "<r/>");
}

TEST_F(FilterResultsListTest, DefaultResultIsAnUnnamedFolder) {
  const FilterResult result;
  EXPECT_TRUE(result.GetFolder().GetString().empty());
  EXPECT_TRUE(result.GetRecord().GetName().empty());
  EXPECT_EQ(result.GetRecord().GetFlags() & 0xFF, KYV::kPresent);
  EXPECT_EQ(result.GetRecord().GetType(), FileKYV::kFolder);
  EXPECT_EQ(result.GetRecord().GetAttributes(), FileKYV::kDirectoryAttribute);
}

}  // namespace

/*
 * Exercises the filter list in memory, in its binary and XML forms, and in the two operations that
 * bring filters in from elsewhere: merging and collecting from a path map. The list holds shared
 * pointers, so several checks compare addresses with get() to tell one shared filter from two
 * equal ones. Equality decides what adding, reading and merging keep, and patterns that differ
 * only in case count as equal. Matches gives the patterns in list order, so checks built on it
 * cover order as well as content.
 */
#include "engine/files/file_tree_filter_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/files/document_type_list.h"
#include "engine/files/tests/filter_test_support.h"
#include "engine/settings/settings_tree.h"
#include "platform/win/error.h"

namespace {

using filter_testing::Bytes;

FileTreeFilterPtr MatchFilter(const std::string& match) {
  FileTreeFilterPtr filter(new FileTreeFilter);
  filter->SetMatch(match);
  return filter;
}

std::vector<std::string> Matches(const FileTreeFilterList& list) {
  std::vector<std::string> matches;
  for (const FileTreeFilterPtr& filter : list.GetFilters())
    matches.push_back(filter->GetMatch());
  return matches;
}

class FileTreeFilterListTest : public IconMachineTest {
 protected:
  // Reads `xml` (the elements of a list) into `list`; the XMLArchiveException's error, or 0.
  static std::uint32_t ReadXml(const std::string& xml, FileTreeFilterList& list) {
    // The list reads a run of sibling elements, so they need one root to form a document; the
    // archive starts from that root.
    const XMLDOMDocument document = xml_test::Load("<r>" + xml + "</r>");
    XMLArchive archive(document.GetDocumentElement(), true, false);
    try {
      list.SerializeXML(archive);
    } catch (const XMLArchiveException& e) {
      // What was read before the throw stays in the list, and callers look at it after getting the
      // error back.
      EXPECT_EQ(e.GetCode(), XMLArchiveException::kReadFailed);
      return e.GetError();
    }
    return 0;
  }
};

TEST_F(FileTreeFilterListTest, AddUniqueKeepsTheFirstAndCopiesShare) {
  FileTreeFilterList list;
  FileTreeFilterPtr first = MatchFilter("*.txt");
  EXPECT_EQ(list.AddUnique(first).get(), first.get());
  // An equal filter is not added; the caller gets the instance already held, so *.TXT yields the
  // *.txt filter and the first spelling stays.
  EXPECT_EQ(list.AddUnique(MatchFilter("*.TXT")).get(), first.get());
  list.AddUnique(MatchFilter("*.doc"));
  EXPECT_EQ(Matches(list), (std::vector<std::string>{"*.txt", "*.doc"}));

  // The copy has its own sequence but the same filter objects: adding and sorting below touch the
  // copy alone, while a change to a filter would show through both lists.
  FileTreeFilterList copy(list);
  EXPECT_EQ(copy.GetFilters()[0].get(), first.get());

  FileTreeFilterPtr exclusive = MatchFilter("*.zip");
  exclusive->SetExclusive(true);
  FileTreeFilterPtr parent = MatchFilter("*.aaa");
  parent->SetUseParentFolder(true);
  copy.AddUnique(parent);
  copy.AddUnique(exclusive);
  copy.Sort();
  // The exclusive filter leads although *.zip would come last by pattern; the other three follow
  // in pattern order, not in the order they were added.
  EXPECT_EQ(Matches(copy), (std::vector<std::string>{"*.zip", "*.aaa", "*.doc", "*.txt"}));
}

TEST_F(FileTreeFilterListTest, ArchiveFormDropsDuplicatesOnReading) {
  FileTreeFilterPtr text = MatchFilter("*.txt");
  FileTreeFilterPtr docs = MatchFilter("*.doc");
  FileTreeFilterList list;
  list.AddUnique(text);
  list.AddUnique(docs);

  // The form is the tag, the count, then the filters' own records back to back. The records come
  // from the filters' Serialize, so this pins down the list's framing and not the layout of a
  // filter.
  Bytes expected;
  filter_testing::PutTag(expected, "FFL0");
  filter_testing::PutLong(expected, 2);
  for (const FileTreeFilterPtr& filter : {text, docs}) {
    const Bytes record = filter_testing::Store([&](mfc::CArchive& a) { filter->Serialize(a); });
    expected.insert(expected.end(), record.begin(), record.end());
  }
  EXPECT_EQ(filter_testing::Store([&](mfc::CArchive& a) { list.Serialize(a); }), expected);

  // Two equal filters read as one; reading replaces what the list held.
  Bytes doubled;
  filter_testing::PutTag(doubled, "FFL0");
  // The count is that of the stored records, 2, even though one filter survives the reading.
  filter_testing::PutLong(doubled, 2);
  const Bytes record = filter_testing::Store([&](mfc::CArchive& a) { text->Serialize(a); });
  for (int i = 0; i < 2; ++i)
    doubled.insert(doubled.end(), record.begin(), record.end());
  FileTreeFilterList read;
  read.AddUnique(MatchFilter("*.old"));
  filter_testing::Load(doubled, [&](mfc::CArchive& a) { read.Serialize(a); });
  EXPECT_EQ(Matches(read), (std::vector<std::string>{"*.txt"}));

  Bytes wrong = expected;
  // Changes the last character of the tag, FFL0 to FFL1, and leaves the rest readable, so the tag
  // alone causes the refusal.
  wrong[3] = '1';
  EXPECT_EQ(filter_testing::ReadCause(wrong, [&](mfc::CArchive& a) { read.Serialize(a); }),
            mfc::CArchiveException::badSchema);
  // The refused read leaves the earlier contents in place; had it gone on, *.doc would be here
  // too.
  EXPECT_EQ(Matches(read), (std::vector<std::string>{"*.txt"}));
}

TEST_F(FileTreeFilterListTest, XmlFormOfAFilter) {
  FileTreeFilterPtr filter = MatchFilter("*.doc");
  filter->SetLookIn(FilePath("C:\\Data"));
  filter->SetDateType(FileTreeFilter::kModified);
  filter->SetDateRange(FileTreeFilter::kBetween);
  filter->SetStart(filter_testing::UtcTime(2026, 1, 2, 3));
  filter->SetEnd(filter_testing::UtcTime(2026, 2, 3, 4));
  FileTreeFilterList list;
  list.AddUnique(filter);
  // Selected and IncludeSubfolders come out true without being set, so those are a new filter's
  // defaults. End is written before Start, and the hours stay as given in UTC: hour 3 becomes
  // T03:00:00.
  const std::string xml = WriteXml([&](XMLArchive& archive) { list.SerializeXML(archive); });
  EXPECT_EQ(
      xml,
      "<Filter><Name>\"*.doc\" files modified between 01/02/26 and 02/03/26 in "
      "\"C:\\Data\" and subfolders</Name><Selected>true</Selected><Exclusive>false</Exclusive>"
      "<DateType>1</DateType><DateRange>1</DateRange><SizeRange>0</SizeRange>"
      "<MidLookIn>0</MidLookIn><DaysOrMonths>0</DaysOrMonths><Kilobytes>0</Kilobytes>"
      "<UseParentFolder>false</UseParentFolder><IncludeSubfolders>true</IncludeSubfolders>"
      "<Application/><DocumentType/><Match>*.doc</Match>"
      "<LookIn>C:\\Data</LookIn><End>2026-02-03T04:00:00</End>"
      "<Start>2026-01-02T03:00:00</Start></Filter>");

  FileTreeFilterList read;
  ASSERT_EQ(ReadXml(xml, read), 0u);
  ASSERT_EQ(read.GetCount(), 1u);
  // The description shows days only, so the start is also compared as a raw number; a lost hour
  // would otherwise go unnoticed.
  EXPECT_EQ(read.GetFilters()[0]->GetDescription(), filter->GetDescription());
  EXPECT_EQ(static_cast<std::uint64_t>(read.GetFilters()[0]->GetStart()),
            static_cast<std::uint64_t>(filter->GetStart()));
}

TEST_F(FileTreeFilterListTest, XmlReadingRules) {
  // Elements may be left out but not moved: Selected after Match is refused with the same error as
  // the unknown Colour. A filter with nothing to match by gets the other error,
  // ERROR_INVALID_DATA.
  struct Case {
    const char* name;
    const char* elements;
    std::uint32_t error;
  } cases[] = {
      {"only Name and Selected", "<Name/><Selected>1</Selected>", win::ERROR_INVALID_DATA},
      {"only Match", "<Name/><Match>*.txt</Match>", 0},
      {"ignored elements",
       "<Name/><Title>t</Title><Enabled>1</Enabled><Icon>3</Icon><Match>x</Match>", 0},
      {"trailing element", "<Name/><Match>*.txt</Match><Colour>red</Colour>",
       win::ERROR_INVALID_PARAMETER},
      {"out of order", "<Name/><Match>*.txt</Match><Selected>1</Selected>",
       win::ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    FileTreeFilterList list;
    EXPECT_EQ(ReadXml(std::string("<Filter>") + c.elements + "</Filter>", list), c.error) << c.name;
    // A filter that fails is not added half read, so an error goes with an empty list.
    EXPECT_EQ(list.GetCount(), c.error ? 0u : 1u) << c.name;
  }

  FileTreeFilterList list;
  // A document type is enough without a Match. Conflicting or unusable values are mended, not
  // refused: the type wins over the application, and the date and size ranges fall back to 0
  // together with their amounts, 3 and 5.
  ASSERT_EQ(ReadXml("<Filter><Name/><DateType>4</DateType><DateRange>2</DateRange>"
                    "<SizeRange>9</SizeRange><DaysOrMonths>3</DaysOrMonths><Kilobytes>5</Kilobytes>"
                    "<Application>EDIT.EXE</Application><DocumentType>Word</DocumentType></Filter>",
                    list),
            0u);
  const FileTreeFilter& read = *list.GetFilters()[0];
  EXPECT_EQ(read.GetApplication(), "");
  EXPECT_EQ(read.GetDocumentType(), "Word");
  EXPECT_EQ(read.GetDateRange(), 0);
  EXPECT_EQ(read.GetDaysOrMonths(), 0);
  EXPECT_EQ(read.GetSizeRange(), 0);
  EXPECT_EQ(read.GetKilobytes(), 0);

  // A failing filter keeps those read before it.
  FileTreeFilterList partly;
  // The second filter has only a name and ends the reading, so b is not reached.
  EXPECT_EQ(ReadXml("<Filter><Name/><Match>a</Match></Filter><Filter><Name/></Filter>"
                    "<Filter><Name/><Match>b</Match></Filter>",
                    partly),
            win::ERROR_INVALID_DATA);
  EXPECT_EQ(Matches(partly), (std::vector<std::string>{"a"}));
}

TEST_F(FileTreeFilterListTest, MergeFromDropsFailedAndDuplicateFilters) {
  DocumentTypeListPtr types(new DocumentTypeList);
  types->AddDocumentType("Word", ".doc");
  ShareableReferenceCounterPtr<SettingsTree> applications(new SettingsTree("Application", 1));
  PathMapPtr map(new PathMap);

  FileTreeFilterList list;
  list.AddUnique(MatchFilter("*.txt"));
  FileTreeFilterList other;
  other.AddUnique(MatchFilter("*.TXT"));
  // Both this filter and the Word one have an empty match; their document types keep them from
  // being equal.
  FileTreeFilterPtr unknown = MatchFilter("");
  unknown->SetDocumentType("Spreadsheet");
  other.AddUnique(unknown);
  FileTreeFilterPtr word = MatchFilter("");
  word->SetDocumentType("Word");
  other.AddUnique(word);

  // Afterwards the source holds just the filters that were really added: *.TXT is already in the
  // list, and Spreadsheet is not among the types, so only the Word filter remains, shared by both
  // lists.
  list.MergeFrom(other, types, applications, map);
  ASSERT_EQ(other.GetCount(), 1u);
  EXPECT_EQ(other.GetFilters()[0].get(), word.get());
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetFilters()[1].get(), word.get());
  EXPECT_FALSE(word->IsPrepared()) << "a copy is prepared, not the filter";

  // Without all three inputs nothing is prepared, so an unknown type stays.
  FileTreeFilterList unchecked;
  unchecked.AddUnique(unknown);
  // The missing applications tree turns the check off, so Spreadsheet joins *.txt and Word, making
  // three.
  list.MergeFrom(unchecked, types, nullptr, map);
  EXPECT_EQ(list.GetCount(), 3u);
}

TEST_F(FileTreeFilterListTest, CollectFromPathMapSharesOneInstance) {
  PathMapPtr map(new PathMap);
  PathMappingPtr first(new PathMapping(PathMapping::kFileDestination, 0));
  first->SetFilter(MatchFilter("*.doc"));
  map->Add(first);
  PathMappingPtr second(new PathMapping(PathMapping::kFileDestination, 0));
  second->SetFilter(MatchFilter("*.DOC"));
  // The second mapping sits in a chained map, which shows that collecting follows the chain.
  map->CreateChained()->Add(second);
  map->Add(PathMappingPtr(new PathMapping(PathMapping::kScript, 0)));

  FileTreeFilterList list;
  // Equal filters are merged by pointing both mappings at the instance in the list, so a later
  // change, such as selecting it, reaches both. Collected filters start unselected, unlike new
  // ones.
  EXPECT_TRUE(list.CollectFromPathMap(*map));
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_FALSE(list.GetFilters()[0]->IsSelected());
  EXPECT_EQ(first->GetFilter().get(), list.GetFilters()[0].get());
  EXPECT_EQ(second->GetFilter().get(), list.GetFilters()[0].get());

  PathMapPtr empty(new PathMap);
  // The result tells whether this map supplied filters; the list still holds one from before.
  EXPECT_FALSE(list.CollectFromPathMap(*empty));
}

}  // namespace

/*
 * Checks a list that holds document types and applications as two separate sorted collections,
 * where a name owns a set of file patterns. Entries are added piecemeal and joined by name
 * regardless of case, then read back through iterators and JoinPatterns. Serialize both stores and
 * loads, and the tag at the start of the archive decides whether applications are part of it.
 * Merge takes over types alone. The tests share one sample list, so a change to it shifts the
 * expected values in all of them.
 */
#include "engine/files/document_type_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/files/tests/filter_test_support.h"

namespace {

using filter_testing::Bytes;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Takes the iterator by value and walks it to the end; an iterator that starts out invalid gives
// no entries.
Entries Listed(DocumentTypeList::Iterator position) {
  Entries entries;
  for (; position.IsValid(); ++position)
    entries.emplace_back(position->name, DocumentTypeList::JoinPatterns(position));
  return entries;
}

DocumentTypeListPtr Sample() {
  DocumentTypeListPtr list(new DocumentTypeList);
  list->AddDocumentType("Word Document", ".doc");
  // Joins the entry above, whose spelling of the name wins. The empty piece between the semicolons
  // is dropped and the bare "rtf" gains its dot, giving "*.doc;*.DOT;*.rtf".
  list->AddDocumentType("word document", ".DOT;;rtf");
  list->AddDocumentType("Archive", ".tar.gz;.zip");
  list->AddDocumentType("Folder", "");
  // Only the file name counts for an application, so this path and the bare "winword.exe" below
  // end up as one entry.
  list->AddApplication("C:\\Program Files\\Office\\WINWORD.EXE", ".doc");
  list->AddApplication("winword.exe", ".rtf");
  list->AddApplication("NOTEPAD.EXE", ".txt");
  return list;
}

TEST(DocumentTypeListTest, SortedTypesAndApplicationsWithTheirPatterns) {
  DocumentTypeListPtr list = Sample();
  EXPECT_EQ(Listed(list->GetDocumentTypes()), (Entries{{"Archive", "*.tar.gz;*.zip"},
                                                       {"Folder", ""},
                                                       {"Word Document", "*.doc;*.DOT;*.rtf"}}));
  EXPECT_EQ(Listed(list->GetApplications()),
            (Entries{{"NOTEPAD.EXE", "*.txt"}, {"WINWORD.EXE", "*.doc;*.rtf"}}));
  EXPECT_TRUE(list->FindDocumentType("WORD DOCUMENT").IsValid());
  EXPECT_FALSE(list->FindDocumentType("Spreadsheet").IsValid());
  // JoinPatterns accepts the invalid iterator of a failed search and returns an empty text.
  EXPECT_EQ(DocumentTypeList::JoinPatterns(list->FindDocumentType("Spreadsheet")), "");
  EXPECT_EQ(DocumentTypeList::JoinPatterns(list->FindApplication("D:\\Other\\Notepad.exe")),
            "*.txt");
  EXPECT_FALSE(list->IsEmpty());
  EXPECT_TRUE(DocumentTypeList().IsEmpty());
}

TEST(DocumentTypeListTest, ArchiveRoundTripAndTypesOnlyForm) {
  win::testing::TestMachine machine;
  DocumentTypeListPtr list = Sample();
  const Bytes bytes = filter_testing::Store([&](mfc::CArchive& a) { list->Serialize(a); });
  Bytes expected;
  filter_testing::PutTag(expected, "DTL1");
  // Three types follow as name and pattern texts. "Folder" has no patterns but still writes an
  // empty text, which keeps the pairs aligned.
  filter_testing::PutLong(expected, 3);
  for (const char* text :
       {"Archive", "*.tar.gz;*.zip", "Folder", "", "Word Document", "*.doc;*.DOT;*.rtf"})
    filter_testing::PutText(expected, text);
  filter_testing::PutLong(expected, 2);
  for (const char* text : {"NOTEPAD.EXE", "*.txt", "WINWORD.EXE", "*.doc;*.rtf"})
    filter_testing::PutText(expected, text);
  EXPECT_EQ(bytes, expected);

  DocumentTypeListPtr read(new DocumentTypeList);
  filter_testing::Load(bytes, [&](mfc::CArchive& a) { read->Serialize(a); });
  EXPECT_EQ(Listed(read->GetDocumentTypes()), Listed(list->GetDocumentTypes()));
  EXPECT_EQ(Listed(read->GetApplications()), Listed(list->GetApplications()));

  // "DTL0" carries types only; read types replace the held ones, applications stay.
  Bytes types_only;
  filter_testing::PutTag(types_only, "DTL0");
  filter_testing::PutLong(types_only, 1);
  filter_testing::PutText(types_only, "Text");
  filter_testing::PutText(types_only, "*.txt");
  filter_testing::Load(types_only, [&](mfc::CArchive& a) { read->Serialize(a); });
  EXPECT_EQ(Listed(read->GetDocumentTypes()), (Entries{{"Text", "*.txt"}}));
  EXPECT_EQ(Listed(read->GetApplications()), Listed(list->GetApplications()));

  // Another tag leaves the list untouched.
  Bytes wrong = types_only;
  // Alters the digit of the tag, so neither known form matches while the rest of the data stays
  // readable.
  wrong[3] = '2';
  EXPECT_EQ(filter_testing::ReadCause(wrong, [&](mfc::CArchive& a) { read->Serialize(a); }),
            mfc::CArchiveException::badSchema);
  EXPECT_EQ(Listed(read->GetDocumentTypes()), (Entries{{"Text", "*.txt"}}));
}

TEST(DocumentTypeListTest, MergeCopiesMissingTypesOnly) {
  DocumentTypeListPtr list(new DocumentTypeList);
  // The sample also has a "Folder", without patterns; the entry already held must keep its "*.x".
  list->AddDocumentType("Folder", ".x");
  list->Merge(*Sample());
  EXPECT_EQ(Listed(list->GetDocumentTypes()), (Entries{{"Archive", "*.tar.gz;*.zip"},
                                                       {"Folder", "*.x"},
                                                       {"Word Document", "*.doc;*.DOT;*.rtf"}}));
  // The sample has two applications, and none of them may come across.
  EXPECT_FALSE(list->GetApplications().IsValid());
}

}  // namespace

/*
 * Exercises the file catalog from lookup to archive: how entries are told apart, when a lookup
 * lists a folder, how children are laid out in the index, and which saved catalogs open. The tests
 * fill a catalog through Change, through a listing Find on a scripted disk that records the
 * folders it was asked for, or straight through the store. Results are read back through
 * iterators, or from the raw index and the saved bytes where the layout matters. The archive tests
 * load those bytes into a second catalog, so what they find there comes from the archive alone.
 */
#include "engine/storage/file_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/tests/catalog_test_support.h"
#include "engine/storage/tests/file_test_support.h"

namespace {

using Script = ScriptedFileList::Script;

// Next steps among siblings, so the names come in the catalog's own order, not in the order a
// script supplied them.
std::vector<std::string> ChildNames(KYVConstIterator& parent) {
  std::vector<std::string> names;
  for (KYVConstIteratorPtr child = parent.GetChildren(); child->IsValid(); child->Next())
    names.push_back(child->Get().GetName());
  return names;
}

// The third word of the node that starts the children of the folder: -1 for a block.
std::int32_t FirstChildDataWord(FileCatalog& catalog, const std::string& folder) {
  CatalogPosition position = catalog.FindPosition(FilePath(folder), 0, false, false);
  CatalogSlot slot;
  // -2 stands for a failed lookup or a folder without children. It differs from the -1 of a block
  // and is below zero, so neither the check for a block nor the one for a chain can pass by
  // mistake.
  if (!catalog.GetStore().ReadSlot(position, slot) || slot.first_child < 0)
    return -2;
  std::int32_t word = 0;
  mfc::CMemFile& index = catalog.GetStore().GetIndexFile();
  // first_child is an offset into the index file, and the words are 4 bytes wide, so the third
  // starts 8 bytes on.
  index.Seek(slot.first_child + 8, mfc::CFile::begin);
  index.Read(&word, 4);
  return word;
}

TEST(FileCatalogTest, FileAndFolderOfOneNameAreTwoEntries) {
  auto catalog = MakeFileCatalog();
  catalog->Change(FilePath("C:"), FolderEntry("report"));
  catalog->Change(FilePath("C:"), FileEntry("report", 5));
  KYVConstIteratorPtr folder = catalog->Find(FilePath("C:\\report"), 0, false, false);
  KYVConstIteratorPtr file = catalog->Find(FilePath("C:\\report"), 1, false, false);
  ASSERT_TRUE(folder->IsValid());
  ASSERT_TRUE(file->IsValid());
  EXPECT_FALSE(folder->IsSamePosition(*file));
  EXPECT_EQ(folder->Get().GetFlags() & KYV::kValue, 0u);
  EXPECT_EQ(file->Get().GetSize(), 5u);
  EXPECT_EQ(catalog->Find(FilePath("C:"), 0, false, false)->GetChildCount(), 2);
}

TEST(FileCatalogTest, LookupMakesMissingFoldersInAListedCatalogOnly) {
  auto script = std::make_shared<Script>();
  // The key is the path in capitals. The script has no listing for C:\A, so B cannot come from
  // there: the lookup has to make both folders itself.
  script->children["C:\\A\\B"] = {FileEntry("x.txt", 3), FileEntry("y.txt")};
  auto listed = MakeFileCatalog(script);
  listed->Change(FilePath(""), FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "C:"));

  KYVConstIteratorPtr found = listed->Find(FilePath("C:\\A\\B\\x.txt"), 1, true, false);
  ASSERT_TRUE(found->IsValid());
  EXPECT_EQ(found->Get().GetSize(), 3u);
  // The top level was listed when C: was added; of the folders on the way, only B.
  EXPECT_EQ(script->listed, (std::vector<std::string>{"", "C:\\A\\B"}));
  for (const char* path : {"C:\\A", "C:\\A\\B"}) {
    KYVConstIteratorPtr folder = listed->Find(FilePath(path), 0, false, false);
    ASSERT_TRUE(folder->IsValid()) << path;
    auto& entry = dynamic_cast<const FileKYV&>(folder->Get());
    // Compares the low 16 bits without kExpanded, so A and B may differ in that bit. kPresent must
    // be the one bit left, which also rules out kValue.
    EXPECT_EQ(entry.GetFlags() & 0xFFFF & ~KYV::kExpanded, KYV::kPresent) << path;
    EXPECT_EQ(entry.GetType(), FileKYV::kFolder) << path;
    EXPECT_EQ(entry.GetAttributes(), 0x10) << path;
  }

  auto unlisted = MakeFileCatalog();
  unlisted->Change(FilePath(""), FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "C:"));
  // Without a scripted disk the same listing request must fail and leave nothing behind, not even
  // C:\A.
  EXPECT_FALSE(unlisted->Find(FilePath("C:\\A\\B\\x.txt"), 1, true, false)->IsValid());
  EXPECT_FALSE(unlisted->Find(FilePath("C:\\A"), 0, false, false)->IsValid());
  EXPECT_EQ(unlisted->Find(FilePath("C:"), 0, false, false)->GetChildCount(), 0);
}

TEST(FileCatalogTest, FourListedEntriesMakeABlockAndThreeAChain) {
  auto script = std::make_shared<Script>();
  // Given out of order, so that the expected lists below also check the sorting: folders first,
  // then by name.
  script->children["C:\\FOUR"] = {FileEntry("d"), FileEntry("b"), FolderEntry("c"), FileEntry("a")};
  script->children["C:\\THREE"] = {FileEntry("c"), FileEntry("a"), FileEntry("b")};
  auto catalog = MakeFileCatalog(script);
  for (const char* folder : {"Four", "Three"})
    catalog->Change(FilePath("C:"), FolderEntry(folder));
  KYVConstIteratorPtr four = catalog->Find(FilePath("C:\\Four"), 0, true, false);
  KYVConstIteratorPtr three = catalog->Find(FilePath("C:\\Three"), 0, true, false);
  EXPECT_EQ(ChildNames(*four), (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(ChildNames(*three), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(FirstChildDataWord(*catalog, "C:\\Four"), -1);
  EXPECT_GE(FirstChildDataWord(*catalog, "C:\\Three"), 0);
  // Both are searched alike, by name and kind.
  EXPECT_TRUE(catalog->FindValue(FilePath("C:\\Four"), "B", false, false)->IsValid());
  // The name c is there, but as a folder, and FindValue asks for a file.
  EXPECT_FALSE(catalog->FindValue(FilePath("C:\\Four"), "c", false, false)->IsValid());
  EXPECT_TRUE(catalog->Find(FilePath("C:\\Four\\C"), 0, false, false)->IsValid());
  EXPECT_TRUE(catalog->FindValue(FilePath("C:\\Three"), "C", false, false)->IsValid());
}

TEST(FileCatalogTest, CaseAndOneTrailingBackslashAreIgnored) {
  auto catalog = MakeFileCatalog();
  catalog->Change(FilePath("C:\\Docs"), FileEntry("Letter.doc"));
  KYVConstIteratorPtr docs = catalog->Find(FilePath("C:\\Docs"), 0, false, false);
  for (const char* path : {"c:\\DOCS", "C:\\docs\\", "c:\\Docs\\"})
    EXPECT_TRUE(catalog->Find(FilePath(path), 0, false, false)->IsSamePosition(*docs)) << path;
  EXPECT_TRUE(catalog->Find(FilePath("C:\\"), 0, false, false)->IsValid());
  EXPECT_TRUE(catalog->FindValue(FilePath("c:\\docs\\"), "LETTER.DOC", false, false)->IsValid());
  EXPECT_EQ(docs->GetPath().GetString(), "C:\\Docs");
}

TEST(FileCatalogTest, AddingKeepsAnEntryWhoseTitleDiffers) {
  auto catalog = MakeFileCatalog();
  catalog->Change(FilePath(""), FileKYV("C:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "Old"));
  // The name matches apart from case and the title is the one other difference, so the stored
  // entry stays as it was, title and name alike.
  catalog->Change(FilePath(""), FileKYV("c:", KYV::kPresent, FileKYV::kFixedDrive, 0x10, "New"));
  KYVConstIteratorPtr drive = catalog->Find(FilePath("C:"), 0, false, false);
  EXPECT_EQ(dynamic_cast<const FileKYV&>(drive->Get()).GetTitle(), "Old");
  EXPECT_EQ(drive->Get().GetName(), "C:");
}

TEST(FileCatalogTest, SavedAndOpenedCatalogKeepsItsBytes) {
  auto script = std::make_shared<Script>();
  // Four children make a block, so the saved bytes cover that layout too.
  script->children["C:\\DATA"] = {FileEntry("1.txt", 1), FileEntry("2.txt", 2),
                                  FileEntry("3.txt", 3), FolderEntry("Sub")};
  auto catalog = MakeFileCatalog(script);
  // Run for its side effect: with the listing flag set, it fills Data from the script.
  catalog->Find(FilePath("C:\\Data\\2.txt"), 1, true, false);
  catalog->Change(FilePath("C:\\Data\\Sub"), FileEntry("deep.bin", 9));
  catalog->Change(FilePath(""),
                  FileKYV("\\\\SpecialFolder?Personal", KYV::kPresent, FileKYV::kSpecialFolder,
                          0x10, "My Documents", "0?Personal", "C:\\Docs"));
  std::vector<unsigned char> saved = SaveCatalog(*catalog);
  ASSERT_GE(saved.size(), 5u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "CtI0");
  EXPECT_EQ(saved[4], 1);  // the file catalog's kind

  ShareableReferenceCounterPtr<FileCatalog> opened(new FileCatalog(nullptr, false));
  ASSERT_EQ(LoadCatalog(*opened, saved), 0);
  // Equal bytes mean that loading neither reorders nor rebuilds what was stored.
  EXPECT_EQ(SaveCatalog(*opened), saved);
  KYVConstIteratorPtr deep = opened->FindValue(FilePath("c:\\data\\sub"), "DEEP.BIN", false, false);
  ASSERT_TRUE(deep->IsValid());
  EXPECT_EQ(deep->Get().GetSize(), 9u);
  KYVConstIteratorPtr special =
      opened->Find(FilePath("\\\\SpecialFolder?Personal"), 0, false, false);
  ASSERT_TRUE(special->IsValid());
  EXPECT_EQ(dynamic_cast<const FileKYV&>(special->Get()).GetSpecialFolderPath(), "C:\\Docs");

  // A value catalog's blocks are not a file catalog's.
  ShareableReferenceCounterPtr<ValueCatalog> values(new ValueCatalog(nullptr, false));
  EXPECT_EQ(LoadCatalog(*values, saved), mfc::CArchiveException::badSchema);
  std::vector<unsigned char> twice_index = saved;
  // The first block has a 4-byte tag, the kind byte and a 4-byte length, lowest byte first, so its
  // body starts at 9 and the next tag follows the body. Length bytes 0x20, 0x01, 0 give 288 bytes
  // and a tag at 297. The top length byte is left out, which holds for bodies under 16 MB.
  std::size_t data_tag = 9 + (saved[5] | saved[6] << 8 | saved[7] << 16);
  twice_index[data_tag + 2] = 'I';
  ShareableReferenceCounterPtr<FileCatalog> bad(new FileCatalog(nullptr, false));
  EXPECT_EQ(LoadCatalog(*bad, twice_index), mfc::CArchiveException::badSchema);
}

// A catalog from a file or a peer names the places its files are written to: names that would
// lead a path elsewhere are refused when it is opened.
TEST(FileCatalogTest, OpenRefusesNamesThatLeaveTheirPlace) {
  // At the top level D: opens, while CD: and Data do not, and two backslashes need a proper name
  // after them. Below it, dots inside a name are fine, as in notes..txt, but a name that is empty,
  // a dot or two dots, or that holds a slash, backslash or colon, is refused.
  struct Case {
    const char* folder;
    const char* name;
    bool opens;
  } cases[] = {
      {"", "D:", true},
      {"", "\\\\Server", true},
      {"", "\\\\SpecialFolder?Personal", true},
      {"\\\\Server", "Share", true},
      {"C:", "notes..txt", true},
      {"", "Data", false},
      {"", "CD:", false},
      {"", "\\\\", false},
      {"", "\\\\a\\..", false},
      {"C:", "..", false},
      {"C:", ".", false},
      {"C:", "", false},
      {"C:\\Dir", "a\\..\\..\\b", false},
      {"C:", "x/y", false},
      {"C:", "D:evil", false},
  };
  for (const Case& c : cases) {
    auto catalog = MakeFileCatalog();
    catalog->Change(FilePath("C:\\Dir"), FileEntry("ok.txt"));
    FileKYV entry = FileEntry("x");
    entry.SetName(c.name);
    // Adds straight to the store, so that the name reaches the saved bytes and the refusal has to
    // come from loading.
    catalog->GetStore().AddChild(catalog->FindPosition(FilePath(c.folder), 0, false, false), entry);
    ShareableReferenceCounterPtr<FileCatalog> opened(new FileCatalog(nullptr, false));
    int result = LoadCatalog(*opened, SaveCatalog(*catalog));
    EXPECT_EQ(result, c.opens ? 0 : -1) << c.name;
    EXPECT_EQ(opened->IsOpen(), c.opens) << c.name;
  }
}

}  // namespace

// The catalog's iterators over a file tree: walks, finds and write-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/tests/catalog_test_support.h"
#include "engine/storage/tests/file_test_support.h"

namespace {

using Script = ScriptedFileList::Script;

// C:\A holds a1.txt and Sub (holding s.txt); C:\B holds b.txt.
ShareableReferenceCounterPtr<FileCatalog> SampleTree() {
  auto catalog = MakeFileCatalog();
  catalog->Change(FilePath("C:\\A"), FileEntry("a1.txt"));
  catalog->Change(FilePath("C:\\A\\Sub"), FileEntry("s.txt"));
  catalog->Change(FilePath("C:\\B"), FileEntry("b.txt"));
  return catalog;
}

// Collects paths in the order the walk visits them, so a comparison with the result checks order
// as well as content. IsValid is tested before the first GetPath, so a walk that matches nothing
// gives an empty vector.
std::vector<std::string> Walk(KYVConstIterator& start, const KYVFindPtr& find) {
  std::vector<std::string> paths;
  for (KYVWalkIteratorPtr walk = start.GetWalkIterator(find); walk->IsValid(); walk->Next())
    paths.push_back(walk->GetPath().GetString());
  return paths;
}

// The starting entry belongs to its own walk: from C:\A without a find the first path is C:\A
// itself. A find filters what the walk stops at but not where it descends, so files_only passes
// over Sub and still reaches Sub\s.txt.
TEST(FileCatalogIteratorTest, WalksStayInTheirSubtree) {
  auto catalog = SampleTree();
  KYVFindPtr files_only(new KYVFind(KYV::kValue, KYV::kValue));
  // The first argument is the mask and the second the bits wanted under it, so this asks for a
  // clear kValue bit, which marks a folder.
  KYVFindPtr folders_only(new KYVFind(KYV::kValue, 0));
  struct Case {
    const char* start;
    // Passed on to Find as the kind of entry: 1 for a file, 0 for a folder.
    int value;
    KYVFindPtr find;
    std::vector<std::string> visited;
  } cases[] = {
      {"C:\\A", 0, {}, {"C:\\A", "C:\\A\\a1.txt", "C:\\A\\Sub", "C:\\A\\Sub\\s.txt"}},
      {"C:\\A", 0, files_only, {"C:\\A\\a1.txt", "C:\\A\\Sub\\s.txt"}},
      {"C:\\A\\Sub", 0, {}, {"C:\\A\\Sub", "C:\\A\\Sub\\s.txt"}},
      {"C:\\A\\a1.txt", 1, {}, {"C:\\A\\a1.txt"}},
      {"C:\\A\\a1.txt", 1, folders_only, {}},
      {"C:", 0, files_only, {"C:\\A\\a1.txt", "C:\\A\\Sub\\s.txt", "C:\\B\\b.txt"}},
  };
  for (const Case& c : cases) {
    KYVConstIteratorPtr start = catalog->Find(FilePath(c.start), c.value, false, false);
    ASSERT_TRUE(start->IsValid()) << c.start;
    EXPECT_EQ(Walk(*start, c.find), c.visited) << c.start;
  }
  // A clone goes on from where the walk stands.
  KYVConstIteratorPtr a = catalog->Find(FilePath("C:\\A"), 0, false, false);
  KYVWalkIteratorPtr walk = a->GetWalkIterator(files_only);
  KYVWalkIteratorPtr clone = walk->Clone();
  // Moving walk on to Sub\s.txt must leave the clone on a1.txt; the clone's own Next then brings
  // the two together.
  walk->Next();
  EXPECT_EQ(clone->GetPath().GetString(), "C:\\A\\a1.txt");
  clone->Next();
  EXPECT_TRUE(clone->IsSamePosition(*walk));
  walk->Next();
  EXPECT_FALSE(walk->IsValid());
  walk->Next();
  EXPECT_FALSE(walk->IsValid());
}

TEST(FileCatalogIteratorTest, ChangeIteratorsWriteBackWhenDestroyed) {
  auto catalog = SampleTree();
  {
    // The scope ends the iterator's life before the entry is looked up again, because it is the
    // destruction that writes the edits back.
    KYVChangeIteratorPtr change =
        catalog->Find(FilePath("C:\\A\\a1.txt"), 1, false, false)->GetChangeIterator();
    change->Get().SetFlags(KYV::kSelected, true);
    change->Get().SetSize(1234);
  }
  KYVConstIteratorPtr changed = catalog->Find(FilePath("C:\\A\\a1.txt"), 1, false, false);
  EXPECT_TRUE(changed->Get().HasFlags(KYV::kSelected));
  EXPECT_EQ(changed->Get().GetSize(), 1234u);
  // The change is in the data file: a saved copy has it too.
  ShareableReferenceCounterPtr<FileCatalog> opened(new FileCatalog(nullptr, false));
  ASSERT_EQ(LoadCatalog(*opened, SaveCatalog(*catalog)), 0);
  EXPECT_EQ(opened->FindValue(FilePath("C:\\A"), "a1.txt", false, false)->Get().GetSize(), 1234u);

  // Selecting a subtree reaches every entry of it and nothing beside it.
  catalog->Find(FilePath("C:\\A"), 0, false, false)
      ->GetChangeIterator()
      ->SetSelectedOfTree(true, KYVFindPtr());
  KYVFindPtr selected(new KYVFind(KYV::kSelected, KYV::kSelected));
  // The walk starts at the drive, above the selected subtree, so that C: itself or anything in
  // C:\B would show up if it had been selected too.
  KYVConstIteratorPtr drive = catalog->Find(FilePath("C:"), 0, false, false);
  EXPECT_EQ(Walk(*drive, selected), (std::vector<std::string>{"C:\\A", "C:\\A\\a1.txt",
                                                              "C:\\A\\Sub", "C:\\A\\Sub\\s.txt"}));
}

TEST(FileCatalogIteratorTest, ListingOnDemandOnlyWithTheFlag) {
  auto script = std::make_shared<Script>();
  script->children["C:\\DOCS"] = {FileEntry("letter.doc"), FileEntry("memo.doc")};
  auto catalog = MakeFileCatalog(script);
  catalog->Change(FilePath("C:"), FolderEntry("Docs"));
  // Drops whatever the set-up caused to be listed, so the checks below see the listings made by
  // the lookups alone.
  script->listed.clear();

  KYVConstIteratorPtr plain = catalog->Find(FilePath("C:\\Docs"), 0, false, false);
  EXPECT_FALSE(plain->HasChildren());
  EXPECT_FALSE(plain->FindChild(FileEntry("memo.doc"))->IsValid());
  EXPECT_TRUE(script->listed.empty());

  // The third argument is what allows listing. By the time the children are counted the folder has
  // been read once, and the later FindChild uses the stored entries, so listed stays at one.
  KYVConstIteratorPtr listing = catalog->Find(FilePath("C:\\Docs"), 0, true, false);
  EXPECT_EQ(listing->GetChildCount(), 2);
  EXPECT_EQ(script->listed, std::vector<std::string>{"C:\\Docs"});
  EXPECT_TRUE(listing->FindChild(FileEntry("MEMO.DOC"))->IsValid());
  EXPECT_EQ(script->listed.size(), 1u);

  // Separately made iterators on one entry, and two past the end, stand on the same place.
  KYVConstIteratorPtr again = catalog->Find(FilePath("c:\\docs"), 0, false, false);
  EXPECT_TRUE(again->IsSamePosition(*plain));
  KYVConstIteratorPtr end1 = catalog->Find(FilePath("C:\\none"), 0, false, false);
  KYVConstIteratorPtr end2 = catalog->Find(FilePath("D:\\x.txt"), 1, false, false);
  EXPECT_TRUE(end1->IsSamePosition(*end2));
  EXPECT_FALSE(end1->IsSamePosition(*plain));
  // An iterator past the end still hands out an entry that can be read, a bare folder. The cast to
  // a reference throws if that entry is not a FileKYV, which would fail the test.
  const FileKYV& empty = dynamic_cast<const FileKYV&>(end1->Get());
  EXPECT_EQ(empty.GetType(), FileKYV::kFolder);
  EXPECT_EQ(empty.GetFlags(), KYV::kPresent);
  EXPECT_EQ(empty.GetAttributes(), 0x10);
}

}  // namespace

/*
 * Checks walks, child searches, navigation, write-back and dumps of a value catalog on small trees
 * built in memory. A test finds a start entry by path, derives a walk, child or change iterator
 * from it and compares names, paths or flags with literal values. Changes made through change
 * iterators are read back with a new find, so the stored entry is tested and not the iterator's
 * own copy. Each test builds its own catalog, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include "engine/storage/tests/catalog_test_support.h"

namespace {

// HKLM\Software\T with keys A (values a1, a2, key A\Deep) and B, and value v.
ShareableReferenceCounterPtr<ValueCatalog> SmallTree() {
  // Add creates the keys missing on the path, so T and A come into being together with a1. Flag
  // 0x1 makes the entry a value; 0 leaves it a key.
  auto catalog = MakeCatalog();
  catalog->Add(ValuePath("HKLM\\Software\\T\\A"), ValueKYV("a1", 0x1));
  catalog->Add(ValuePath("HKLM\\Software\\T\\A"), ValueKYV("a2", 0x1));
  catalog->Add(ValuePath("HKLM\\Software\\T\\A"), ValueKYV("Deep", 0));
  catalog->Add(ValuePath("HKLM\\Software\\T"), ValueKYV("B", 0));
  catalog->Add(ValuePath("HKLM\\Software\\T"), ValueKYV("v", 0x1));
  return catalog;
}

std::vector<std::string> Walk(KYVConstIterator& start, const KYVFindPtr& find) {
  // The start entry belongs to its own walk and comes first when the find accepts it. A null find
  // accepts all of the entries.
  std::vector<std::string> names;
  for (KYVWalkIteratorPtr walk = start.GetWalkIterator(find); walk->IsValid(); walk->Next())
    names.push_back(walk->Get().GetName());
  return names;
}

TEST(CatalogIteratorTest, WalksInPreOrderWithinTheSubtree) {
  auto catalog = SmallTree();
  KYVConstIteratorPtr t = catalog->Find(ValuePath("HKLM\\Software\\T"), 0, false, false);
  EXPECT_EQ(Walk(*t, nullptr), (std::vector<std::string>{"T", "A", "a1", "a2", "Deep", "B", "v"}));
  KYVFindPtr values(new KYVFind(KYV::kValue, KYV::kValue));
  // The find filters what is shown, not where the walk goes: key A is skipped, yet a1 and a2 below
  // it are still reached.
  EXPECT_EQ(Walk(*t, values), (std::vector<std::string>{"a1", "a2", "v"}));
  KYVConstIteratorPtr a = catalog->Find(ValuePath("HKLM\\Software\\T\\A"), 0, false, false);
  // The walk ends with the subtree of A, so its siblings B and v do not appear.
  EXPECT_EQ(Walk(*a, nullptr), (std::vector<std::string>{"A", "a1", "a2", "Deep"}));
  KYVConstIteratorPtr leaf = catalog->FindValue(ValuePath("HKLM\\Software\\T"), "v", false, false);
  EXPECT_EQ(Walk(*leaf, nullptr), (std::vector<std::string>{"v"}));
  KYVFindPtr keys(new KYVFind(KYV::kValue, 0));
  // The start entry is filtered too: v is a value and this find wants the value flag clear, so
  // nothing is left.
  EXPECT_TRUE(Walk(*leaf, keys).empty());

  // Linked children are walked once more below each entry that links to them.
  catalog->Add(ValuePath("HKLM\\Software\\Classes\\.x"), ValueKYV("", 0x1));
  KYVConstIteratorPtr root = catalog->GetRootIterator();
  std::vector<std::string> all = Walk(*root, nullptr);
  // Below HKEY_LOCAL_MACHINE, HKLM, HKEY_CLASSES_ROOT and HKCR.
  EXPECT_EQ(std::count(all.begin(), all.end(), ".x"), 4);
  EXPECT_EQ(std::count(all.begin(), all.end(), "a1"), 2);  // HKEY_LOCAL_MACHINE and HKLM

  KYVWalkIteratorPtr walk = t->GetWalkIterator(nullptr);
  // Two steps from T pass A and stop on a1; the three steps of the clone further down go on over
  // a2 and Deep to B.
  walk->Next();
  walk->Next();
  KYVWalkIteratorPtr copy = walk->Clone();
  // The path is made of the names stored in the catalog, so what was added as HKLM\Software comes
  // back as HKEY_LOCAL_MACHINE\SOFTWARE.
  EXPECT_EQ(walk->GetPath().GetString(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\A\\a1");
  copy->Next();
  copy->Next();
  copy->Next();
  EXPECT_EQ(copy->Get().GetName(), "B");
  EXPECT_TRUE(walk->IsSamePosition(*walk->Clone()));
}

TEST(CatalogIteratorTest, FindsFilterSiblings) {
  auto catalog = SmallTree();
  catalog->Add(ValuePath("HKLM\\Software\\T"), ValueKYV("Absent", 0x1));
  // Clearing the present flag keeps the entry in the tree but hides it from the searches below.
  catalog->FindValue(ValuePath("HKLM\\Software\\T"), "Absent", false, false)
      ->GetChangeIterator()
      ->Get()
      .SetFlags(KYV::kPresent, false);
  catalog->Find(ValuePath("HKLM\\Software\\T\\B"), 0, false, false)
      ->GetChangeIterator()
      ->Get()
      .SetFlags(KYV::kSelected, true);
  KYVConstIteratorPtr t = catalog->Find(ValuePath("HKLM\\Software\\T"), 0, false, false);
  // The mask picks the flags to compare and the value says what they must be, so 0 and 0 accept
  // any flags. Patterns ignore case: "a*" finds A.
  struct Case {
    std::uint32_t mask;
    std::uint32_t value;
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {0, 0, "", {"A", "B", "v"}},  // every present entry
      {KYV::kSelected, KYV::kSelected, "", {"B"}},
      {0, 0, "?", {"A", "B", "v"}},
      {0, 0, "a*", {"A"}},
      {KYV::kValue, KYV::kValue, "*", {"v"}},
      {0, 0, "abs*", {}},  // not present: never found
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    KYVFindPtr find(new KYVFind(c.mask, c.value, c.pattern));
    for (KYVConstIteratorPtr child = t->GetChildren(find); child->IsValid(); child->Next())
      names.push_back(child->Get().GetName());
    EXPECT_EQ(names, c.names) << c.pattern << " " << c.mask;
  }
  // The four are A, B, v and Absent, which the finds above leave out because it is not present.
  EXPECT_EQ(t->GetChildCount(), 4);  // counts every child
  KYVFindPtr selected(new KYVFind());
  selected->SetSelectedOnly(true);
  EXPECT_TRUE(selected->IsSelectedOnly());
  // B is the selected entry below T; nothing in the subtree of A is selected, so the same question
  // there gives false.
  EXPECT_TRUE(t->ContainsSelected(nullptr));
  EXPECT_FALSE(
      catalog->Find(ValuePath("HKLM\\Software\\T\\A"), 0, false, false)->ContainsSelected(nullptr));
  KYVFindPtr containers(new KYVFind(0, 0, "*"));
  containers->SetContainersOnly(true);
  EXPECT_TRUE(containers->IsContainersOnly());
  // 0x21 includes the value bit 0x1, so the entry is no container; 0x20 alone is a key and passes.
  EXPECT_FALSE(containers->Matches(ValueKYV("x", 0x21)));
  EXPECT_TRUE(containers->Clone()->Matches(ValueKYV("x", 0x20)));
}

TEST(CatalogIteratorTest, NavigationAndTheEnd) {
  auto catalog = SmallTree();
  KYVConstIteratorPtr a = catalog->Find(ValuePath("HKLM\\Software\\T\\A"), 0, false, false);
  EXPECT_TRUE(a->HasParent());
  EXPECT_EQ(a->GetParent()->Get().GetName(), "T");
  EXPECT_EQ(a->GetParentPath().GetString(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\T");
  EXPECT_FALSE(catalog->GetRootIterator()->HasParent());
  EXPECT_EQ(catalog->GetRootIterator()->GetPath().GetString(), "");
  KYVConstIteratorPtr last = catalog->FindValue(ValuePath("HKLM\\Software\\T"), "v", false, false);
  // v is the last child of T, so one step runs off the end. Further steps must leave the iterator
  // at the end, where Get still returns an entry that can be read, with flags 0x20.
  last->Next();
  EXPECT_FALSE(last->IsValid());
  last->Next();
  EXPECT_FALSE(last->IsValid());
  EXPECT_EQ(last->Get().GetFlags(), 0x20u);
  KYVConstIteratorPtr end = catalog->Find(ValuePath("HKLM\\Nothing"), 0, false, false);
  // A find that fails gives an end iterator, equal to one that got there by stepping past the last
  // sibling.
  EXPECT_TRUE(last->IsSamePosition(*end));
  EXPECT_TRUE(
      a->IsSamePosition(*catalog->Find(ValuePath("HKLM\\Software\\T\\A"), 0, false, false)));
  EXPECT_FALSE(a->IsSamePosition(*a->GetChildren()));
}

TEST(CatalogIteratorTest, ChangesAreWrittenBackOnlyThroughChangeIterators) {
  auto catalog = SmallTree();
  ValuePath t("HKLM\\Software\\T");
  {
    // The block matters: the change iterator writes its entry back when it is released at the
    // closing brace, before the next find reads it.
    KYVChangeIteratorPtr change = catalog->FindValue(t, "v", false, false)->GetChangeIterator();
    change->Get().SetDataLocation(77);
  }
  EXPECT_EQ(catalog->FindValue(t, "v", false, false)->Get().GetDataLocation(), 77u);

  KYVConstIteratorPtr read = catalog->FindValue(t, "v", false, false);
  // The cast alters only the copy this iterator has loaded. Unload drops that copy unwritten, and
  // the next Get loads the stored 77 again.
  const_cast<KYV&>(read->Get()).SetDataLocation(5);
  read->Unload();
  EXPECT_EQ(read->Get().GetDataLocation(), 77u);

  // Next writes the entry it leaves.
  KYVChangeIteratorPtr children =
      catalog->Find(t, 0, false, false)->GetChildren()->GetChangeIterator();
  children->Get().SetFlags(KYV::kApplied, true);
  // The iterator stands on A, the first child of T. It is still alive when the flag is checked, so
  // the write must come from this step and not from its release.
  children->Next();
  EXPECT_TRUE(catalog->Find(ValuePath("HKLM\\Software\\T\\A"), 0, false, false)->Get().GetFlags() &
              KYV::kApplied);

  // Subtree setters, and the whole catalog.
  KYVChangeIteratorPtr a =
      catalog->Find(ValuePath("HKLM\\Software\\T\\A"), 0, false, false)->GetChangeIterator();
  KYVFindPtr values(new KYVFind(KYV::kValue, KYV::kValue));
  // The find limits the change to values: a2 is excluded while the key Deep in the same subtree is
  // not.
  a->SetExcludedOfTree(true, values);
  EXPECT_TRUE(
      catalog->FindValue(ValuePath("HKLM\\Software\\T\\A"), "a2", false, false)->Get().GetFlags() &
      KYV::kExcluded);
  EXPECT_FALSE(
      catalog->Find(ValuePath("HKLM\\Software\\T\\A\\Deep"), 0, false, false)->Get().GetFlags() &
      KYV::kExcluded);
  // Without a find the setter reaches keys as well, so Deep gets location 9.
  a->SetLocationOfTree(9);
  EXPECT_EQ(catalog->Find(ValuePath("HKLM\\Software\\T\\A\\Deep"), 0, false, false)
                ->Get()
                .GetDataLocation(),
            9u);
  catalog->SelectAll(true);
  EXPECT_TRUE(catalog->FindValue(t, "v", false, false)->Get().GetFlags() & KYV::kSelected);

  auto other = MakeCatalog();
  other->Add(ValuePath("HKLM\\Software\\T"), ValueKYV("v", 0x1));
  // The source is a new tree with nothing selected, so v stays unselected. The second copy comes
  // from the catalog that SelectAll has just marked, and v takes the flag over.
  other->CopySelectionFrom(*SmallTree());
  EXPECT_FALSE(other->FindValue(t, "v", false, false)->Get().GetFlags() & KYV::kSelected);
  other->CopySelectionFrom(*catalog);
  EXPECT_TRUE(other->FindValue(t, "v", false, false)->Get().GetFlags() & KYV::kSelected);
}

TEST(CatalogIteratorTest, DumpShowsOwnedChildrenAndLinks) {
  auto catalog = MakeCatalog(nullptr, 0);
  catalog->Add(ValuePath("HKEY_DYN_DATA"), ValueKYV("x", 0x21));
  RecordingLog log;
  catalog->Dump(&log, "");
  // A line must match as a whole, including the leading tab that shows its depth and the flags as
  // eight hex digits, but may stand anywhere in the log, so the order of lines is not checked.
  auto has = [&](const std::string& line) {
    const std::vector<std::string> lines = log.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("\"HKEY_DYN_DATA\" (0x00000020)"));
  EXPECT_TRUE(has("\t\"Security\" (0x00000020)"));
  EXPECT_TRUE(has("\t\"x\" (0x00000021)"));
  EXPECT_TRUE(has("\"HKDD\" (0x00000020)"));
  EXPECT_TRUE(has("\tlinked to \"HKEY_DYN_DATA\""));
}

}  // namespace

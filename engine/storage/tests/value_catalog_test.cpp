/*
 * Drives the value catalog, a tree of registry keys and values kept in an index and a data file,
 * and checks the path kinds. A scripted list stands in for the live machine: a lookup that may
 * expand a key asks the script once for its children and merges them into the stored entries. In
 * the flags passed here, bit 0x1 makes an entry a value and its absence a key. Both may share a
 * name, and names match under any case. Later tests cover failed listings, saving and loading, and
 * pointing the current user at another profile.
 */
#include "engine/storage/value_catalog.h"

#include <gtest/gtest.h>

#include "engine/storage/tests/catalog_test_support.h"

namespace {

using Script = ScriptedValueList::Script;

// Walks the children in the order the iterator yields them, so the result also shows how they are
// sorted.
std::vector<std::string> ChildNames(KYVConstIterator& parent) {
  std::vector<std::string> names;
  for (KYVConstIteratorPtr child = parent.GetChildren(); child->IsValid(); child->Next())
    names.push_back(child->Get().GetName());
  return names;
}

// Aliases resolve to one stored entry: HKCR and HKLM\SOFTWARE\Classes lead to the same position.
// An iterator names its entry by the full stored path, whatever spelling was asked for.
TEST(ValueCatalogTest, HiveTableReachesTheSameEntries) {
  auto catalog = MakeCatalog();
  KYVConstIteratorPtr short_name = catalog->Find(ValuePath("HKCR\\CLSID"), 0, false, false);
  KYVConstIteratorPtr long_name =
      catalog->Find(ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID"), 0, false, false);
  ASSERT_TRUE(short_name->IsValid());
  EXPECT_TRUE(short_name->IsSamePosition(*long_name));
  EXPECT_EQ(short_name->GetPath().GetString(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID");

  // Added once through the long path, then looked for through three other roots. "HKCR\.TXT" also
  // shows that the match ignores case behind an alias.
  catalog->Add(ValuePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"), ValueKYV(".txt", 0));
  for (const char* path :
       {"HKEY_CLASSES_ROOT\\.txt", "HKCR\\.TXT", "HKLM\\Software\\Classes\\.txt"})
    EXPECT_TRUE(catalog->Find(ValuePath(path), 0, false, false)->IsValid()) << path;

  // The environment roots reach the values of their keys.
  catalog->Add(ValuePath("HKEY_CURRENT_USER\\Environment"), ValueKYV("TMP", 0x1));
  EXPECT_TRUE(catalog->FindValue(ValuePath("HKEU"), "tmp", false, false)->IsValid());
  // The iterator reports the real key behind HKEU, not the alias it was asked for.
  KYVConstIteratorPtr linked = catalog->Find(ValuePath("HKEU"), 0, false, true);
  EXPECT_EQ(linked->GetPath().GetString(), "HKEY_CURRENT_USER\\Environment");
}

// Change and Add build missing containers on the way to the entry. An entry that already exists
// with the same kind and content is left alone, which the name, the data location and the child
// count show together.
TEST(ValueCatalogTest, AddCreatesContainersAndUpdatesOnlyWhatDiffers) {
  auto catalog = MakeCatalog();
  ValueKYV value("Shell", 0x01000001);
  value.SetDataLocation(40);
  KYVChangeIteratorPtr added = catalog->Change(ValuePath("HKLM\\Software\\Vendor\\App"), value);
  ASSERT_TRUE(added->IsValid());
  KYVConstIteratorPtr app =
      catalog->Find(ValuePath("HKEY_LOCAL_MACHINE\\Software\\Vendor\\App"), 0, false, false);
  ASSERT_TRUE(app->IsValid());
  // 0x01000001 gives its high bits to the container, but not its value bit 0x1; with 0x20, the
  // present bit, the container reads 0x01000020.
  EXPECT_EQ(app->Get().GetFlags(), 0x01000020u);  // made on the way, format bits inherited
  EXPECT_EQ(app->GetChildCount(), 1);

  // Nothing new: the stored entry stays as it is, also under another case of its name.
  ValueKYV same("SHELL", 0x01000001);
  same.SetFlags(KYV::kSelected, true);
  catalog->Change(ValuePath("HKLM\\SOFTWARE\\vendor\\app"), same);
  KYVConstIteratorPtr found =
      catalog->FindValue(ValuePath("HKLM\\Software\\Vendor\\App"), "shell", false, false);
  EXPECT_EQ(found->Get().GetName(), "Shell");
  // The second value carried no location of its own, so 40 can only come from the entry stored
  // first.
  EXPECT_EQ(found->Get().GetDataLocation(), 40u);
  EXPECT_EQ(app->GetChildCount(), 1);
  // Names of every length form are found again.
  catalog->Change(ValuePath("HKLM\\Software\\Vendor\\App"), ValueKYV(std::string(300, 'n'), 1));
  EXPECT_TRUE(
      catalog
          ->FindValue(ValuePath("HKLM\\Software\\Vendor\\App"), std::string(300, 'N'), false, false)
          ->IsValid());
  EXPECT_EQ(app->GetChildCount(), 2);
  // A value and a key of one name are two entries.
  catalog->Change(ValuePath("HKLM\\Software\\Vendor\\App"), ValueKYV("Shell", 0));
  EXPECT_EQ(app->GetChildCount(), 3);
}

// Siblings added one by one, behind a listed run, are each found again under any case of their
// names, a value and a key of one name apart, and no more entries are made than were new.
TEST(ValueCatalogTest, ManySiblingsAreFoundUnderAnyCase) {
  auto script = std::make_shared<Script>();
  auto catalog = MakeCatalog(script, 0x09000000);
  const ValuePath key_path("HKLM\\Software\\Many");
  std::vector<ValueKYV> listed;
  for (int i = 0; i < 8; ++i)
    listed.emplace_back("Listed" + std::to_string(i), 0x09000021);
  // The script is keyed by the full path in capitals, although the key itself is stored as "Many".
  script->children["HKEY_LOCAL_MACHINE\\SOFTWARE\\MANY"] = listed;
  catalog->Add(ValuePath("HKLM\\Software"), ValueKYV("Many", 0));
  // The third argument lets the lookup expand the key. This lists the eight scripted children
  // before any sibling is added, so the later ones land behind a finished run.
  KYVConstIteratorPtr key = catalog->Find(key_path, 0, true, false);
  ASSERT_EQ(key->GetChildCount(), 8);
  constexpr int kValues = 3000;
  // Counting down adds the names against their sorted order.
  for (int i = kValues - 1; i >= 0; --i)
    catalog->Change(key_path, ValueKYV("Value" + std::to_string(i), 0x09000001));
  catalog->Change(key_path, ValueKYV("Value7", 0));
  // These repeat values 0, 7, 14 and so on in capitals and must add nothing. "VALUE7" has to match
  // the value and not the key of that name made just before.
  for (int i = 0; i < kValues; i += 7)
    catalog->Change(key_path, ValueKYV("VALUE" + std::to_string(i), 0x09000001));
  // Eight listed entries, 3000 values and the one key make 3009.
  EXPECT_EQ(key->GetChildCount(), 8 + kValues + 1);
  for (int i = 0; i < kValues; ++i) {
    KYVConstIteratorPtr found =
        catalog->FindValue(key_path, "vALUE" + std::to_string(i), false, false);
    ASSERT_TRUE(found->IsValid()) << i;
    EXPECT_EQ(found->Get().GetName(), "Value" + std::to_string(i));
  }
  EXPECT_TRUE(catalog->FindValue(key_path, "listed5", false, false)->IsValid());
  EXPECT_FALSE(catalog->FindValue(key_path, "Value" + std::to_string(kValues), false, false)
                   ->IsValid());
  EXPECT_TRUE(catalog->Find(ValuePath("HKLM\\Software\\Many\\value7"), 0, false, false)
                  ->IsValid());
  // "Value8" exists only as a value, so a lookup for a key must miss it, while "value7" above
  // finds its key.
  EXPECT_FALSE(catalog->Find(ValuePath("HKLM\\Software\\Many\\value8"), 0, false, false)
                   ->IsValid());
}

// Up to three listed children are stored as separate nodes and four as one run. The counts 3 and 4
// sit on either side of that change.
TEST(ValueCatalogTest, ExpansionStoresPlainNodesOrOneRun) {
  for (int count : {3, 4}) {
    auto script = std::make_shared<Script>();
    std::vector<ValueKYV>& children = script->children["HKEY_LOCAL_MACHINE\\SOFTWARE\\LISTED"];
    // Pushed from the highest number down, so "Key1" can come first only if the expansion sorts.
    for (int i = count; i > 0; --i)
      children.push_back(ValueKYV("Key" + std::to_string(i), 0x20));
    auto catalog = MakeCatalog(script);
    catalog->Add(ValuePath("HKLM\\Software"), ValueKYV("Listed", 0));
    auto& index = catalog->GetStore().GetIndexFile();
    auto before = index.GetLength();

    KYVConstIteratorPtr key = catalog->Find(ValuePath("HKLM\\Software\\Listed"), 0, true, false);
    ASSERT_TRUE(key->IsValid());
    EXPECT_EQ(key->GetChildCount(), count);
    // Both layouts take 48 bytes, so the length alone cannot tell them apart. The four bytes at
    // offset 8 of the first new record do.
    EXPECT_EQ(index.GetLength() - before, 48u) << count;  // 3 nodes, or a header and 4 items
    std::int32_t first_data = 0;
    index.Seek(before + 8, mfc::CFile::begin);
    index.Read(&first_data, 4);
    EXPECT_EQ(first_data == -1, count == 4) << count;  // -1 marks a run header
    EXPECT_EQ(ChildNames(*key).front(), "Key1");       // sorted

    // Expanded once: further questions do not list again; a key is found by halves in a run.
    key->HasChildren();
    catalog->Find(ValuePath("HKLM\\Software\\Listed\\Missing"), 0, true, false);
    // The log of listings holds the path as the catalog spells it, "Listed", unlike the capitals
    // that key the script.
    EXPECT_EQ(std::count(script->listed.begin(), script->listed.end(),
                         std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Listed")),
              1);
    for (int i = 1; i <= count; ++i) {
      std::string name = "key" + std::to_string(i);
      EXPECT_TRUE(key->FindChild(ValueKYV(name, 0))->IsValid()) << name;
    }
  }
}

// A listing replaces the name, time and present bit of a known entry but keeps its state bits and
// data location. Entries the listing lacks stay in the tree without their present bit.
TEST(ValueCatalogTest, MergeKeepsStateOfExistingEntries) {
  auto script = std::make_shared<Script>();
  auto catalog = MakeCatalog(script, 0x09000000);
  ValuePath key_path("HKLM\\Software\\Merged");
  ValueKYV kept("Kept", 0x09000001);
  kept.SetDataLocation(1234);
  kept.SetTime(100, 0);
  // Adding the value also makes the key "Merged", which is not listed yet. The state has to be set
  // before the expanding lookup further down, or there would be nothing to merge with.
  catalog->Add(key_path, kept);
  // Selected, applied, written, excluded and the reserved bit.
  catalog->FindValue(key_path, "Kept", false, false)
      ->GetChangeIterator()
      ->Get()
      .SetFlags(0x801E, true);
  catalog->Add(key_path, ValueKYV("Gone", 0x09000021));

  ValueKYV newer("kept", 0x09000021);
  newer.SetTime(200, 0);
  script->children["HKEY_LOCAL_MACHINE\\SOFTWARE\\MERGED"] = {newer, ValueKYV("Fresh", 0x09000021)};
  KYVConstIteratorPtr key = catalog->Find(key_path, 0, true, false);
  // "Kept" under its new spelling, "Gone" and "Fresh": the missing entry is not removed.
  ASSERT_EQ(key->GetChildCount(), 3);

  KYVConstIteratorPtr merged = catalog->FindValue(key_path, "Kept", false, false);
  EXPECT_EQ(merged->Get().GetName(), "kept");  // replaced by the listed entry
  EXPECT_EQ(merged->Get().GetTime(0), 200u);
  // The listed 0x09000021 joined with the kept state 0x801E gives 0x0900803F.
  EXPECT_EQ(merged->Get().GetFlags(), 0x0900803Fu);
  EXPECT_EQ(merged->Get().GetDataLocation(), 1234u);
  EXPECT_FALSE(catalog->FindValue(key_path, "Gone", false, false)->Get().GetFlags() &
               KYV::kPresent);
  KYVConstIteratorPtr fresh = catalog->FindValue(key_path, "Fresh", false, false);
  EXPECT_EQ(fresh->Get().GetFlags(), 0x09000021u);
  KYVConstIteratorPtr owner = catalog->Find(key_path, 0, false, false);
  EXPECT_EQ(owner->Get().GetFlags() & 0xE0, 0x60u);  // present, expanded, enabled
}

// The error decides which bits the key ends with: 0x20 is present, 0x40 expanded and 0x80
// disabled. Codes 5, 53 and 1005 disable the key and clear the present bit of its child. Code 21
// leaves both present, and code 2 clears the bit of the key alone.
TEST(ValueCatalogTest, ListingFailuresByErrorCode) {
  struct Case {
    win::DWORD error;
    std::uint32_t key_flags;  // of the listed key, below 0x100
    bool child_present;
  } cases[] = {
      {5, 0xE0, false}, {53, 0xE0, false}, {1005, 0xE0, false}, {21, 0x60, true}, {2, 0x40, true},
  };
  for (const Case& c : cases) {
    auto script = std::make_shared<Script>();
    script->errors["HKEY_LOCAL_MACHINE\\SOFTWARE\\LOCKED"] = c.error;
    auto catalog = MakeCatalog(script);
    catalog->Add(ValuePath("HKLM\\Software\\Locked"), ValueKYV("Inner", 0));
    KYVConstIteratorPtr key = catalog->Find(ValuePath("HKLM\\Software\\Locked"), 0, false, false);
    key->Clone()->HasChildren();  // no expansion: the flag of this iterator is clear
    EXPECT_TRUE(script->listed.empty());
    KYVConstIteratorPtr expanding =
        catalog->Find(ValuePath("HKLM\\Software\\Locked"), 0, true, false);
    // Even a failed listing marks the key expanded, as 0x40 in each expected value shows, so
    // asking again must not reach the script a second time.
    expanding->HasChildren();
    expanding->HasChildren();
    EXPECT_EQ(script->listed.size(), 1u) << c.error;
    // This iterator was found before the listing, so it drops what it holds and reads the flags
    // anew.
    key->Unload();
    EXPECT_EQ(key->Get().GetFlags() & 0xFF, c.key_flags) << c.error;
    KYVConstIteratorPtr inner =
        catalog->Find(ValuePath("HKLM\\Software\\Locked\\Inner"), 0, false, false);
    EXPECT_EQ((inner->Get().GetFlags() & KYV::kPresent) != 0, c.child_present) << c.error;
  }
}

TEST(ValueCatalogTest, SavedCatalogRoundTripsTreeAndLinks) {
  auto catalog = MakeCatalog();
  catalog->Add(ValuePath("HKLM\\Software\\Classes\\.doc"), ValueKYV("", 0x1));
  catalog->Add(ValuePath("HKCU\\Control Panel"), ValueKYV("Desktop", 0));
  std::vector<unsigned char> saved = SaveCatalog(*catalog);
  // Two blocks, each with a header of nine bytes: a tag of four, a kind byte and a length of four,
  // lowest byte first. The second header therefore starts at 9 + index_length.
  ASSERT_GE(saved.size(), 18u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "CtI0");
  EXPECT_EQ(saved[4], 0);
  std::uint32_t index_length = saved[5] | saved[6] << 8 | saved[7] << 16 | saved[8] << 24;
  EXPECT_EQ(index_length, catalog->GetStore().GetIndexFile().GetLength());
  EXPECT_EQ(std::string(saved.begin() + 9 + index_length, saved.begin() + 13 + index_length),
            "CtD0");

  ShareableReferenceCounterPtr<ValueCatalog> copy(new ValueCatalog(nullptr, false));
  ASSERT_EQ(LoadCatalog(*copy, saved), 0);
  // Saving the loaded copy must give the same bytes, so loading neither reorders nor adds
  // anything.
  EXPECT_EQ(SaveCatalog(*copy), saved);
  EXPECT_TRUE(copy->Find(ValuePath("HKCR\\.doc"), 0, false, false)->IsValid());
  EXPECT_TRUE(copy->FindValue(ValuePath("HKEY_CLASSES_ROOT\\.doc"), "", false, false)->IsValid());
  EXPECT_TRUE(copy->Find(ValuePath("HKEY_CURRENT_USER\\Control Panel\\Desktop"), 0, false, false)
                  ->IsValid());
  RecordingLog original_dump;
  RecordingLog copy_dump;
  catalog->Dump(&original_dump, "");
  copy->Dump(&copy_dump, "");
  EXPECT_EQ(original_dump.entries(), copy_dump.entries());
  EXPECT_FALSE(copy->Open());  // already open

  // A wrong tag or kind is a bad schema; a short block the end of the file.
  std::vector<unsigned char> wrong_tag = saved;
  // Offset 2 of the second tag turns "CtD0" into "CtI0", the tag of the index block where the data
  // block is due.
  wrong_tag[9 + index_length + 2] = 'I';
  ShareableReferenceCounterPtr<ValueCatalog> other(new ValueCatalog(nullptr, false));
  EXPECT_EQ(LoadCatalog(*other, wrong_tag), mfc::CArchiveException::badSchema);
  std::vector<unsigned char> wrong_kind = saved;
  wrong_kind[4] = 1;
  EXPECT_EQ(LoadCatalog(*other, wrong_kind), mfc::CArchiveException::badSchema);
  // One byte less leaves the last block shorter than the length in its header.
  std::vector<unsigned char> short_block(saved.begin(), saved.end() - 1);
  EXPECT_EQ(LoadCatalog(*other, short_block), mfc::CArchiveException::endOfFile);
}

// A catalog without a root cannot be opened, and its root iterator is invalid yet still answers
// with an empty entry. Once a root exists, a second Create fails and writes nothing.
TEST(ValueCatalogTest, RootLifecycle) {
  ShareableReferenceCounterPtr<ValueCatalog> empty(new ValueCatalog(nullptr, true));
  KYVConstIteratorPtr none = empty->GetRootIterator();
  EXPECT_FALSE(none->IsValid());
  EXPECT_EQ(none->Get().GetName(), "");
  EXPECT_EQ(none->Get().GetFlags(), 0x20u);
  EXPECT_FALSE(empty->Open());

  auto catalog = MakeCatalog();
  auto length = catalog->GetStore().GetIndexFile().GetLength();
  EXPECT_FALSE(catalog->Create(ValueKYV("<other>", 0)));
  EXPECT_EQ(catalog->GetStore().GetIndexFile().GetLength(), length);
  EXPECT_TRUE(catalog->Close());
  EXPECT_FALSE(catalog->IsOpen());
  // Closing keeps the stored tree, so the root is read back under its old name.
  EXPECT_TRUE(catalog->Open());
  EXPECT_EQ(catalog->GetRootIterator()->Get().GetName(), "<root>");

  catalog->Add(ValuePath("HKLM\\Software\\Temp"), ValueKYV("x", 0x1));
  EXPECT_TRUE(catalog->Clear());
  // Clear goes back to the length of a fresh catalog: the added keys are gone, but the starting
  // ones such as HKCR\CLSID are there again and the catalog is open.
  EXPECT_EQ(catalog->GetStore().GetIndexFile().GetLength(), length);
  EXPECT_FALSE(catalog->Find(ValuePath("HKLM\\Software\\Temp"), 0, false, false)->IsValid());
  EXPECT_TRUE(catalog->Find(ValuePath("HKCR\\CLSID"), 0, false, false)->IsValid());
}

TEST(ValueCatalogTest, RedirectAndRestoreCurrentUser) {
  auto catalog = MakeCatalog();
  catalog->Add(ValuePath("HKEY_CURRENT_USER\\Software"), ValueKYV("Mine", 0));
  // Keys of the profile ahead of "Software" are reached too.
  catalog->Add(ValuePath("HKEY_USERS\\S-1-5-21\\Control Panel"), ValueKYV("Mouse", 0));
  catalog->Add(ValuePath("HKEY_USERS\\S-1-5-21\\Software"), ValueKYV("Theirs", 0));
  // The returned iterator stands for the user's own key and must be handed to RestoreCurrentUser.
  // Until then HKCU shows the other profile, and "Mine" is out of reach.
  KYVConstIteratorPtr own = catalog->RedirectCurrentUser(ValuePath("HKEY_USERS\\S-1-5-21"));
  ASSERT_TRUE(own->IsValid());
  EXPECT_TRUE(catalog->Find(ValuePath("HKCU\\Software\\Theirs"), 0, false, false)->IsValid());
  EXPECT_TRUE(catalog->Find(ValuePath("HKCU\\Control Panel\\Mouse"), 0, false, false)->IsValid());
  EXPECT_FALSE(catalog->Find(ValuePath("HKCU\\Software\\Mine"), 0, false, false)->IsValid());
  catalog->RestoreCurrentUser(own);
  EXPECT_TRUE(
      catalog->Find(ValuePath("HKEY_CURRENT_USER\\Software\\Mine"), 0, false, false)->IsValid());
}

// Over a live machine, a user's hive loaded after HKEY_USERS was listed (the other machine of a
// Real-Time migration loads it for that user's pass) is listed and redirected to all the same.
TEST(ValueCatalogTest, RedirectReachesAHiveLoadedAfterItsParentWasListed) {
  auto script = std::make_shared<Script>();
  const std::uint32_t key = 0x09000000;
  script->children["HKEY_USERS"] = {ValueKYV("S-1-5-21-1000", key)};
  auto catalog = MakeCatalog(script, key);
  // Expands HKEY_USERS while it holds one hive. The second is scripted only afterwards, so the
  // entries stored by this listing do not include it.
  ASSERT_TRUE(catalog->Find(ValuePath("HKU\\S-1-5-21-1000"), 0, true, false)->IsValid());
  script->children["HKEY_USERS"].push_back(ValueKYV("S-1-5-21-1001", key));
  script->children["HKEY_USERS\\S-1-5-21-1001"] = {ValueKYV("Control Panel", key)};

  KYVConstIteratorPtr own = catalog->RedirectCurrentUser(ValuePath("HKU\\S-1-5-21-1001"));
  ASSERT_TRUE(own->IsValid());
  EXPECT_TRUE(catalog->Find(ValuePath("HKCU\\Control Panel"), 0, true, false)->IsValid());
  // The user seen first is still there.
  EXPECT_TRUE(catalog->Find(ValuePath("HKU\\S-1-5-21-1000"), 0, true, false)->IsValid());
  catalog->RestoreCurrentUser(own);

  // A hive that is loaded nowhere stays unfound.
  EXPECT_FALSE(catalog->RedirectCurrentUser(ValuePath("HKU\\S-1-5-21-1002"))->IsValid());
}

// The kind follows from the text alone: 1 for registry paths, 2 for INI files, 3 for environment
// variables and 0 for anything else. HKEY_CURRENT_USER\Environment is thus 1, although HKEU
// reaches the same values. "HKEU\A=B" is 0, as a variable's name cannot hold an equals sign.
TEST(ValuePathTest, Kinds) {
  struct Case {
    const char* text;
    int kind;
  } cases[] = {
      {"HK", 0},
      {"HKLM\\Software", 1},
      {"HKEY_CURRENT_USER\\Environment", 1},
      {"HKEU\\TEMP", 3},
      {"hkey_environment_common\\Path", 3},
      {"HKEU\\A=B", 0},
      {"C:\\WINDOWS\\WIN.INI\\Desktop", 2},
      {".INI", 0},
      {"HKXX\\Software", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValuePath(c.text).GetKind(), c.kind) << c.text;
}

}  // namespace

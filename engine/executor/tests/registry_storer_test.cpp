// The registry storer on sample machines: keys and values of every type stored from the machine's
// registry into a memory storage, the storage reopened and applied back, in place, moved and
// mapped, and a second user's hive reached through HKEY_CURRENT_USER while its profile is
// entered.
#include "engine/executor/registry_storer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/testing/recording_log.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

using registry_testing::DeleteKey;
using registry_testing::DeleteValue;
using registry_testing::FillApp;
using registry_testing::kAppValueCount;
using registry_testing::kBobRoot;
using registry_testing::kNoEntry;
using registry_testing::ReadString;
using registry_testing::RegistryMachineTest;
using registry_testing::SetString;
using registry_testing::ValueNames;

// FillApp takes no argument and writes to its own copy of this path, so the two must stay the
// same.
constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";

// The inherited SetUp makes the executor source-side over a new memory storage for each test, so
// no catalog entry or data record carries over from one test to the next.
class RegistryStorerTest : public RegistryMachineTest {};

// Covers the four ways of storing: the key alone, one value, one mapped value with its delimiter,
// and the whole subtree. They overlap on purpose, so the flags must hold and the summary must add
// up after repeated stores of the same entries.
TEST_F(RegistryStorerTest, StoringFillsTheCatalogWithEntriesAndData) {
  FillApp();
  RegistryStorer& storer = Storer();
  EXPECT_TRUE(storer.Store(status_, RegistryPath(kApp), std::nullopt, false, "", false));
  EXPECT_TRUE(storer.Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  EXPECT_TRUE(
      storer.Store(status_, RegistryPath(kApp), std::string("C:\\Tools\\a.exe"), true, ";", true));
  EXPECT_TRUE(storer.StoreSubkeys(status_, RegistryPath(kApp), false, ""));

  // The mask limits the comparison to the low 16 bits, so a flag above them does not fail the
  // check.
  EXPECT_EQ(FlagsOf(kApp) & 0xFFFF, KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(FlagsOf(std::string(kApp) + "\\Sub\\Deeper") & 0xFFFF,
            KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(ValueFlagsOf(kApp, "Number") & 0xFFFF, KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  const KYVConstIteratorPtr mapped =
      Catalog()->FindValue(ValuePath(kApp), "C:\\Tools\\a.exe", false, false);
  ASSERT_TRUE(mapped->IsValid());
  // This mask is one bit wider than the others, so that bit 16 is compared for the mapped value
  // too.
  EXPECT_EQ(mapped->Get().GetFlags() & 0x1FFFF,
            KYV::kValue | ValueKYV::kMapped | KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(ValueKYV(mapped->Get()).GetDelimiters(), ";");
  // Text and the mapped value were stored again with the key, as were Kept and Leaf below it:
  // each store counts.
  EXPECT_EQ(StorageOf().GetSummary().registry_values, 2u + kAppValueCount + 2u);
}

// A root such as HKLM has no parent key, so its entry must sit directly among the children of the
// catalog's root, while ValuePath("HKLM") still finds it.
TEST_F(RegistryStorerTest, ABareRootIsAnEntryUnderTheEmptyPath) {
  EXPECT_TRUE(Storer().Store(status_, RegistryPath("HKLM"), std::nullopt, false, "", false));
  KYVConstIteratorPtr root = Catalog()->GetRootIterator()->GetChildren();
  bool found = false;
  for (; root->IsValid(); root->Next())
    found = found || root->Get().GetName() == "HKLM";
  EXPECT_TRUE(found);
  EXPECT_TRUE(Catalog()->Find(ValuePath("HKLM"), 0, false, false)->Get().HasFlags(KYV::kPresent));
}

// Compares the size of the storage's data before and after each store, which shows whether a
// record was really written even when Store returns true.
TEST_F(RegistryStorerTest, DataIsWrittenOnceAndNeverForAnExcludedEntry) {
  FillApp();
  // The entry has to be excluded before the first store, because the test is about data never
  // being written for it.
  Exclude(kApp, "Binary");
  const std::size_t before = Memory().GetData().size();
  EXPECT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  const std::size_t after_one = Memory().GetData().size();
  EXPECT_GT(after_one, before);
  EXPECT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  // The second store of Text adds no bytes, yet the summary goes from 1 to 2: it counts successful
  // stores, not records.
  EXPECT_EQ(Memory().GetData().size(), after_one);
  EXPECT_EQ(StorageOf().GetSummary().registry_values, 2u);

  // An excluded value is not a failure: Store returns true and leaves the data as it was.
  EXPECT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::string("Binary"), false, "", true));
  EXPECT_EQ(Memory().GetData().size(), after_one);
  // With both flags in the mask, equality with kExcluded alone shows that the exclusion survived
  // and that no data was marked as written.
  EXPECT_EQ(ValueFlagsOf(kApp, "Binary") & (KYV::kExcluded | KYV::kDataWritten), KYV::kExcluded);
}

// Store names one thing that must exist, so a missing value or key makes it return false.
// StoreSubkeys treats a missing key as an empty subtree: it returns true and leaves no entry
// behind.
TEST_F(RegistryStorerTest, MissingValuesFailAndMissingSubtreesStoreNothing) {
  FillApp();
  EXPECT_FALSE(Storer().Store(status_, RegistryPath(kApp), std::string("Nope"), false, "", true));
  EXPECT_FALSE(
      Storer().Store(status_, RegistryPath("HKLM\\Software\\Nope"), std::nullopt, false, "", true));
  EXPECT_TRUE(Storer().StoreSubkeys(status_, RegistryPath("HKLM\\Software\\Nope"), false, ""));
  EXPECT_EQ(FlagsOf("HKLM\\Software\\Nope"), kNoEntry);
  // The failures above are reported by the return value alone; they must not cancel the status
  // that later stores share.
  EXPECT_FALSE(status_->IsCancelled());
}

TEST_F(RegistryStorerTest, AFailedRecordWriteLeavesTheEntryWithoutData) {
  FillApp();
  Memory().FailWrites(win::ERROR_DISK_FULL);
  EXPECT_FALSE(Storer().Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  // ValueFlagsOf gives kNoEntry, with all bits set, when there is no entry. A result of zero
  // therefore also proves that the entry exists and only lacks its data.
  EXPECT_EQ(ValueFlagsOf(kApp, "Text") & KYV::kDataWritten, 0u);
}

// Enters a profile, stores through HKCU, leaves it and stores through HKCU again, checking each
// time which user's keys were reached.
TEST_F(RegistryStorerTest, AProfileRedirectsCurrentUserPathsUntilLeft) {
  LoadSecondUserHive();
  // SetString works on the registry directly and not through the storer, so this lands in the
  // logged-on user's key whatever profile the storer has entered.
  SetString("HKCU\\Software\\Own", "Mine", "logged-on user");
  RegistryStorer& storer = Storer();
  // The profile's root is stored first, so that the catalog's HKEY_CURRENT_USER can show it.
  ASSERT_TRUE(storer.Store(status_, RegistryPath(kBobRoot), std::nullopt, false, "", false));
  storer.SetProfileContext(RegistryPath(kBobRoot), RegistryPath(""));
  RegistryPath mapped("HKCU\\Software\\Bob");
  EXPECT_TRUE(storer.MapCurrentUserPath(mapped));
  // The root is replaced and the rest kept: HKCU\Software\Bob becomes HKU\Bob\Software\Bob.
  EXPECT_EQ(mapped.GetString(), std::string(kBobRoot) + "\\Software\\Bob");

  EXPECT_TRUE(storer.StoreSubkeys(status_, RegistryPath("HKCU\\Software\\Bob"), false, ""));
  // The path was given as HKCU, but the entry is looked up below HKU\Bob, the place it was mapped
  // to.
  EXPECT_EQ(ValueFlagsOf(std::string(kBobRoot) + "\\Software\\Bob", "Name") & KYV::kDataWritten,
            KYV::kDataWritten);
  // Software\Own exists only for the logged-on user. Inside the profile the path leads to
  // HKU\Bob\Software\Own, which is missing, so the store fails.
  EXPECT_FALSE(storer.Store(status_, RegistryPath("HKCU\\Software\\Own"), std::string("Mine"),
                            false, "", true));

  // Passing HKCU for both roots leaves the profile: MapCurrentUserPath then returns false, and the
  // same store that failed above succeeds.
  storer.SetProfileContext(RegistryPath("HKCU"), RegistryPath("HKCU"));
  RegistryPath unchanged("HKCU\\Software\\Bob");
  EXPECT_FALSE(storer.MapCurrentUserPath(unchanged));
  EXPECT_TRUE(storer.Store(status_, RegistryPath("HKCU\\Software\\Own"), std::string("Mine"), false,
                           "", true));
  EXPECT_NE(ValueFlagsOf("HKCU\\Software\\Own", "Mine"), kNoEntry);
}

// Applying on the destination: what was stored, reopened for reading, written back.
class RegistryApplyTest : public RegistryMachineTest {
 protected:
  // Plays both sides in one process, so the order matters. The subtree is stored while the
  // executor is source-side and the live key still exists, then the storage is reopened for
  // reading. The live key is deleted so that whatever the test later reads there must have come
  // from the storage, and only then do the side flags change.
  void StoreAndReopen(const std::string& key) {
    ASSERT_TRUE(Storer().StoreSubkeys(status_, RegistryPath(key), false, ""));
    ASSERT_TRUE(Memory().Reopen());
    ASSERT_TRUE(DeleteKey(key));
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }

  // Applies one value of kApp, with an empty path for the new key. The mapped argument sets three
  // things together: the mapped flag, "," as delimiters in place of none, and the last flag of
  // Apply.
  bool ApplyValue(const std::string& name,
                  const std::optional<std::string>& new_name = std::nullopt,
                  bool mapped = false) {
    return Storer().Apply(status_, RegistryPath(kApp), name, RegistryPath(), new_name, mapped,
                          mapped ? std::optional<std::string>(",") : std::nullopt, mapped);
  }
};

TEST_F(RegistryApplyTest, InPlaceWritesOnceAndAMoveWritesAgain) {
  FillApp();
  StoreAndReopen(kApp);
  EXPECT_TRUE(ApplyValue("Text"));
  EXPECT_EQ(ReadString(kApp, "Text"), "text");
  // Removing the value makes a second write visible. The next Apply returns true but leaves it
  // missing, because the entry is already marked as applied.
  ASSERT_TRUE(DeleteValue(kApp, "Text"));
  EXPECT_TRUE(ApplyValue("Text"));
  EXPECT_EQ(ReadString(kApp, "Text"), "<missing>");
  // A new name is a different target, so the applied mark does not hold this write back.
  EXPECT_TRUE(ApplyValue("Text", std::string("Moved")));
  EXPECT_EQ(ReadString(kApp, "Moved"), "text");
  EXPECT_FALSE(ApplyValue("Nope"));
}

// Text is first applied plainly and then removed, so its return shows that applying it as mapped
// writes it despite the earlier apply.
TEST_F(RegistryApplyTest, AnUnmappedValueAppliedMappedIsWrittenAndMarked) {
  FillApp();
  StoreAndReopen(kApp);
  EXPECT_TRUE(ApplyValue("Text"));
  ASSERT_TRUE(DeleteValue(kApp, "Text"));
  EXPECT_TRUE(ApplyValue("Text", std::nullopt, true));
  EXPECT_EQ(ReadString(kApp, "Text"), "text");
  const KYVConstIteratorPtr entry = Catalog()->FindValue(ValuePath(kApp), "Text", false, false);
  EXPECT_TRUE(entry->Get().HasFlags(ValueKYV::kMapped | ValueKYV::kShortPaths | KYV::kApplied));
  EXPECT_EQ(ValueKYV(entry->Get()).GetDelimiters(), ",");
  // StoreAndReopen stored the value with empty delimiters and the apply gave ",", so the
  // difference must be logged exactly once.
  EXPECT_EQ(CountLines(events_,
                       "Delimiters for mapped value \"Text\" differed between store and "
                       "apply."),
            1);
}

TEST_F(RegistryApplyTest, SubtreesApplyInCatalogOrderAndKeysOnlyTheirValues) {
  FillApp();
  SetString(std::string(kApp) + "\\Sub", "Skipped", "x");
  // Skipped is a real value on the machine, but its excluded entry is in the catalog before the
  // store, so no data is kept for it.
  Exclude(std::string(kApp) + "\\Sub", "Skipped");
  StoreAndReopen(kApp);
  EXPECT_TRUE(Storer().Apply(status_, RegistryPath(kApp), std::nullopt, RegistryPath(),
                             std::nullopt, false, std::nullopt, false));
  // StoreAndReopen removed the key, so all its values were written by this one Apply and their
  // order in the registry can be compared with the catalog's.
  EXPECT_EQ(ValueNames(kApp), CatalogOrder(kApp));
  // Apply without a value name covers the key's own values; not even the Sub key may be created
  // until ApplySubkeys runs.
  EXPECT_FALSE(RegistryKey(std::string(kApp) + "\\Sub").Open(win::KEY_READ));

  EXPECT_TRUE(Storer().ApplySubkeys(status_, RegistryPath(kApp), RegistryPath(), false, false,
                                    std::nullopt));
  EXPECT_EQ(ReadString(std::string(kApp) + "\\Sub\\Deeper", "Leaf"), "leaf");
  EXPECT_EQ(ReadString(std::string(kApp) + "\\Sub", "Skipped"), "<missing>");
  EXPECT_EQ(ReadString(std::string(kApp) + "\\Sub", "Kept"), "kept");
}

TEST_F(RegistryApplyTest, AProfileAppliesUnderItsRootFoundByTheScriptsPath) {
  LoadSecondUserHive();
  RegistryStorer& storer = Storer();
  ASSERT_TRUE(storer.Store(status_, RegistryPath(kBobRoot), std::nullopt, false, "", false));
  storer.SetProfileContext(RegistryPath(kBobRoot), RegistryPath(""));
  ASSERT_TRUE(storer.StoreSubkeys(status_, RegistryPath("HKCU\\Software\\Bob"), false, ""));
  // Leaves the profile after storing, so that the destination half has to enter it anew with its
  // own roots.
  storer.SetProfileContext(RegistryPath("HKCU"), RegistryPath("HKCU"));
  ASSERT_TRUE(Memory().Reopen());
  executor_.SetFlag(ExecutorThread::kSourceSide, false);
  // On the destination, the profile is reached under another root.
  storer.SetProfileContext(RegistryPath(kBobRoot), RegistryPath("HKLM\\Software\\BobHere"));
  // The two roots play different parts: the catalog entry is found as HKU\Bob\Software\Bob, and
  // the value is written to HKLM\Software\BobHere\Software\Bob. The logged-on user's HKCU must
  // stay untouched.
  EXPECT_TRUE(storer.ApplySubkeys(status_, RegistryPath("HKCU\\Software\\Bob"), RegistryPath(),
                                  false, false, std::nullopt));
  EXPECT_EQ(ReadString("HKLM\\Software\\BobHere\\Software\\Bob", "Name"), "bob");
  EXPECT_EQ(ReadString("HKCU\\Software\\Bob", "Name"), "<missing>");
}

}  // namespace

// The scripts' registry questions and changes.
class RegistryQueryTest : public RegistryMachineTest {
 protected:
  // What was stored of the key stays in the catalog while the machine loses it.
  void StoreThenRemove(const std::string& key) {
    ASSERT_TRUE(Storer().StoreSubkeys(status_, RegistryPath(key), false, ""));
    ASSERT_TRUE(DeleteKey(key));
  }
  void BecomeDestination() {
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }
};

TEST_F(RegistryQueryTest, ExistenceIsLiveOrFromTheCatalogButAlwaysLiveOnTheSource) {
  FillApp();
  RegistryStorer& storer = Storer();
  EXPECT_TRUE(storer.KeyExists(RegistryPath(kApp), false));
  EXPECT_TRUE(storer.ValueExists(RegistryPath(kApp), "Number", false));
  EXPECT_FALSE(storer.ValueExists(RegistryPath(kApp), "Nope", false));
  StoreThenRemove(kApp);
  // The catalog still holds the key and true asks for it, but a source-side executor answers from
  // the registry, where the key is gone.
  EXPECT_FALSE(storer.KeyExists(RegistryPath(kApp), true));
  EXPECT_FALSE(storer.ValueExists(RegistryPath(kApp), "Number", true));
  BecomeDestination();
  EXPECT_TRUE(storer.KeyExists(RegistryPath(kApp), true));
  EXPECT_TRUE(storer.ValueExists(RegistryPath(kApp), "Number", true));
  EXPECT_FALSE(storer.ValueExists(RegistryPath(kApp), "Nope", true));
  // The same key at the same moment: false asks the live registry, so the answer differs from the
  // catalog's above.
  EXPECT_FALSE(storer.KeyExists(RegistryPath(kApp), false));
}

// Runs one table twice, first against the live registry and then against the storage, so both ways
// must give the same text. Expand keeps its %SystemRoot% unexpanded, Binary becomes lower-case hex
// pairs, and a missing value gives an empty text.
TEST_F(RegistryQueryTest, RetrievedValuesAreTexts) {
  FillApp();
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"Text", "text"},
      {"Expand", "%SystemRoot%\\x"},
      {"Number", "4294967295"},
      {"Binary", "0a ff"},
      {"Nope", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Storer().RetrieveValue(status_, RegistryPath(kApp), c.name, false), c.text) << c.name;
  StoreThenRemove(kApp);
  // The texts come from the stored data and not just from catalog entries, so the storage is
  // reopened for reading first.
  ASSERT_TRUE(Memory().Reopen());
  BecomeDestination();
  for (const auto& c : cases)
    EXPECT_EQ(Storer().RetrieveValue(status_, RegistryPath(kApp), c.name, true), c.text) << c.name;
}

TEST_F(RegistryQueryTest, SetValueReadsTheTextAfterTheType) {
  const struct {
    const char* text;
    win::DWORD type;
    win::DWORD written_type;
    std::vector<win::BYTE> bytes;
  } cases[] = {
      {"0a ff", win::REG_BINARY, win::REG_BINARY, {0x0A, 0xFF}},
      {"01,02,03", win::REG_BINARY, win::REG_BINARY, {0x01, 0x02, 0x03, 0x00}},
      {"4294967295", win::REG_DWORD, win::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"258", win::REG_DWORD_BIG_ENDIAN, win::REG_DWORD, {0x02, 0x01, 0x00, 0x00}},
      {"%TEMP%", win::REG_EXPAND_SZ, win::REG_EXPAND_SZ, {'%', 'T', 'E', 'M', 'P', '%', 0}},
      {"ab", win::REG_SZ, win::REG_SZ, {'a', 'b', 0}},
  };
  const std::string key = "HKLM\\Software\\Set\\New";
  for (const auto& c : cases) {
    // The text also serves as the value's name, so each case gets its own value under the one key,
    // which the first call creates.
    EXPECT_TRUE(Storer().SetValue(RegistryPath(key), c.text, c.text, c.type)) << c.text;
    RegistryKey opened(key);
    ASSERT_TRUE(opened.Open(win::KEY_READ));
    RegistryKey::ValueIterator value = opened.FindValue(c.text);
    ASSERT_TRUE(value.IsValid()) << c.text;
    // The written type can differ from the one asked for: 258 is 0x0102 and, given as
    // REG_DWORD_BIG_ENDIAN, is written as a REG_DWORD with the bytes 02 01 00 00.
    EXPECT_EQ(value->GetType(), c.written_type) << c.text;
    EXPECT_EQ(std::vector<win::BYTE>(value->GetData(), value->GetData() + value->GetSize()),
              c.bytes)
        << c.text;
  }
  EXPECT_FALSE(Storer().SetValue(RegistryPath(key), "Empty", "", win::REG_BINARY));
}

TEST_F(RegistryQueryTest, DeleteKeyRemovesEmptiedParentsAndCountsMissingLevels) {
  SetString("HKLM\\Software\\A\\B\\C", "x", "1");
  SetString("HKLM\\Software\\Kept", "x", "1");
  RegistryStorer& storer = Storer();
  EXPECT_EQ(storer.CountMissingKeys(RegistryPath("HKLM\\Software\\A\\B\\C")), 0);
  // C exists, so only D and E are counted.
  EXPECT_EQ(storer.CountMissingKeys(RegistryPath("HKLM\\Software\\A\\B\\C\\D\\E")), 2);
  EXPECT_FALSE(storer.DeleteKey(RegistryPath("HKLM\\Software\\A\\B"), true, 1));
  // The count of 3 covers C and the two parents it leaves empty, B and A. Software is beyond it
  // and still holds Kept.
  EXPECT_TRUE(storer.DeleteKey(RegistryPath("HKLM\\Software\\A\\B\\C"), false, 3));
  EXPECT_FALSE(storer.KeyExists(RegistryPath("HKLM\\Software\\A"), false));
  EXPECT_TRUE(storer.KeyExists(RegistryPath("HKLM\\Software\\Kept"), false));
  EXPECT_EQ(storer.CountMissingKeys(RegistryPath("HKLM\\Software\\A\\B\\C")), 3);
  // Deleting what is already gone counts as success, for a key here and for a value of a missing
  // key below.
  EXPECT_TRUE(storer.DeleteKey(RegistryPath("HKLM\\Software\\A\\B\\C"), false, 3));
  EXPECT_TRUE(storer.DeleteValue(RegistryPath("HKLM\\Software\\A"), "x"));
  EXPECT_TRUE(storer.DeleteValue(RegistryPath("HKLM\\Software\\Kept"), "x"));
  EXPECT_EQ(ReadString("HKLM\\Software\\Kept", "x"), "<missing>");
}

TEST_F(RegistryQueryTest, EnumerationsReturnEachNameOnceThenEnd) {
  FillApp();
  RegistryStorer& storer = Storer();
  std::string name;
  // An enumeration is known by the name given to BeginEnum; asking for one that was not begun
  // returns false.
  EXPECT_FALSE(storer.EnumKey("keys", name));
  ASSERT_TRUE(storer.BeginEnum("keys", RegistryPath(kApp), false));
  // The name is still in use, so a second begin under it is refused and the first enumeration goes
  // on undisturbed.
  EXPECT_FALSE(storer.BeginEnum("keys", RegistryPath(kApp), false));
  ASSERT_TRUE(storer.EnumKey("keys", name));
  EXPECT_EQ(name, "Sub");
  EXPECT_FALSE(storer.EnumKey("keys", name));
  EXPECT_FALSE(storer.EnumKey("keys", name));

  // Beginning on a missing key succeeds; the failure shows at the first EnumValue, which returns
  // false and writes the debug line.
  ASSERT_TRUE(storer.BeginEnum("missing", RegistryPath("HKLM\\Software\\Nope"), false));
  EXPECT_FALSE(storer.EnumValue("missing", name));
  EXPECT_EQ(CountLines(debug_, "Finished or fail to enumerate: HKLM\\Software\\Nope"), 1);

  StoreThenRemove(kApp);
  BecomeDestination();
  ASSERT_TRUE(storer.BeginEnum("values", RegistryPath(kApp), true));
  std::vector<std::string> names;
  while (storer.EnumValue("values", name))
    names.push_back(name);
  EXPECT_EQ(names, CatalogOrder(kApp));
  EXPECT_EQ(names.size(), kAppValueCount);
}

TEST_F(RegistryQueryTest, DeletingClearsTheAppliedMarks) {
  FillApp();
  ASSERT_TRUE(Storer().StoreSubkeys(status_, RegistryPath(kApp), false, ""));
  ASSERT_TRUE(Memory().Reopen());
  BecomeDestination();
  ASSERT_TRUE(Storer().ApplySubkeys(status_, RegistryPath(kApp), RegistryPath(), false, false,
                                    std::nullopt));
  EXPECT_TRUE(ValueFlagsOf(kApp, "Text") & ValueKYV::kAppliedInSubtree);
  EXPECT_TRUE(Storer().DeleteKey(RegistryPath(kApp), false, 1));
  // Without this clearing, the Apply below would take Text as already applied, return true and
  // write nothing, leaving the deleted value missing.
  EXPECT_EQ(ValueFlagsOf(kApp, "Text") & (KYV::kApplied | ValueKYV::kAppliedInSubtree), 0u);
  EXPECT_TRUE(Storer().Apply(status_, RegistryPath(kApp), std::string("Text"), RegistryPath(),
                             std::nullopt, false, std::nullopt, false));
  EXPECT_EQ(ReadString(kApp, "Text"), "text");
}

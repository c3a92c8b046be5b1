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

using registry_testing::kAppValueCount;
using registry_testing::kBobRoot;
using registry_testing::kNoEntry;
using registry_testing::RegistryMachineTest;

constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";

class RegistryStorerTest : public RegistryMachineTest {};

TEST_F(RegistryStorerTest, StoringFillsTheCatalogWithEntriesAndData) {
  FillApp();
  RegistryStorer& storer = Storer();
  EXPECT_TRUE(storer.Store(status_, RegistryPath(kApp), std::nullopt, false, "", false));
  EXPECT_TRUE(storer.Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  EXPECT_TRUE(
      storer.Store(status_, RegistryPath(kApp), std::string("C:\\Tools\\a.exe"), true, ";", true));
  EXPECT_TRUE(storer.StoreSubkeys(status_, RegistryPath(kApp), false, ""));

  EXPECT_EQ(FlagsOf(kApp) & 0xFFFF, KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(FlagsOf(std::string(kApp) + "\\Sub\\Deeper") & 0xFFFF,
            KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(ValueFlagsOf(kApp, "Number") & 0xFFFF, KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  const KYVConstIteratorPtr mapped =
      Catalog()->FindValue(ValuePath(kApp), "C:\\Tools\\a.exe", false, false);
  ASSERT_TRUE(mapped->IsValid());
  EXPECT_EQ(mapped->Get().GetFlags() & 0x1FFFF,
            KYV::kValue | ValueKYV::kMapped | KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(ValueKYV(mapped->Get()).GetDelimiters(), ";");
  // Text and the mapped value were stored again with the key, as were Kept and Leaf below it:
  // each store counts.
  EXPECT_EQ(StorageOf().GetSummary().registry_values, 2u + kAppValueCount + 2u);
}

TEST_F(RegistryStorerTest, ABareRootIsAnEntryUnderTheEmptyPath) {
  EXPECT_TRUE(Storer().Store(status_, RegistryPath("HKLM"), std::nullopt, false, "", false));
  KYVConstIteratorPtr root = Catalog()->GetRootIterator()->GetChildren();
  bool found = false;
  for (; root->IsValid(); root->Next())
    found = found || root->Get().GetName() == "HKLM";
  EXPECT_TRUE(found);
  EXPECT_TRUE(Catalog()->Find(ValuePath("HKLM"), 0, false, false)->Get().HasFlags(KYV::kPresent));
}

TEST_F(RegistryStorerTest, DataIsWrittenOnceAndNeverForAnExcludedEntry) {
  FillApp();
  Exclude(kApp, "Binary");
  const std::size_t before = Memory().GetData().size();
  EXPECT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  const std::size_t after_one = Memory().GetData().size();
  EXPECT_GT(after_one, before);
  EXPECT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  EXPECT_EQ(Memory().GetData().size(), after_one);
  EXPECT_EQ(StorageOf().GetSummary().registry_values, 2u);

  EXPECT_TRUE(Storer().Store(status_, RegistryPath(kApp), std::string("Binary"), false, "", true));
  EXPECT_EQ(Memory().GetData().size(), after_one);
  EXPECT_EQ(ValueFlagsOf(kApp, "Binary") & (KYV::kExcluded | KYV::kDataWritten), KYV::kExcluded);
}

TEST_F(RegistryStorerTest, MissingValuesFailAndMissingSubtreesStoreNothing) {
  FillApp();
  EXPECT_FALSE(Storer().Store(status_, RegistryPath(kApp), std::string("Nope"), false, "", true));
  EXPECT_FALSE(
      Storer().Store(status_, RegistryPath("HKLM\\Software\\Nope"), std::nullopt, false, "", true));
  EXPECT_TRUE(Storer().StoreSubkeys(status_, RegistryPath("HKLM\\Software\\Nope"), false, ""));
  EXPECT_EQ(FlagsOf("HKLM\\Software\\Nope"), kNoEntry);
  EXPECT_FALSE(status_->IsCancelled());
}

TEST_F(RegistryStorerTest, AFailedRecordWriteLeavesTheEntryWithoutData) {
  FillApp();
  Memory().FailWrites(win::ERROR_DISK_FULL);
  EXPECT_FALSE(Storer().Store(status_, RegistryPath(kApp), std::string("Text"), false, "", true));
  EXPECT_EQ(ValueFlagsOf(kApp, "Text") & KYV::kDataWritten, 0u);
}

TEST_F(RegistryStorerTest, AProfileRedirectsCurrentUserPathsUntilLeft) {
  LoadSecondUserHive();
  SetString("HKCU\\Software\\Own", "Mine", "logged-on user");
  RegistryStorer& storer = Storer();
  // The profile's root is stored first, so that the catalog's HKEY_CURRENT_USER can show it.
  ASSERT_TRUE(storer.Store(status_, RegistryPath(kBobRoot), std::nullopt, false, "", false));
  storer.SetProfileContext(RegistryPath(kBobRoot), RegistryPath(""));
  RegistryPath mapped("HKCU\\Software\\Bob");
  EXPECT_TRUE(storer.MapCurrentUserPath(mapped));
  EXPECT_EQ(mapped.GetString(), std::string(kBobRoot) + "\\Software\\Bob");

  EXPECT_TRUE(storer.StoreSubkeys(status_, RegistryPath("HKCU\\Software\\Bob"), false, ""));
  EXPECT_EQ(ValueFlagsOf(std::string(kBobRoot) + "\\Software\\Bob", "Name") & KYV::kDataWritten,
            KYV::kDataWritten);
  EXPECT_FALSE(storer.Store(status_, RegistryPath("HKCU\\Software\\Own"), std::string("Mine"),
                            false, "", true));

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
  void StoreAndReopen(const std::string& key) {
    ASSERT_TRUE(Storer().StoreSubkeys(status_, RegistryPath(key), false, ""));
    ASSERT_TRUE(Memory().Reopen());
    ASSERT_TRUE(DeleteKey(key));
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  }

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
  ASSERT_TRUE(DeleteValue(kApp, "Text"));
  EXPECT_TRUE(ApplyValue("Text"));
  EXPECT_EQ(ReadString(kApp, "Text"), "<missing>");
  EXPECT_TRUE(ApplyValue("Text", std::string("Moved")));
  EXPECT_EQ(ReadString(kApp, "Moved"), "text");
  EXPECT_FALSE(ApplyValue("Nope"));
}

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
  EXPECT_EQ(CountLines(events_,
                       "Delimiters for mapped value \"Text\" differed between store and "
                       "apply."),
            1);
}

TEST_F(RegistryApplyTest, SubtreesApplyInCatalogOrderAndKeysOnlyTheirValues) {
  FillApp();
  SetString(std::string(kApp) + "\\Sub", "Skipped", "x");
  Exclude(std::string(kApp) + "\\Sub", "Skipped");
  StoreAndReopen(kApp);
  EXPECT_TRUE(Storer().Apply(status_, RegistryPath(kApp), std::nullopt, RegistryPath(),
                             std::nullopt, false, std::nullopt, false));
  EXPECT_EQ(ValueNames(kApp), CatalogOrder(kApp));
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
  storer.SetProfileContext(RegistryPath("HKCU"), RegistryPath("HKCU"));
  ASSERT_TRUE(Memory().Reopen());
  executor_.SetFlag(ExecutorThread::kSourceSide, false);
  // On the destination, the profile is reached under another root.
  storer.SetProfileContext(RegistryPath(kBobRoot), RegistryPath("HKLM\\Software\\BobHere"));
  EXPECT_TRUE(storer.ApplySubkeys(status_, RegistryPath("HKCU\\Software\\Bob"), RegistryPath(),
                                  false, false, std::nullopt));
  EXPECT_EQ(ReadString("HKLM\\Software\\BobHere\\Software\\Bob", "Name"), "bob");
  EXPECT_EQ(ReadString("HKCU\\Software\\Bob", "Name"), "<missing>");
}

}  // namespace

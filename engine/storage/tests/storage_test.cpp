/*
 * Runs the common storage behaviour through MemoryStorage, then saves and loads a whole file, then
 * checks how the factory picks a storage by its parameters. The block tests share one path:
 * Create, write bytes, go back with Reopen or a relative seek, and compare what is read with the
 * expected result and bytes. The factory is one shared instance, so its ordering test brings
 * parameter types and kind names of its own.
 */
#include "engine/storage/storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/request/option_names.h"
#include "engine/storage/cached_storage.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/key_record.h"
#include "engine/storage/storage_factory.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/registry_value.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the stored bytes from offset `from` to the end. The offset must not exceed the data size,
// or the iterator would lie past the end.
Bytes Tail(const MemoryStorage& storage, std::size_t from) {
  return Bytes(storage.GetData().begin() + static_cast<std::ptrdiff_t>(from),
               storage.GetData().end());
}

class StorageOptionsTest : public engine_testing::EngineMachineTest {};

TEST_F(StorageOptionsTest, IOBufferSizeIsAMultipleOfFour) {
  struct Case {
    std::int32_t option;
    std::uint32_t size;
  };
  // Sizes round up to a multiple of four: 1001 becomes 1004, while 1024 stays. Option 0 gives
  // 1048576 bytes, not an empty buffer. The option is set before the storage is made, so each case
  // sees its own value.
  for (const Case& c : {Case{0, 1048576}, Case{1001, 1004}, Case{1024, 1024}}) {
    ASSERT_TRUE(Manager().SetIntOption(option_names::kFileIOBufferSize, c.option, true));
    MemoryStorage storage;
    EXPECT_EQ(storage.GetIOBufferSize(), c.size) << c.option;
    EXPECT_EQ(storage.GetIOBuffer(), storage.GetIOBuffer());
  }
}

TEST(StorageTest, CatalogByKind) {
  MemoryStorage storage;
  ASSERT_TRUE(storage.Create());
  EXPECT_EQ(storage.GetCatalog(1).get(), storage.GetFileCatalog().get());
  // Kinds 2 and -1 are not errors: they fall to the value catalog just as 0 does.
  for (int kind : {0, 2, -1})
    EXPECT_EQ(storage.GetCatalog(kind).get(), storage.GetValueCatalog().get()) << kind;

  // A catalog of the other class empties the slot.
  storage.SetCatalog(1, KYVCatalogPtr(storage.GetValueCatalog().get()));
  EXPECT_FALSE(storage.GetFileCatalog());
}

TEST(StorageTest, SetPathMapWithTheHeldMapStillReachesNewRecords) {
  MemoryStorage storage;
  ASSERT_TRUE(storage.Create());
  PathMapPtr map(new PathMap);
  storage.SetPathMap(map);
  storage.SetValueRecord(std::make_unique<ValueRecord>(storage));
  // The record was set after the map, and setting a record does not hand it the map.
  EXPECT_FALSE(storage.GetValueRecord()->GetApplyPathMap());
  // Setting the same map again must still pass it on, because the record set in between has none
  // yet. An early return for an equal pointer would break this.
  storage.SetPathMap(map);
  const ValueRecord& record = *storage.GetValueRecord();
  EXPECT_EQ(record.GetApplyPathMap().get(), map.get());
  EXPECT_EQ(record.GetReadPathMap().get(), map.get());
  EXPECT_EQ(record.GetStorePathMap().get(), map.get());
  EXPECT_FALSE(storage.GetKeyRecord()->GetStorePathMap());

  // A decorator reaches the inner storage's map and records.
  CachedStorage cache(storage);
  EXPECT_EQ(cache.GetPathMap().get(), map.get());
  EXPECT_EQ(cache.GetValueRecord(), storage.GetValueRecord());
}

TEST(StorageTest, StatusIsReplacedOrRenewed) {
  MemoryStorage storage;
  StatusPtr own = storage.GetStatus();
  StatusPtr command(new Status(0, 100));
  storage.SetStatus(command);
  EXPECT_EQ(storage.GetStatus().get(), command.get());
  // A null status does not leave the storage without one: a new status with a range of 100 takes
  // its place.
  storage.SetStatus(StatusPtr());
  ASSERT_TRUE(storage.GetStatus());
  EXPECT_NE(storage.GetStatus().get(), command.get());
  EXPECT_EQ(storage.GetStatus()->GetMaxRange(), 100);
}

TEST(StorageTest, StringBlockHoldsItsTerminator) {
  MemoryStorage storage;
  ASSERT_TRUE(storage.Create());
  ASSERT_TRUE(storage.WriteString("abc"));
  // The length is four bytes, little-endian, and counts the terminator, so "abc" is stored with
  // length 4 and takes 8 bytes.
  EXPECT_EQ(storage.GetData(), (Bytes{4, 0, 0, 0, 'a', 'b', 'c', 0}));
  ASSERT_TRUE(storage.WriteString(""));
  EXPECT_EQ(Tail(storage, 8), (Bytes{1, 0, 0, 0, 0}));

  // The blocks take 8 + 5 = 13 bytes, so a relative seek of -13 returns to the start. The call
  // answers the offset it was given, not the new position.
  ASSERT_EQ(storage.SeekTo(-13), -13);
  std::string text = "old";
  EXPECT_TRUE(storage.ReadString(text));
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(storage.ReadString(text));
  EXPECT_EQ(text, "");
}

TEST(StorageTest, ReadStringFailsOnAShortBlock) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"short length", {4, 0}},
      {"short text", {4, 0, 0, 0, 'a', 'b'}},
      // A length from a damaged file or a peer: only the bytes that come are read.
      {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 0}},
  };
  for (const Case& c : cases) {
    MemoryStorage storage;
    ASSERT_TRUE(storage.Create());
    ASSERT_TRUE(storage.Write(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
    // Reading starts at offset 0 again after Reopen; without it the read would begin behind the
    // bytes just written.
    ASSERT_TRUE(storage.Reopen());
    std::string text = "kept";
    EXPECT_FALSE(storage.ReadString(text)) << c.what;
    // The caller's text may change only once the whole block has come, so the 'a' and 'b' of a
    // short block must not show up in it.
    EXPECT_EQ(text, "kept") << c.what;
  }
}

TEST(StorageTest, ReadBufferByStoredLength) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool result;
    Bytes buffer;
    std::uint64_t position;
  };
  // The stored length is compared with the 4-byte buffer before any data is read: 5 is refused
  // with the buffer untouched and the position at 4, just past the length. Length 3 with two bytes
  // present fails later, so those two are in the buffer, the rest is not zeroed and the position
  // is 6. Length 0 succeeds but, unlike a shorter block, zeroes nothing.
  const Case cases[] = {
      {"empty block leaves the buffer", {0, 0, 0, 0}, true, {7, 7, 7, 7}, 4},
      {"shorter block is zero-filled", {2, 0, 0, 0, 1, 2}, true, {1, 2, 0, 0}, 6},
      {"full block", {4, 0, 0, 0, 1, 2, 3, 4}, true, {1, 2, 3, 4}, 8},
      {"longer block is not read", {5, 0, 0, 0, 1, 2, 3, 4, 5}, false, {7, 7, 7, 7}, 4},
      {"short data", {3, 0, 0, 0, 1, 2}, false, {1, 2, 7, 7}, 6},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 1}, false, {7, 7, 7, 7}, 4},
  };
  for (const Case& c : cases) {
    MemoryStorage storage;
    ASSERT_TRUE(storage.Create());
    ASSERT_TRUE(storage.Write(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
    ASSERT_TRUE(storage.Reopen());
    // The 7s tell bytes that were zeroed from bytes that were left alone.
    Bytes buffer(4, 7);
    EXPECT_EQ(storage.ReadBuffer(buffer.data(), 4), c.result) << c.what;
    EXPECT_EQ(buffer, c.buffer) << c.what;
    EXPECT_EQ(storage.GetPosition(), c.position) << c.what;
  }
}

TEST(StorageTest, ClearFlag8ClearsBothCatalogs) {
  MemoryStorage storage;
  ASSERT_TRUE(storage.Create());
  KYVConstIteratorPtr entries[] = {
      storage.AddIndex(0, ValuePath("HKLM\\Software"), ValueKYV("Run", KYV::kValue))
          ->GetConstIterator(),
      storage.AddIndex(1, FilePath("C:\\Data"), FileKYV("a.txt", KYV::kValue))->GetConstIterator(),
  };
  for (int kind : {0, 1}) {
    // Both flags are set from the root down, so the checks below can show that kDataWritten goes
    // while kApplied stays.
    storage.GetCatalog(kind)->GetRootIterator()->GetChangeIterator()->SetFlagsOfTree(
        KYV::kApplied | KYV::kDataWritten, true, {});
  }
  storage.ClearFlag8();
  for (const KYVConstIteratorPtr& entry : entries) {
    // The iterators were taken before the flags changed, so each is unloaded before its flags are
    // read.
    entry->Unload();
    EXPECT_EQ(entry->Get().GetFlags() & (KYV::kApplied | KYV::kDataWritten), KYV::kApplied)
        << entry->GetPath().GetString();
    // The parent shows that the clearing reaches inner entries too, not just the added ones.
    KYVConstIteratorPtr parent = entry->GetParent();
    EXPECT_EQ(parent->Get().GetFlags() & (KYV::kApplied | KYV::kDataWritten), KYV::kApplied);
  }
}

TEST(StorageTest, CatalogDumpAtLevelThreeOnly) {
  MemoryStorage storage;
  ASSERT_TRUE(storage.Create());
  storage.AddIndex(0, ValuePath("HKLM"), ValueKYV("Software", 0));
  RecordingLog quiet(2);
  storage.SetLog(&quiet);
  storage.DumpCatalogs();
  EXPECT_TRUE(quiet.lines().empty());

  RecordingLog log(3);
  storage.SetLog(&log);
  storage.DumpCatalogs();
  const std::vector<std::string> lines = log.lines();
  // Two headings and at least one line for the value catalog's entry; the assertion also guards
  // the access to the first and last line.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Catalog = 0");
  // Nothing was added to the file catalog, so its heading ends the dump.
  EXPECT_EQ(lines.back(), "Catalog = 1");
}

TEST(StorageTest, ParametersCarryTheLog) {
  RecordingLog log;
  MemoryStorageParameters parameters("", &log);
  MemoryStorage storage(&parameters);
  EXPECT_EQ(storage.GetLog(), &log);
  // A null destination is refused, whereas null given to SetParameters below is accepted and
  // clears the log.
  EXPECT_FALSE(storage.GetParameters(nullptr));
  StorageParameters copy;
  EXPECT_TRUE(storage.GetParameters(&copy));
  EXPECT_EQ(copy.GetLog(), &log);
  EXPECT_TRUE(storage.SetParameters(nullptr));
  EXPECT_EQ(storage.GetLog(), nullptr);
}

// What another process finds in the saved file: flags, catalogs, objects and the values kept in
// the cache block.
TEST(MemoryStorageTest, SavedFileHoldsEverything) {
  win::testing::TestMachine machine;
  const RegistryValue value("C:\\Tools", "Home", win::REG_SZ);
  {
    MemoryStorage storage;
    storage.SetCached(true);
    ASSERT_TRUE(storage.Create());
    storage.SetHeaderFlag1(true);
    Storage& cache = *storage.GetCache();
    cache.AddIndex(0, ValuePath("HKCU\\Software"), ValueKYV("Home", KYV::kValue));
    ValueRecord(cache).StoreRegistryValue(*cache.GetStatus(), value, false, "");
    *storage.OpenObjectForWriting(5) << win::DWORD{77};
    // Object 5 has already been opened for writing, and a second open under the same number gives
    // null.
    EXPECT_FALSE(storage.OpenObjectForWriting(5));
    ASSERT_TRUE(storage.Save("C:\\saved.bin"));
  }
  const MemoryStorageParameters parameters("C:\\saved.bin");
  MemoryStorage loaded(&parameters);
  ASSERT_TRUE(loaded.Open());
  EXPECT_TRUE(loaded.IsOpenForReading());
  EXPECT_TRUE(loaded.GetHeaderFlag1());
  EXPECT_FALSE(loaded.OpenObjectForReading(4));
  mfc::CArchive* object = loaded.OpenObjectForReading(5);
  ASSERT_TRUE(object);
  win::DWORD number = 0;
  *object >> number;
  EXPECT_EQ(number, 77u);

  Storage& cache = *loaded.GetCache();
  KYVConstIteratorPtr entry =
      loaded.GetValueCatalog()->FindValue(ValuePath("HKCU\\Software"), "Home", false, false);
  // The cache has to stand at the entry's record before ValueRecord reads from it.
  ASSERT_TRUE(cache.SeekRecord(entry));
  // Starts with another type and no data, so equality with `value` shows that both came from the
  // file.
  RegistryValue read(win::REG_NONE, nullptr, 0, "Home");
  ASSERT_TRUE(ValueRecord(cache).Read(*cache.GetStatus(), read, false, nullptr, ""));
  EXPECT_EQ(read, value);
}

// Parameters only the factory tests' kinds accept.
struct OrderParameters : StorageParameters {};
struct FallbackParameters : StorageParameters {};
struct RefusedParameters : StorageParameters {};

// Goes by the dynamic type, so parameters derived from ParametersT are accepted as well.
template <class ParametersT>
bool Accepts(const StorageParameters& parameters) {
  return dynamic_cast<const ParametersT*>(&parameters) != nullptr;
}

// A storage marked by the kind that made it.
std::unique_ptr<Storage> MakeMarked(bool header_flag) {
  auto storage = std::make_unique<MemoryStorage>();
  storage->SetHeaderFlag1(header_flag);
  return storage;
}

TEST(StorageFactoryTest, NameOrderFirstRegistrationAndFallbackPass) {
  // Nothing here unregisters, so these kinds remain for tests that run later in the same process.
  StorageFactory& factory = StorageFactory::GetInstance();
  // "Order B" is registered first but "Order A" comes first by name.
  factory.Register(
      "Order B", Accepts<OrderParameters>, [](auto&) { return MakeMarked(false); }, false);
  factory.Register(
      "Order A", Accepts<OrderParameters>, [](auto&) { return MakeMarked(true); }, false);
  factory.Register(
      "Order A", Accepts<OrderParameters>, [](auto&) { return MakeMarked(false); }, false);
  std::unique_ptr<Storage> ordered = factory.Create(OrderParameters());
  ASSERT_TRUE(ordered);
  // Of the three Order registrations only the first "Order A" marks its storage. The flag thus
  // proves both the order by name and that registering a taken name again does not replace the
  // first maker.
  EXPECT_TRUE(ordered->GetHeaderFlag1());

  // A fallback kind is asked only when no other kind accepts, even when its name comes first.
  factory.Register(
      "Fallback 0", Accepts<FallbackParameters>, [](auto&) { return MakeMarked(true); }, true);
  EXPECT_TRUE(factory.Create(FallbackParameters())->GetHeaderFlag1());
  factory.Register(
      "Fallback 1", Accepts<OrderParameters>, [](auto&) { return MakeMarked(false); }, true);
  // "Fallback 1" sorts before "Order A" and leaves its storage unmarked, so the flag shows that it
  // was not asked.
  EXPECT_TRUE(factory.Create(OrderParameters())->GetHeaderFlag1());
  // CreateFallback passes over the ordinary kinds, though "Order A" accepts these parameters and
  // would mark the storage.
  EXPECT_FALSE(factory.CreateFallback(OrderParameters())->GetHeaderFlag1());

  // An accepting kind whose maker gives none answers none: no other kind is asked.
  factory.Register(
      "Refused 0", Accepts<RefusedParameters>, [](auto&) { return nullptr; }, false);
  factory.Register(
      "Refused 1", Accepts<RefusedParameters>, [](auto&) { return MakeMarked(true); }, false);
  // "Refused 1" would have made a storage, so an empty result shows that the search ended at
  // "Refused 0".
  EXPECT_FALSE(factory.Create(RefusedParameters()));
  EXPECT_FALSE(factory.Create(StorageParameters()));
}

TEST(StorageFactoryTest, MemoryStorageKind) {
  MemoryStorage::Register();
  std::unique_ptr<Storage> storage =
      StorageFactory::GetInstance().Create(MemoryStorageParameters());
  ASSERT_TRUE(dynamic_cast<MemoryStorage*>(storage.get()));
}

}  // namespace

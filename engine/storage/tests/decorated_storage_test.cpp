/*
 * Tests two storages that wrap another one: a cache that collects data and saves it as one block
 * behind a four-byte length, and a compressor that packs data on its way through. The inner
 * storage lives in memory, so the tests can compare its bytes, note its reads and make its writes
 * fail. A round trip writes through one wrapper, ends with Save or Flush, reopens the inner
 * storage and reads through a new wrapper, so nothing can come from the first wrapper's own state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/cached_storage.h"
#include "engine/storage/compressed_storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "engine/testing/memory_storage.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/compression/pkware_compression.h"
#include "shared/paths/registry_value.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Notes the size of every read.
class CountingStorage : public MemoryStorage {
 public:
  // Notes the size asked for, not the size delivered, before the read takes place.
  std::uint32_t Read(void* buffer, std::uint32_t count) override {
    reads.push_back(count);
    return MemoryStorage::Read(buffer, count);
  }
  std::vector<std::uint32_t> reads;
};

// The fixed seed gives the same bytes in every run. With only 40 different lines the text repeats
// itself and compresses well, which the size limit in the measuring test relies on. The last line
// is cut to reach the exact size.
Bytes SampleText(std::size_t size) {
  std::mt19937 random(5);
  Bytes bytes;
  while (bytes.size() < size) {
    const std::string line = "HKLM\\Software\\Vendor " + std::to_string(random() % 40) + "\r\n";
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  bytes.resize(size);
  return bytes;
}

TEST(CachedStorageTest, EmptyCacheSavesLengthZero) {
  MemoryStorage inner;
  ASSERT_TRUE(inner.Create());
  CachedStorage cache(inner);
  cache.Save();
  EXPECT_EQ(inner.GetData(), (Bytes{0, 0, 0, 0}));
  ASSERT_TRUE(inner.Reopen());
  CachedStorage loaded(inner);
  ASSERT_TRUE(loaded.Load());
  EXPECT_EQ(loaded.GetLength(), 0u);
}

TEST(CachedStorageTest, BlockLoadsInPiecesOf2048) {
  CountingStorage inner;
  ASSERT_TRUE(inner.Create());
  CachedStorage cache(inner);
  const Bytes data = SampleText(5000);
  ASSERT_TRUE(cache.Write(data.data(), 5000));
  cache.Save();
  // 5000 bytes of data and the four-byte length in front. Saving also empties the cache, as the
  // next check shows.
  ASSERT_EQ(inner.GetData().size(), 5004u);
  EXPECT_EQ(cache.GetLength(), 0u);

  ASSERT_TRUE(inner.Reopen());
  CachedStorage loaded(inner);
  ASSERT_TRUE(loaded.Load());
  // The length is read first, then the block: 2048 + 2048 + 904 = 5000.
  EXPECT_EQ(inner.reads, (std::vector<std::uint32_t>{4, 2048, 2048, 904}));
  // The negative offset goes back over the whole block, so the read below starts at its first
  // byte.
  ASSERT_EQ(loaded.SeekTo(-5000), -5000);
  Bytes read(5000);
  EXPECT_EQ(loaded.Read(read.data(), 5000), 5000u);
  EXPECT_EQ(read, data);
}

TEST(CachedStorageTest, ShortBlockIsEndOfFile) {
  // The first block ends inside the four-byte length; the second has a complete length of 8 but
  // only three bytes of data. Both must raise the same exception.
  for (const Bytes& block : {Bytes{8, 0}, Bytes{8, 0, 0, 0, 1, 2, 3}}) {
    MemoryStorage inner;
    ASSERT_TRUE(inner.Create());
    ASSERT_TRUE(inner.Write(block.data(), static_cast<std::uint32_t>(block.size())));
    ASSERT_TRUE(inner.Reopen());
    CachedStorage cache(inner);
    try {
      cache.Load();
      // Reached only when Load returns without throwing.
      ADD_FAILURE() << block.size();
    } catch (const mfc::CFileException& e) {
      EXPECT_EQ(e.m_cause, mfc::CFileException::endOfFile);
    }
  }
}

TEST(CachedStorageTest, SeekRecordWhileWritingFailsWithNine) {
  MemoryStorage inner;
  ASSERT_TRUE(inner.Create());
  CachedStorage cache(inner);
  KYVChangeIteratorPtr entry = cache.AddIndex(0, ValuePath("HKLM\\Software"), ValueKYV("A", 1));
  EXPECT_FALSE(cache.SeekRecord(entry->GetConstIterator()));
  // The cache reports through the inner storage's status, which also counts as cancelled after
  // this error.
  EXPECT_EQ(inner.GetStatus()->GetErrorCode(), 9u);
  EXPECT_TRUE(inner.GetStatus()->IsCancelled());
}

// Values stored through the cache land in the inner catalog with their offsets in the block, and
// read back after the block went through the inner storage.
TEST(CachedStorageTest, ValuesRoundTripThroughTheBlock) {
  MemoryStorage inner;
  ASSERT_TRUE(inner.Create());
  const RegistryValue values[] = {RegistryValue("C:\\Tools", "Home", win::REG_SZ),
                                  RegistryValue(win::DWORD{42}, "Answer")};
  {
    CachedStorage cache(inner);
    ValueRecord record(cache);
    for (const RegistryValue& value : values) {
      cache.AddIndex(0, ValuePath("HKCU\\Software\\Vendor"), ValueKYV(value.GetName(), 1));
      ASSERT_TRUE(record.StoreRegistryValue(*cache.GetStatus(), value, false, ""));
    }
    // Until this call the values are only in the cache; it must come before the inner storage is
    // reopened.
    cache.Save();
  }
  EXPECT_TRUE(inner.GetData().size() > 4);
  ASSERT_TRUE(inner.Reopen());
  CachedStorage cache(inner);
  ASSERT_TRUE(cache.Load());
  ValueRecord record(cache);
  // Reads the last value first, so each one is found by its own offset and not just because it
  // comes next in the block.
  for (auto it = std::rbegin(values); it != std::rend(values); ++it) {
    KYVConstIteratorPtr entry = inner.GetValueCatalog()->FindValue(
        ValuePath("HKCU\\Software\\Vendor"), it->GetName(), false, false);
    ASSERT_TRUE(entry->IsValid());
    ASSERT_TRUE(cache.SeekRecord(entry));
    // Starts without type or data and with only the name filled in, so the comparison holds only
    // if the record supplies the rest.
    RegistryValue read(win::REG_NONE, nullptr, 0, it->GetName());
    ASSERT_TRUE(record.Read(*cache.GetStatus(), read, false, nullptr, ""));
    EXPECT_EQ(read, *it);
  }
}

class CompressedStorageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::SetCurrentDirectory("Z:" VRNL_BINARY_DIR "/bin"));
    // The process binds the library once, from the folder current at the first use.
    ASSERT_TRUE(PKWareCompression::IsAvailable());
    compression_ = std::make_unique<PKWareCompression>();
    ASSERT_TRUE(inner_.Create());
  }

  // Declared first and so destroyed last, after the compression and the inner storage.
  win::testing::TestMachine machine_;
  std::unique_ptr<PKWareCompression> compression_;
  MemoryStorage inner_;
};

TEST_F(CompressedStorageTest, MeasuringLeavesTheInnerStorageUntouched) {
  const Bytes data = SampleText(60000);
  CompressedStorage measure(inner_, *compression_);
  // With writing through switched off the data is compressed and counted, but nothing reaches the
  // inner storage.
  measure.SetWriteThrough(false);
  ASSERT_TRUE(measure.Write(data.data(), 30000));
  ASSERT_TRUE(measure.Write(data.data() + 30000, 30000));
  ASSERT_TRUE(measure.Finish());
  EXPECT_TRUE(inner_.GetData().empty());
  EXPECT_EQ(measure.GetUncompressedSize(), 60000u);
  EXPECT_GT(measure.GetCompressedSize(), 0u);
  EXPECT_LT(measure.GetCompressedSize(), 20000u);
}

TEST_F(CompressedStorageTest, DataReadsBackUnchanged) {
  const Bytes data = SampleText(100000);
  std::uint64_t compressed = 0;
  {
    CompressedStorage writer(inner_, *compression_);
    // 100000 bytes make 14 pieces of 7000 and one of 2000. Reading back in pieces of 5000 puts the
    // boundaries elsewhere, so the sizes of single writes must not matter.
    for (std::size_t at = 0; at < data.size(); at += 7000) {
      const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(7000, data.size() - at));
      ASSERT_TRUE(writer.Write(data.data() + at, size));
    }
    // Must come before the size is taken, as compressed data still held back would be missing from
    // it.
    ASSERT_TRUE(writer.Flush());
    compressed = writer.GetCompressedSize();
  }
  EXPECT_EQ(inner_.GetData().size(), compressed);
  ASSERT_TRUE(inner_.Reopen());

  CompressedStorage reader(inner_, *compression_);
  Bytes read;
  Bytes piece(5000);
  // A count of 0 marks the end of the data and ends the loop.
  while (const std::uint32_t count = reader.Read(piece.data(), 5000))
    read.insert(read.end(), piece.begin(), piece.begin() + count);
  EXPECT_EQ(read, data);
  EXPECT_EQ(reader.GetUncompressedSize(), data.size());
  EXPECT_EQ(reader.GetCompressedSize(), compressed);
}

TEST_F(CompressedStorageTest, AFailedInnerWriteStopsTheCompressor) {
  const Bytes data = SampleText(200000);
  inner_.FailWrites(win::ERROR_DISK_FULL);
  CompressedStorage writer(inner_, *compression_);
  bool written = true;
  // The compressor may hold back output, so the test does not fix which write reports the error;
  // it stops at the first one that does. Flush must fail in either case.
  for (std::size_t at = 0; at < data.size() && written; at += 10000)
    written = writer.Write(data.data() + at, 10000);
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(inner_.GetStatus()->GetErrorCode(), win::ERROR_DISK_FULL);
}

}  // namespace

/*
 * Writes a stream through SegmentGroup into nested group, segment and block headers, then compares
 * the raw bytes on the host with the expected fields, checksums and positions. The group reaches
 * the file through QuorFileSpanning, so both must be wired and the access positioned behind the
 * prefix before the group opens. Flush brings the headers up to date without ending the stream,
 * whereas Close appends the media size table to it. Header layouts and MediaSizeTable lookups are
 * tested without a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/kyvfile/media_size_table.h"
#include "engine/kyvfile/quor_file_spanning.h"
#include "engine/kyvfile/segment.h"
#include "engine/kyvfile/segment_block.h"
#include "engine/kyvfile/segment_group.h"
#include "engine/kyvfile/segment_header.h"
#include "engine/kyvfile/tests/store_bytes.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/tests/test_machine.h"
#include "shared/crypto/check_sum.h"

namespace {

using kyvfile_testing::Bytes;
using kyvfile_testing::Long;
using kyvfile_testing::Pattern;
using kyvfile_testing::Word;

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
constexpr std::size_t kPrefix = 128;
constexpr std::size_t kGroupHeader = 191;
constexpr std::size_t kSegmentHeader = 166;
constexpr std::size_t kBlockHeader = 174;
// A block's extent includes its header, so this is the data one full block holds.
constexpr std::size_t kBlockData = SegmentBlock::kMaxExtent - kBlockHeader;
constexpr win::UINT kCreate = mfc::CFile::modeCreate | mfc::CFile::modeReadWrite;

// A segment store in C:\set.kyv behind a 128-byte prefix, as a KYV file has it, written and read
// through the spanning access.
class SegmentStoreTest : public ::testing::Test {
 protected:
  static constexpr char kPath[] = "C:\\set.kyv";

  std::filesystem::path Host() const { return machine_.c() / "set.kyv"; }

  Bytes ReadHost() const { return kyvfile_testing::ReadHostFile(Host()); }
  void WriteHost(const Bytes& bytes) const { kyvfile_testing::WriteHostFile(Host(), bytes); }

  // Opens the group behind the prefix: a new file for writing, else the file as it stands.
  bool Open(win::UINT flags, bool checksum_on = false, std::uint64_t limit = kNoLimit) {
    group_ = std::make_unique<SegmentGroup>(limit, checksum_on);
    access_ = std::make_unique<QuorFileSpanning>();
    group_->Wire(access_.get(), nullptr, group_.get());
    access_->Wire(access_.get(), nullptr, group_.get());
    // The low two bits are the access mode. For a new file the access is opened for reading and
    // writing, though the group itself is told modeWrite.
    const bool create = (flags & 3) == mfc::CFile::modeWrite;
    if (!access_->Open(kPath, create ? kCreate : flags, nullptr))
      return false;
    if (create) {
      const Bytes prefix(kPrefix, 'K');
      access_->Write(prefix.data(), kPrefix);
    } else {
      access_->Seek64(kPrefix, mfc::CFile::begin);
    }
    // The group starts at the current position, 128 after either branch. If it returns false the
    // access stays open, and the caller must close it.
    return group_->Open(flags);
  }

  void Close() {
    // Closing the group still writes the size table through the access, so the access must close
    // second.
    group_->Close();
    access_->Close();
  }

  void WriteStore(const Bytes& data, bool checksum_on = false) {
    ASSERT_TRUE(Open(mfc::CFile::modeWrite, checksum_on));
    EXPECT_EQ(group_->Write(data.data(), static_cast<win::UINT>(data.size())), data.size());
    Close();
  }

  Bytes ReadStore(std::size_t size) {
    // Asks for 16 bytes more than the data so that the size table behind it shows up too: for
    // 100000 bytes of data the read returns 100008.
    Bytes read(size + 16);
    read.resize(group_->Read(read.data(), static_cast<win::UINT>(read.size())));
    return read;
  }

  // Declared first and so destroyed last, after the group and the access that use its drive.
  win::testing::TestMachine machine_;
  std::unique_ptr<SegmentGroup> group_;
  std::unique_ptr<QuorFileSpanning> access_;
};

TEST(SegmentHeaderTest, LengthsAndBannersArePinned) {
  struct Case {
    SegmentHeader::Kind kind;
    std::size_t length;
    std::size_t banner_start;
    std::string banners;
  };
  const Case cases[] = {
      {SegmentHeader::Kind::kBlock, 174, 52,
       std::string("********** Talvora Systems Segment Block Format ************\0"
                   "******************* XA XT XR XH XL XE XN *******************\0",
                   122)},
      {SegmentHeader::Kind::kSegment, 166, 56,
       std::string("********** Talvora Systems Segment Format ************\0"
                   "***************XA XT XR XH XL XE XN*******************\0",
                   110)},
      {SegmentHeader::Kind::kGroup, 191, 80,
       std::string("********* Talvora Systems SegmentGroup Format ********\0"
                   "***************XS XU XA XT XR XH XL XE XN**************\0",
                   111)},
  };
  // Fields are addressed back from the banners because each kind has a different number of bytes
  // in front of them. For a block the length stands at 52 - 28 = 24.
  for (const Case& c : cases) {
    SegmentHeader header(c.kind);
    ASSERT_EQ(header.size(), c.length);
    const Bytes bytes(header.data(), header.data() + header.size());
    // Length, version, the banner offsets, then 16 zero bytes.
    EXPECT_EQ(Word(bytes, c.banner_start - 28), c.length);
    EXPECT_EQ(Word(bytes, c.banner_start - 24), 0x30000u);
    // The low half, 0, is the start of the first banner and the high half the start of the second:
    // 61 for a block, hence 61 << 16.
    EXPECT_EQ(Word(bytes, c.banner_start - 20), static_cast<std::uint32_t>(c.banners.find('\0') + 1)
                                                    << 16);
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(c.banner_start) - 16,
                    bytes.begin() + static_cast<std::ptrdiff_t>(c.banner_start)),
              Bytes(16, 0));
    EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(c.banner_start), bytes.end()),
              c.banners);
    EXPECT_TRUE(header.IsValid(c.length));
    EXPECT_FALSE(header.IsValid(c.length - 1));
    // Byte 70 lies in the second banner for all three kinds, as the first one ends after 61 or 55
    // bytes. One changed bit there must be refused too.
    header.data()[c.banner_start + 70] ^= 1;
    EXPECT_FALSE(header.IsValid(c.length));
  }
}

TEST_F(SegmentStoreTest, FlushedEmptyMediumHoldsOneGroupSegmentAndBlockHeader) {
  ASSERT_TRUE(Open(mfc::CFile::modeWrite, /*checksum_on=*/true));
  // Nothing was written, yet Flush must put out one header of each kind, with the segment and
  // block already numbered 1.
  group_->Flush();
  const Bytes bytes = ReadHost();
  ASSERT_EQ(bytes.size(), kPrefix + kGroupHeader + kSegmentHeader + kBlockHeader);

  Bytes expected(kPrefix, 'K');
  auto append = [&](const SegmentHeader& header) {
    expected.insert(expected.end(), header.data(), header.data() + header.size());
  };
  SegmentGroupHeader group;
  group.SetWord(0, 1);                              // this medium
  group.SetWord(12, 1);                             // segments
  group.SetWord(16, 1);                             // first segment
  group.SetWord(20, 1);                             // last segment
  // 340 is the segment header plus its one empty block, 166 + 174, so the segments end at 128 +
  // 191 + 340 = 659.
  group.SetLong(24, kPrefix + kGroupHeader + 340);  // end of the segments
  append(group);
  SegmentHeader segment(SegmentHeader::Kind::kSegment);
  segment.SetWord(0, 1);
  segment.SetLong(8, 340);  // total size
  segment.SetWord(24, 1);   // blocks
  append(segment);
  SegmentHeader block(SegmentHeader::Kind::kBlock);
  block.SetWord(0, 1);
  block.SetWord(8, 174);  // extent
  block.data()[16] = 1;   // carries a checksum: that of no bytes
  append(block);
  EXPECT_EQ(bytes, expected);
  Close();
}

TEST_F(SegmentStoreTest, OneMediumEndsWithItsSizeTable) {
  const Bytes data = Pattern(100000, 7);
  WriteStore(data);
  const Bytes bytes = ReadHost();
  // The size table has one 8-byte entry for the one medium and is part of the stream it measures,
  // so its value is 100000 + 8 = 100008.
  const std::size_t stream = data.size() + 8;
  ASSERT_EQ(bytes.size(), kPrefix + kGroupHeader + kSegmentHeader + kBlockHeader + stream);
  EXPECT_EQ(Long(bytes, bytes.size() - 8), stream);
  EXPECT_EQ(Word(bytes, kPrefix + 4), 0u);            // no next medium
  EXPECT_EQ(Word(bytes, kPrefix + 8), 1u);            // one medium in the set
  EXPECT_EQ(Long(bytes, kPrefix + 32), stream);       // stream bytes on it
  EXPECT_EQ(Long(bytes, kPrefix + 40), data.size());  // the table's offset in ...
  EXPECT_EQ(Word(bytes, kPrefix + 48), 1u);           // ... segment 1

  ASSERT_TRUE(Open(mfc::CFile::modeRead));
  EXPECT_EQ(group_->GetLength(), stream);
  EXPECT_EQ(ReadStore(data.size()), [&] {
    Bytes all = data;
    all.insert(all.end(), bytes.end() - 8, bytes.end());
    return all;
  }());
  Close();
}

TEST_F(SegmentStoreTest, FullBlocksRollOverToNextBlockAndSegment) {
  struct Case {
    std::size_t size;
    std::uint32_t segments;
    std::uint32_t blocks_in_first;
    std::uint32_t last_block_data;  // data of the last block of the last segment
  };
  // A new block or segment starts only with the byte that needs it: ten full blocks still make one
  // segment, and one more byte opens segment 2 with a block of 1 byte.
  const Case cases[] = {
      {kBlockData, 1, 1, static_cast<std::uint32_t>(kBlockData)},
      {kBlockData + 1, 1, 2, 1},
      {10 * kBlockData, 1, 10, static_cast<std::uint32_t>(kBlockData)},
      {10 * kBlockData + 1, 2, 10, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Open(mfc::CFile::modeWrite));
    const Bytes data = Pattern(c.size, 3);
    ASSERT_EQ(group_->Write(data.data(), static_cast<win::UINT>(data.size())), data.size());
    // Flush and not Close comes before reading the bytes, because Close would append the 8-byte
    // size table and push the exactly full cases into another block.
    group_->Flush();
    const Bytes bytes = ReadHost();
    Close();
    SCOPED_TRACE(c.size);
    EXPECT_EQ(Word(bytes, kPrefix + 12), c.segments);
    const std::size_t first = kPrefix + kGroupHeader;
    EXPECT_EQ(Word(bytes, first + 24), c.blocks_in_first);
    EXPECT_EQ(Word(bytes, first + kSegmentHeader + 8),
              std::min(kBlockData + kBlockHeader, c.size + kBlockHeader));
    // The last block header holds what went past the full blocks.
    std::size_t at = first;
    // Sizes count headers, so adding one steps to the next segment, and below to the next block.
    // In the last case one step passes all ten blocks of segment 1, and the block loop then has
    // nothing to skip.
    for (std::uint32_t s = 1; s < c.segments; ++s)
      at += Long(bytes, at + 8);
    std::size_t block = at + kSegmentHeader;
    for (std::uint32_t b = 1; b < Word(bytes, at + 24); ++b)
      block += Word(bytes, block + 8);
    EXPECT_EQ(Word(bytes, block + 12), c.last_block_data);
  }
}

TEST_F(SegmentStoreTest, SeekOnBlockBoundaryStaysInEarlierBlock) {
  const Bytes data = Pattern(2 * kBlockData, 5);
  ASSERT_TRUE(Open(mfc::CFile::modeWrite));
  ASSERT_EQ(group_->Write(data.data(), static_cast<win::UINT>(data.size())), data.size());
  const std::uint64_t segment_start = kPrefix + kGroupHeader;
  ASSERT_EQ(group_->Seek(kBlockData, mfc::CFile::begin), static_cast<win::LONGLONG>(kBlockData));
  // The end of block 1, not the data start of block 2.
  EXPECT_EQ(access_->Seek64(0, mfc::CFile::current),
            segment_start + kSegmentHeader + SegmentBlock::kMaxExtent);
  // One byte further the seek must step over the header of block 2, so the file position grows by
  // 174 + 1.
  ASSERT_EQ(group_->Seek(kBlockData + 1, mfc::CFile::begin),
            static_cast<win::LONGLONG>(kBlockData + 1));
  EXPECT_EQ(access_->Seek64(0, mfc::CFile::current),
            segment_start + kSegmentHeader + SegmentBlock::kMaxExtent + kBlockHeader + 1);
  Close();
}

TEST_F(SegmentStoreTest, RewriteAfterSeekingBackKeepsBlockChecksumsRight) {
  Bytes data = Pattern(2 * kBlockData + 5000, 9);
  ASSERT_TRUE(Open(mfc::CFile::modeWrite, /*checksum_on=*/true));
  ASSERT_EQ(group_->Write(data.data(), static_cast<win::UINT>(data.size())), data.size());
  // Back into the middle of the full first block, across into the second.
  const Bytes patch = Pattern(3000, 77);
  // The first 1000 bytes of the patch end block 1 and the other 2000 start block 2, so both stored
  // checksums must change.
  const std::size_t at = kBlockData - 1000;
  ASSERT_EQ(group_->Seek(at, mfc::CFile::begin), static_cast<win::LONGLONG>(at));
  ASSERT_EQ(group_->Write(patch.data(), static_cast<win::UINT>(patch.size())), patch.size());
  std::copy(patch.begin(), patch.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
  // The position is still inside block 2 here. The checks below show that closing puts the table
  // behind the last data and not at that position.
  Close();

  const Bytes bytes = ReadHost();
  std::size_t block = kPrefix + kGroupHeader + kSegmentHeader;
  std::size_t data_offset = 0;
  for (int b = 0; b < 3; ++b) {
    const std::uint32_t length = Word(bytes, block + 12);
    const Bytes stored(bytes.begin() + static_cast<std::ptrdiff_t>(block + kBlockHeader),
                       bytes.begin() + static_cast<std::ptrdiff_t>(block + kBlockHeader + length));
    EXPECT_EQ(bytes[block + 16], 1) << b;
    EXPECT_EQ(Word(bytes, block + 20), CheckSum::Compute(stored.data(), stored.size(), 0)) << b;
    // Block 3 holds the last 5000 data bytes and the 8-byte table, so comparing it whole would run
    // past the end of data.
    if (b < 2) {
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(),
                             data.begin() + static_cast<std::ptrdiff_t>(data_offset)))
          << b;
    }
    data_offset += length;
    block += Word(bytes, block + 8);
  }
  ASSERT_TRUE(Open(mfc::CFile::modeRead, /*checksum_on=*/true));
  Bytes read = ReadStore(data.size());
  read.resize(data.size());
  EXPECT_EQ(read, data);
  Close();
}

TEST_F(SegmentStoreTest, DamagedOrTruncatedFileIsRefused) {
  const Bytes data = Pattern(50000, 11);
  WriteStore(data, /*checksum_on=*/true);
  const Bytes sound = ReadHost();
  const std::size_t first_data = kPrefix + kGroupHeader + kSegmentHeader + kBlockHeader;

  Bytes damaged = sound;
  damaged[first_data + 20000] ^= 0x40;
  WriteHost(damaged);
  // The flipped bit leaves all lengths right. With checksums on, Open itself must find it, before
  // any Read.
  EXPECT_FALSE(Open(mfc::CFile::modeRead, /*checksum_on=*/true));
  access_->Close();
  // Without verification the same file opens: the checksum is what refused it.
  EXPECT_TRUE(Open(mfc::CFile::modeRead, /*checksum_on=*/false));
  Close();

  // The cuts lose the last byte of the table, most of the data, one byte of the block header, and
  // part of the group header. All must be refused even with checksums off.
  for (std::size_t cut : {sound.size() - 1, first_data + 100, first_data - 1, kPrefix + 100}) {
    SCOPED_TRACE(cut);
    WriteHost(Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(cut)));
    for (bool verify : {false, true}) {
      EXPECT_FALSE(Open(mfc::CFile::modeRead, verify));
      // After a refused Open the group must throw instead of handing out bytes; damaged serves
      // only as a buffer.
      EXPECT_THROW(group_->Read(damaged.data(), 10), mfc::CFileException);
      access_->Close();
    }
  }
}

TEST(MediaSizeTableTest, FindMedium) {
  MediaSizeTable empty;
  // Media count from 1, so 0 means none. An empty table gives 0 even for offset 0, though that
  // equals its total.
  EXPECT_EQ(empty.FindMedium(0), 0u);

  MediaSizeTable table;
  table.Set(3, 50);  // grows with zero entries
  // The entries for media 1 and 2 are still 0, which counts as not known.
  EXPECT_FALSE(table.AllKnown());
  table.Set(1, 100);
  table.Set(2, 200);
  EXPECT_TRUE(table.AllKnown());
  EXPECT_EQ(table.Total(), 350u);
  EXPECT_EQ(table.SumBefore(3), 300u);
  struct Case {
    std::uint64_t offset;
    std::uint32_t medium;
  };
  // An offset on a boundary belongs to the later medium: 100 is the first byte of medium 2. The
  // total, 350, gives the number after the last medium, 4, and an offset beyond it gives 0.
  for (const Case& c : {Case{0, 1}, Case{99, 1}, Case{100, 2}, Case{299, 2}, Case{300, 3},
                        Case{349, 3}, Case{350, 4}, Case{351, 0}}) {
    EXPECT_EQ(table.FindMedium(c.offset), c.medium) << c.offset;
  }
}

}  // namespace

/*
 * Keeps one block of a segment: data goes straight to the medium behind a header that is written
 * later, while a running checksum follows writes made in sequence. Two positions move together,
 * extent_position_ from the block's start and data_position_ from its data start, kept a header
 * length apart, as are extent_ and data_length_. After a jump the running sum cannot be continued,
 * so the next write puts the summing off until Release, which reads the data back. Flush alone can
 * therefore leave a sum that is not final, and the owner has to end with Release.
 */
#include "engine/kyvfile/segment_block.h"

#include <algorithm>
#include <vector>

#include "engine/kyvfile/media_components.h"
#include "engine/kyvfile/segment_header.h"
#include "platform/mfc/file.h"

namespace {

// Fields of the block header.
constexpr std::size_t kMedium = 0;
constexpr std::size_t kMediumLess1 = 4;
constexpr std::size_t kExtent = 8;
constexpr std::size_t kDataLength = 12;
constexpr std::size_t kChecksumFlag = 16;
constexpr std::size_t kChecksum = 20;

constexpr win::UINT kRecomputeRead = 4096;

}  // namespace

SegmentBlock::BlockCheckSum::BlockCheckSum(SegmentBlock* block, bool enabled)
    : block_(block), enabled_(enabled) {
  if (enabled)
    sum_.emplace();
}

void SegmentBlock::BlockCheckSum::Add(const void* data, std::size_t length) {
  if (!enabled_ || recompute_)
    return;
  // A seek by itself does no harm: write 100 bytes, go back to 0 and read, and the sum still
  // stands. Writing 10 bytes there changes data already summed, so the sum has to be made anew.
  if (invalidated_) {
    MarkForRecompute();
    return;
  }
  sum_->Add(data, length);
}

void SegmentBlock::BlockCheckSum::MarkForRecompute() {
  if (!enabled_)
    return;
  // The emptied sum is only a placeholder: Add ignores data while recompute_ is set, and a Flush
  // before Release stores the sum of no data.
  sum_.emplace();
  recompute_ = true;
}

std::uint32_t SegmentBlock::BlockCheckSum::Current() const {
  if (!enabled_)
    return 0;
  // Get works on a copy, so the running sum can take more data afterwards.
  CheckSum copy = *sum_;
  return copy.Get();
}

std::uint32_t SegmentBlock::BlockCheckSum::Recompute() {
  block_->SeekToDataStart();
  CheckSum sum;
  std::vector<unsigned char> buffer(kRecomputeRead);
  while (win::UINT read = block_->Read(buffer.data(), kRecomputeRead))
    sum.Add(buffer.data(), read);
  if (enabled_) {
    // Reading has left the block at its data end, so the next write continues this sum in sequence
    // and both marks can go.
    sum_ = sum;
    invalidated_ = false;
    recompute_ = false;
  }
  return sum.Get();
}

bool SegmentBlock::BlockCheckSum::NeedsRewrite(std::uint32_t stored) const {
  return enabled_ && (recompute_ || Current() != stored);
}

SegmentBlock::SegmentBlock(std::uint32_t medium,
                           std::uint64_t block_start,
                           std::uint64_t limit,
                           IMediaAccess* access,
                           bool checksum_on)
    : access_(access),
      medium_(medium),
      block_start_(block_start),
      limit_(limit),
      checksum_(this, checksum_on) {}

SegmentBlock::~SegmentBlock() = default;

std::uint64_t SegmentBlock::HeaderLength() {
  return SegmentHeader::LengthOf(SegmentHeader::Kind::kBlock);
}

std::unique_ptr<SegmentBlock> SegmentBlock::Create(std::uint32_t medium,
                                                   std::uint64_t block_start,
                                                   std::uint64_t limit,
                                                   IMediaAccess* access,
                                                   const void* data,
                                                   win::UINT length,
                                                   bool checksum_on,
                                                   win::UINT* written) {
  *written = 0;
  const std::uint64_t header_length = HeaderLength();
  if (block_start + header_length >= limit)
    return nullptr;
  std::unique_ptr<SegmentBlock> block(
      new SegmentBlock(medium, block_start, limit, access, checksum_on));
  // The header is written when the block is flushed.
  if (access->Seek64(static_cast<win::LONGLONG>(header_length), mfc::CFile::current) !=
      block_start + header_length) {
    return nullptr;
  }
  block->extent_ = header_length;
  block->extent_position_ = header_length;
  block->dirty_ = true;
  if (length > 0)
    *written = block->Write(data, length);
  return block;
}

std::unique_ptr<SegmentBlock> SegmentBlock::Open(std::uint64_t block_start,
                                                 std::uint64_t limit,
                                                 IMediaAccess* access,
                                                 bool checksum_on) {
  SegmentHeader header(SegmentHeader::Kind::kBlock);
  const std::size_t read = header.ReadFrom(access);
  const std::uint64_t header_length = HeaderLength();
  const std::uint64_t extent = header.Word(kExtent);
  const std::uint64_t data_length = header.Word(kDataLength);
  // Fields that repeat each other must agree: medium 3 needs a 2 beside it, and the extent must be
  // exactly header plus data.
  if (!header.IsValid(read) || header.Word(kMediumLess1) + 1 != header.Word(kMedium) ||
      header_length + data_length != extent || extent > kMaxExtent) {
    return nullptr;
  }
  const bool stored_sum = header.data()[kChecksumFlag] == 1;
  std::unique_ptr<SegmentBlock> block(
      new SegmentBlock(header.Word(kMedium), block_start, limit, access, checksum_on));
  block->extent_ = extent;
  block->data_length_ = data_length;
  block->extent_position_ = header_length;
  block->stored_checksum_ = header.Word(kChecksum);
  // Recompute ends at the data end, while the other paths leave the block at its data start, so
  // the caller has to set the position, as Segment::Open does with Rewind.
  if (checksum_on && stored_sum) {
    if (block->checksum_.Recompute() != block->stored_checksum_)
      return nullptr;
  } else if (data_length > 0) {
    // Data that were never summed here: writing into them sums the block anew.
    block->checksum_.Invalidate();
    if (!checksum_on)
      block->stored_checksum_ = 0;
  }
  return block;
}

win::UINT SegmentBlock::Write(const void* data, win::UINT length) {
  // Both the medium's limit and the block's largest extent apply. With 40 bytes left on the
  // medium, 25 in the block and 100 asked for, 25 are written, and Segment::Write takes the rest
  // to another block.
  const std::uint64_t used = block_start_ + extent_position_;
  const std::uint64_t medium_room = limit_ > used ? limit_ - used : 0;
  const std::uint64_t room = std::min(medium_room, kMaxExtent - extent_position_);
  if (room == 0 || length == 0)
    return 0;
  const auto count = static_cast<win::UINT>(std::min<std::uint64_t>(length, room));
  const win::UINT written = access_->Write(data, count);
  extent_position_ += written;
  // The larger value is kept, so overwriting in the middle does not shorten the block.
  extent_ = std::max(extent_, extent_position_);
  checksum_.Add(data, written);
  data_position_ += written;
  data_length_ = std::max(data_length_, data_position_);
  dirty_ = true;
  return written;
}

win::UINT SegmentBlock::Read(void* buffer, win::UINT length) {
  // data_position_ stays at or below data_length_, so this cannot wrap; the bound also keeps a
  // following block's header from being read as data.
  const std::uint64_t left = data_length_ - data_position_;
  const auto count = static_cast<win::UINT>(std::min<std::uint64_t>(length, left));
  if (count == 0)
    return 0;
  const win::UINT read = access_->Read(buffer, count);
  extent_position_ += read;
  data_position_ += read;
  return read;
}

std::int64_t SegmentBlock::Seek(std::int64_t offset, win::UINT whence) {
  if (whence > mfc::CFile::current)
    return -1;
  const std::int64_t target =
      whence == mfc::CFile::current ? static_cast<std::int64_t>(data_position_) + offset : offset;
  if (target < 0 || static_cast<std::uint64_t>(target) > limit_)
    return -1;
  const auto x = static_cast<std::uint64_t>(target);
  // Seeking to the present position keeps the sequence, so the running sum stays usable.
  if (x != data_position_)
    checksum_.Invalidate();
  if (x <= data_length_) {
    access_->Seek64(static_cast<win::LONGLONG>(block_start_ + HeaderLength() + x),
                    mfc::CFile::begin);
    data_position_ = x;
    extent_position_ = HeaderLength() + x;
    return target;
  }
  // With 100 data bytes, a seek to 150 grows the block by 50, or by less when kMaxExtent comes
  // first, and the position reached is returned. Nothing is written into the gap.
  SeekToEnd();
  const std::uint64_t growth = std::min(x - data_length_, kMaxExtent - extent_position_);
  if (growth > 0) {
    access_->Seek64(static_cast<win::LONGLONG>(growth), mfc::CFile::current);
    // The bytes passed over were never summed.
    checksum_.MarkForRecompute();
    extent_position_ += growth;
    extent_ = extent_position_;
    data_position_ += growth;
    data_length_ = data_position_;
    dirty_ = true;
  }
  return static_cast<std::int64_t>(data_position_);
}

void SegmentBlock::SeekToDataStart() {
  if (data_position_ != 0)
    checksum_.Invalidate();
  access_->Seek64(static_cast<win::LONGLONG>(block_start_ + HeaderLength()), mfc::CFile::begin);
  data_position_ = 0;
  extent_position_ = HeaderLength();
}

void SegmentBlock::SeekToEnd() {
  if (data_position_ != data_length_)
    checksum_.Invalidate();
  access_->Seek64(static_cast<win::LONGLONG>(block_start_ + extent_), mfc::CFile::begin);
  extent_position_ = extent_;
  data_position_ = data_length_;
}

void SegmentBlock::WriteHeader(std::uint32_t checksum) {
  SegmentHeader header(SegmentHeader::Kind::kBlock);
  header.SetWord(kMedium, medium_);
  header.SetWord(kMediumLess1, medium_ - 1);
  header.SetWord(kExtent, static_cast<std::uint32_t>(extent_));
  header.SetWord(kDataLength, static_cast<std::uint32_t>(data_length_));
  header.data()[kChecksumFlag] = checksum_.IsEnabled() ? 1 : 0;
  header.SetWord(kChecksum, checksum);
  // The header lies in front of the data, so without putting the position back the next write
  // would land right behind the header, over the first data bytes.
  const win::ULONGLONG position = access_->Seek64(0, mfc::CFile::current);
  access_->Seek64(static_cast<win::LONGLONG>(block_start_), mfc::CFile::begin);
  header.WriteTo(access_);
  access_->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
  stored_checksum_ = checksum;
}

void SegmentBlock::Flush() {
  if (!dirty_)
    return;
  WriteHeader(checksum_.Current());
  dirty_ = false;
}

void SegmentBlock::Release() {
  if (released_)
    return;
  released_ = true;
  Flush();
  // If Flush has just written the header, stored_checksum_ equals the current sum, and only a sum
  // put off by MarkForRecompute leads further.
  if (!checksum_.NeedsRewrite(stored_checksum_))
    return;
  const win::ULONGLONG position = access_->Seek64(0, mfc::CFile::current);
  const std::uint32_t sum = checksum_.Recompute();
  // Recompute moved the medium position; going back first lets WriteHeader restore the one the
  // caller had.
  access_->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
  WriteHeader(sum);
}

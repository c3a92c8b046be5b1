/*
 * Spreads one run of data over up to ten blocks behind a segment header, so callers can write,
 * read and seek without minding block borders. Create and Open are the ways to get a segment, and
 * both expect the access to stand at `start`. current_ picks the block in use, whose own position,
 * together with that of the shared medium, says where the next byte goes. Data is written at once,
 * but headers wait for Flush or Release, which the owner must call, since destruction writes
 * nothing.
 */
#include "engine/kyvfile/segment.h"

#include "engine/kyvfile/media_components.h"
#include "engine/kyvfile/segment_block.h"
#include "engine/kyvfile/segment_header.h"
#include "platform/mfc/file.h"

namespace {

// Fields of the segment header.
constexpr std::size_t kMedium = 0;
constexpr std::size_t kTotalSize = 8;
constexpr std::size_t kDataLength = 16;
constexpr std::size_t kBlockCount = 24;

}  // namespace

Segment::Segment(std::uint32_t medium,
                 std::uint64_t start,
                 std::uint64_t limit,
                 IMediaAccess* access,
                 bool checksum_on)
    : access_(access), medium_(medium), start_(start), limit_(limit), checksum_on_(checksum_on) {}

Segment::~Segment() = default;

std::uint64_t Segment::HeaderLength() {
  return SegmentHeader::LengthOf(SegmentHeader::Kind::kSegment);
}

std::unique_ptr<Segment> Segment::Create(std::uint32_t medium,
                                         std::uint64_t start,
                                         std::uint64_t limit,
                                         IMediaAccess* access,
                                         const void* data,
                                         win::UINT length,
                                         bool checksum_on,
                                         win::UINT* written) {
  *written = 0;
  if (start + HeaderLength() >= limit)
    return nullptr;
  std::unique_ptr<Segment> segment(new Segment(medium, start, limit, access, checksum_on));
  // The header is written when the segment is flushed.
  if (access->Seek64(static_cast<win::LONGLONG>(HeaderLength()), mfc::CFile::current) !=
      start + HeaderLength()) {
    // The move is relative, so a different result also shows that the access did not stand at
    // `start`.
    return nullptr;
  }
  segment->dirty_ = true;
  if (length > 0) {
    *written = segment->Write(data, length);
  } else {
    win::UINT none = 0;
    segment->CreateBlock(start + HeaderLength(), nullptr, 0, &none);
  }
  return segment->blocks_.empty() ? nullptr : std::move(segment);
}

std::unique_ptr<Segment> Segment::Open(std::uint64_t start,
                                       std::uint64_t limit,
                                       IMediaAccess* access,
                                       bool checksum_on) {
  SegmentHeader header(SegmentHeader::Kind::kSegment);
  const std::size_t read = header.ReadFrom(access);
  const std::uint64_t total_size = header.Long(kTotalSize);
  const std::uint64_t data_length = header.Long(kDataLength);
  const std::uint32_t block_count = header.Word(kBlockCount);
  // Comparing data_length with total_size first keeps the unsigned subtraction from wrapping.
  if (!header.IsValid(read) || data_length > total_size ||
      total_size - data_length < HeaderLength() || block_count == 0 || block_count > kMaxBlocks) {
    return nullptr;
  }
  std::unique_ptr<Segment> segment(
      new Segment(header.Word(kMedium), start, limit, access, checksum_on));
  std::uint64_t position = start + HeaderLength();
  for (std::uint32_t i = 0; i < block_count; ++i) {
    // Opening the previous block may have read through its data to check the sum, so the medium
    // position has to be set for each block.
    access->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
    auto block = SegmentBlock::Open(position, limit, access, checksum_on);
    if (!block)
      return nullptr;
    position += block->GetExtent();
    segment->blocks_.push_back(std::move(block));
  }
  // Blocks can be valid one by one and still not be the ones this header describes.
  if (segment->GetTotalSize() != total_size || segment->GetDataLength() != data_length)
    return nullptr;
  segment->Rewind();
  return segment;
}

SegmentBlock* Segment::CurrentBlock() const {
  return current_ ? blocks_[current_ - 1].get() : nullptr;
}

bool Segment::CreateBlock(std::uint64_t position,
                          const void* data,
                          win::UINT length,
                          win::UINT* written) {
  access_->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
  auto block =
      SegmentBlock::Create(medium_, position, limit_, access_, data, length, checksum_on_, written);
  if (!block)
    return false;
  blocks_.push_back(std::move(block));
  current_ = blocks_.size();
  return true;
}

// Room is looked for in three places: the current block, then the next existing block, which is
// overwritten from its data start, then a new block behind the last one.
win::UINT Segment::Write(const void* data, win::UINT length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  win::UINT total = 0;
  while (total < length && start_ + GetPosition() < limit_) {
    win::UINT written = 0;
    SegmentBlock* block = CurrentBlock();
    if (block && !block->IsFull()) {
      written = block->Write(bytes + total, length - total);
    } else if (current_ < blocks_.size()) {
      // current_ is 1-based, so it is also the index of the next block: with current_ at 2,
      // blocks_[2] is the third block and current_ becomes 3.
      block = blocks_[current_++].get();
      block->SeekToDataStart();
      written = block->Write(bytes + total, length - total);
    } else if (blocks_.size() >= kMaxBlocks ||
               !CreateBlock(start_ + GetTotalSize(), bytes + total, length - total, &written)) {
      if (!blocks_.empty()) {
        current_ = blocks_.size();
        blocks_.back()->SeekToEnd();
      }
      break;
    }
    total += written;
    if (written == 0)
      break;
  }
  if (total > 0)
    dirty_ = true;
  return total;
}

win::UINT Segment::Read(void* buffer, win::UINT length) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  win::UINT total = 0;
  while (total < length && current_ > 0) {
    SegmentBlock* block = CurrentBlock();
    if (block->IsAtDataEnd()) {
      if (current_ >= blocks_.size())
        break;
      block = blocks_[current_++].get();
      block->SeekToDataStart();
    }
    const win::UINT read = block->Read(bytes + total, length - total);
    total += read;
    // An empty block gives 0 and is at its data end, so the loop goes on to the next block; 0 with
    // data left means the medium gave nothing, and going on might never end.
    if (read == 0 && !block->IsAtDataEnd())
      break;
  }
  return total;
}

std::int64_t Segment::Seek(std::int64_t offset, win::UINT whence) {
  if (whence > mfc::CFile::current)
    return -1;
  const std::int64_t target = whence == mfc::CFile::current
                                  ? static_cast<std::int64_t>(GetDataPosition()) + offset
                                  : offset;
  if (target < 0 || static_cast<std::uint64_t>(target) > limit_ || blocks_.empty())
    return -1;
  const auto x = static_cast<std::uint64_t>(target);
  if (x <= GetDataLength()) {
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      // With blocks holding 100 and 50 bytes, offset 100 gives the first block at its end, and 120
      // the second block at 20.
      if (before + blocks_[i]->GetDataLength() >= x) {
        current_ = i + 1;
        blocks_[i]->Seek(static_cast<std::int64_t>(x - before), mfc::CFile::begin);
        return target;
      }
      before += blocks_[i]->GetDataLength();
    }
  }
  // Past the end the last block grows first. With the same 100 and 50, offset 180 makes `before`
  // 100 and asks the last block for position 80, which is 30 more than it has.
  current_ = blocks_.size();
  std::uint64_t before = GetDataLength() - blocks_.back()->GetDataLength();
  blocks_.back()->Seek(static_cast<std::int64_t>(x - before), mfc::CFile::begin);
  dirty_ = true;
  // A block stops growing at its largest extent, so new blocks cover the rest of the way. With ten
  // blocks the loop can end short of x, and the position reached is returned.
  while (GetDataPosition() < x && blocks_.size() < kMaxBlocks) {
    before = GetDataLength();
    win::UINT none = 0;
    if (!CreateBlock(start_ + GetTotalSize(), nullptr, 0, &none))
      return -1;
    blocks_.back()->Seek(static_cast<std::int64_t>(x - before), mfc::CFile::begin);
  }
  return static_cast<std::int64_t>(GetDataPosition());
}

// Needs at least one block, which Create and Open ensure.
void Segment::Rewind() {
  current_ = 1;
  blocks_.front()->SeekToDataStart();
}

void Segment::SeekToEnd() {
  current_ = blocks_.size();
  blocks_.back()->SeekToEnd();
}

bool Segment::IsFull() const {
  return blocks_.size() >= kMaxBlocks && current_ == blocks_.size() && CurrentBlock()->IsFull();
}

bool Segment::IsAtDataEnd() const {
  return current_ == blocks_.size() && CurrentBlock()->IsAtDataEnd();
}

void Segment::Flush() {
  for (auto& block : blocks_)
    block->Flush();
  if (!dirty_)
    return;
  SegmentHeader header(SegmentHeader::Kind::kSegment);
  header.SetWord(kMedium, medium_);
  header.SetLong(kTotalSize, GetTotalSize());
  header.SetLong(kDataLength, GetDataLength());
  header.SetWord(kBlockCount, static_cast<std::uint32_t>(blocks_.size()));
  // The medium position is put back afterwards, as each block does for its own header, so reading
  // or writing can carry on after a flush.
  const win::ULONGLONG position = access_->Seek64(0, mfc::CFile::current);
  access_->Seek64(static_cast<win::LONGLONG>(start_), mfc::CFile::begin);
  header.WriteTo(access_);
  access_->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
  dirty_ = false;
}

// The segment header is final after Flush: a block's Release may still replace its checksum, but
// not its size.
void Segment::Release() {
  Flush();
  for (auto& block : blocks_)
    block->Release();
}

std::uint64_t Segment::GetTotalSize() const {
  std::uint64_t total = HeaderLength();
  for (const auto& block : blocks_)
    total += block->GetExtent();
  return total;
}

std::uint64_t Segment::GetDataLength() const {
  std::uint64_t total = 0;
  for (const auto& block : blocks_)
    total += block->GetDataLength();
  return total;
}

// Counts the block headers too, so start_ plus this is the place on the medium; GetDataPosition
// leaves the headers out.
std::uint64_t Segment::GetPosition() const {
  std::uint64_t position = HeaderLength();
  // Written as i + 1 < current_ because current_ - 1 would wrap at 0, the value it has during the
  // first Write from Create.
  for (std::size_t i = 0; i + 1 < current_; ++i)
    position += blocks_[i]->GetExtent();
  if (SegmentBlock* block = CurrentBlock())
    position += block->GetExtentPosition();
  return position;
}

std::uint64_t Segment::GetDataPosition() const {
  std::uint64_t position = 0;
  for (std::size_t i = 0; i + 1 < current_; ++i)
    position += blocks_[i]->GetDataLength();
  if (SegmentBlock* block = CurrentBlock())
    position += block->GetDataPosition();
  return position;
}

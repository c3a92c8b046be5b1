/*
 * Keeps the segments of one medium in order and treats them as one run of data. Load fills the
 * table from an existing medium and CreateSegmentAt appends to it; both leave a current segment,
 * which SeekTo, First, Next and Last then move. Stream offsets are turned into a segment and a
 * place within it by adding up data lengths from the medium's first offset. Total sizes are added
 * up separately, for places on the medium.
 */
#include "engine/kyvfile/segment_table.h"

#include "engine/kyvfile/media_components.h"
#include "engine/kyvfile/segment.h"
#include "engine/kyvfile/segment_header.h"
#include "platform/mfc/file.h"

SegmentTable::SegmentTable(std::uint32_t medium,
                           std::uint64_t limit,
                           std::uint64_t first_offset,
                           bool checksum_on,
                           std::shared_ptr<SegmentGroupHeader> header)
    : medium_(medium),
      limit_(limit),
      first_offset_(first_offset),
      checksum_on_(checksum_on),
      header_(std::move(header)) {}

// Defined here because destroying the unique_ptr elements needs the complete Segment type, which
// the header only declares.
SegmentTable::~SegmentTable() = default;

// Each segment is looked for where the one before it ended. Segments are appended, so the
// comparison with the header's data length holds only for a table that was empty before. After a
// failure the segments opened so far stay until Clear.
bool SegmentTable::Load(IMediaAccess* access, std::uint64_t start) {
  const std::uint32_t count = header_->Word(SegmentGroupHeader::kSegmentCount);
  std::uint64_t position = start;
  for (std::uint32_t i = 0; i < count; ++i) {
    access->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
    auto segment = Segment::Open(position, limit_, access, checksum_on_);
    if (!segment)
      return false;
    segment->SeekToEnd();
    position += segment->GetTotalSize();
    segments_.push_back(std::move(segment));
  }
  if (segments_.empty())
    return false;
  First();
  return position == header_->Long(SegmentGroupHeader::kEndOffset) &&
         GetDataLength() == header_->Long(SegmentGroupHeader::kDataLength);
}

void SegmentTable::Clear() {
  for (auto& segment : segments_)
    segment->Release();
  segments_.clear();
  current_ = 0;
}

bool SegmentTable::CreateSegmentAt(std::uint64_t position,
                                   IMediaAccess* access,
                                   const void* data,
                                   win::UINT length,
                                   win::UINT* written) {
  access->Seek64(static_cast<win::LONGLONG>(position), mfc::CFile::begin);
  auto segment =
      Segment::Create(medium_, position, limit_, access, data, length, checksum_on_, written);
  if (!segment)
    return false;
  // Added only once Segment::Create has succeeded, so a failure leaves the list and the current
  // segment as they were.
  segments_.push_back(std::move(segment));
  current_ = segments_.size();
  return true;
}

void SegmentTable::FlushAll() {
  for (auto& segment : segments_)
    segment->Flush();
}

bool SegmentTable::SeekTo(std::uint64_t offset) {
  if (offset < first_offset_)
    return false;
  std::uint64_t start = first_offset_;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const std::uint64_t end = start + segments_[i]->GetDataLength();
    // With a first offset of 1000 and segments of 400 and 300 bytes, 1400 is the end of the first,
    // 1401 is byte 1 of the second, and 1701 fails with the current segment unchanged.
    if (end >= offset) {
      current_ = i + 1;
      return segments_[i]->Seek(static_cast<std::int64_t>(offset - start), mfc::CFile::begin) >= 0;
    }
    start = end;
  }
  return false;
}

bool SegmentTable::Contains(std::uint64_t offset) const {
  // The end is excluded here, although SeekTo accepts it: in a medium holding 1000 to 1699, offset
  // 1700 can be sought but is not contained.
  return first_offset_ <= offset && offset < first_offset_ + GetDataLength();
}

Segment* SegmentTable::Current() const {
  return current_ ? segments_[current_ - 1].get() : nullptr;
}

void SegmentTable::First() {
  if (segments_.empty())
    return;
  current_ = 1;
  segments_.front()->Rewind();
}

bool SegmentTable::Next() {
  if (current_ >= segments_.size())
    return false;
  // The 1-based number of the current segment is also the 0-based index of the next, so with no
  // current segment this moves to the first.
  segments_[current_++]->Rewind();
  return true;
}

void SegmentTable::Last() {
  if (segments_.empty())
    return;
  current_ = segments_.size();
  segments_.back()->SeekToEnd();
}

std::uint64_t SegmentTable::GetPosition() const {
  std::uint64_t position = 0;
  // Adds the segments before the current one. Written as i + 1 < current_ because current_ - 1
  // would wrap around when there is no current segment.
  for (std::size_t i = 0; i + 1 < current_; ++i)
    position += segments_[i]->GetTotalSize();
  if (Segment* segment = Current())
    position += segment->GetPosition();
  return position;
}

std::uint64_t SegmentTable::GetDataPosition() const {
  std::uint64_t position = 0;
  for (std::size_t i = 0; i + 1 < current_; ++i)
    position += segments_[i]->GetDataLength();
  if (Segment* segment = Current())
    position += segment->GetDataPosition();
  return position;
}

std::uint64_t SegmentTable::GetTotalSize() const {
  std::uint64_t total = 0;
  for (const auto& segment : segments_)
    total += segment->GetTotalSize();
  return total;
}

std::uint64_t SegmentTable::GetDataLength() const {
  std::uint64_t total = 0;
  for (const auto& segment : segments_)
    total += segment->GetDataLength();
  return total;
}

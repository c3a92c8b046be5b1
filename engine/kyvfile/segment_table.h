// The segments of the current medium, positioned by stream offset.
#ifndef ENGINE_KYVFILE_SEGMENT_TABLE_H_
#define ENGINE_KYVFILE_SEGMENT_TABLE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/types.h"

class IMediaAccess;
class Segment;
class SegmentGroupHeader;

class SegmentTable {
 public:
  // `first_offset`: the stream offset at which this medium's data begin.
  SegmentTable(std::uint32_t medium,
               std::uint64_t limit,
               std::uint64_t first_offset,
               bool checksum_on,
               std::shared_ptr<SegmentGroupHeader> header);
  SegmentTable(const SegmentTable&) = delete;
  SegmentTable& operator=(const SegmentTable&) = delete;
  ~SegmentTable();

  // Opens the segments the group header counts, from `start` on; true when every one is valid
  // and together they end and hold what the header says.
  bool Load(IMediaAccess* access, std::uint64_t start);
  // Flushes and forgets every segment.
  void Clear();
  // A new segment at `position` with `data` written into it, made current.
  bool CreateSegmentAt(std::uint64_t position,
                       IMediaAccess* access,
                       const void* data,
                       win::UINT length,
                       win::UINT* written);
  void FlushAll();

  // Makes the segment holding stream offset `offset` current, positioned there (an offset on a
  // segment boundary stays at the end of the earlier one); false past this medium's segments.
  bool SeekTo(std::uint64_t offset);
  bool Contains(std::uint64_t offset) const;

  Segment* Current() const;
  bool IsLast() const { return current_ == segments_.size(); }
  // 1-based number on this medium of the current segment; 0 for none.
  std::size_t CurrentNumber() const { return current_; }
  std::size_t Count() const { return segments_.size(); }
  // The first segment at its data start; the next one at its data start; the last at its data
  // end.
  void First();
  bool Next();
  void Last();

  std::uint64_t GetFirstOffset() const { return first_offset_; }
  void SetFirstOffset(std::uint64_t offset) { first_offset_ = offset; }
  // Counted from the end of the group header, and from this medium's first data byte.
  std::uint64_t GetPosition() const;
  std::uint64_t GetDataPosition() const;
  std::uint64_t GetTotalSize() const;
  std::uint64_t GetDataLength() const;

 private:
  std::uint32_t medium_;
  std::uint64_t limit_;
  std::uint64_t first_offset_;
  bool checksum_on_;
  std::shared_ptr<SegmentGroupHeader> header_;
  std::vector<std::unique_ptr<Segment>> segments_;
  // 1-based; 0 for none.
  std::size_t current_ = 0;
};

#endif  // ENGINE_KYVFILE_SEGMENT_TABLE_H_

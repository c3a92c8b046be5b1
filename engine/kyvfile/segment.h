// One segment of the segment store: a 166-byte header and 1 to 10 blocks, back to back on one
// medium.
#ifndef ENGINE_KYVFILE_SEGMENT_H_
#define ENGINE_KYVFILE_SEGMENT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/types.h"

class IMediaAccess;
class SegmentBlock;

class Segment {
 public:
  static constexpr std::size_t kMaxBlocks = 10;

  // A new segment at the access's position `start`, its header reserved, with `data` written
  // into it (`written` receives the count) or, without data, one empty block. Null when its
  // header would not end below `limit`, or no block could be made.
  static std::unique_ptr<Segment> Create(std::uint32_t medium,
                                         std::uint64_t start,
                                         std::uint64_t limit,
                                         IMediaAccess* access,
                                         const void* data,
                                         win::UINT length,
                                         bool checksum_on,
                                         win::UINT* written);
  // The segment whose header stands at `start` (its medium number taken from there), with all
  // its blocks; null when the header or a
  // block is not valid, or the blocks do not add up to the header. Left at its data start.
  static std::unique_ptr<Segment> Open(std::uint64_t start,
                                       std::uint64_t limit,
                                       IMediaAccess* access,
                                       bool checksum_on);

  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  ~Segment();

  static std::uint64_t HeaderLength();

  // Stops early when the segment or the medium is full; the bytes moved.
  win::UINT Write(const void* data, win::UINT length);
  win::UINT Read(void* buffer, win::UINT length);
  // As SegmentBlock::Seek, over the blocks: an offset on a block boundary stays at the end of the
  // earlier block; past the data end the segment grows by empty blocks (up to 10). The data
  // position reached, or -1.
  std::int64_t Seek(std::int64_t offset, win::UINT whence);
  // The first block at its data start.
  void Rewind();
  // The last block at its data end.
  void SeekToEnd();
  bool IsFull() const;
  bool IsAtDataEnd() const;
  // Writes every changed block header, then its own.
  void Flush();
  // Flushes and releases its blocks.
  void Release();

  // Header length plus the extents of its blocks.
  std::uint64_t GetTotalSize() const;
  std::uint64_t GetDataLength() const;
  // Counted from the segment's start, and from its data start.
  std::uint64_t GetPosition() const;
  std::uint64_t GetDataPosition() const;
  std::size_t BlockCount() const { return blocks_.size(); }

 private:
  Segment(std::uint32_t medium,
          std::uint64_t start,
          std::uint64_t limit,
          IMediaAccess* access,
          bool checksum_on);

  SegmentBlock* CurrentBlock() const;
  // A new block at `position` on the medium, made current.
  bool CreateBlock(std::uint64_t position, const void* data, win::UINT length, win::UINT* written);

  IMediaAccess* access_;
  std::uint32_t medium_;
  std::uint64_t start_;
  std::uint64_t limit_;
  bool checksum_on_;
  std::vector<std::unique_ptr<SegmentBlock>> blocks_;
  // 1-based; 0 for none.
  std::size_t current_ = 0;
  bool dirty_ = false;
};

#endif  // ENGINE_KYVFILE_SEGMENT_H_

// One block of the segment store: a 174-byte header and up to 4 MiB - 174 data bytes on one
// medium, with the checksum of its data kept while it is written.
#ifndef ENGINE_KYVFILE_SEGMENT_BLOCK_H_
#define ENGINE_KYVFILE_SEGMENT_BLOCK_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/win/types.h"
#include "shared/crypto/check_sum.h"

class IMediaAccess;

class SegmentBlock {
 public:
  // The most a block occupies on its medium, header included.
  static constexpr std::uint64_t kMaxExtent = 4194304;

  // The running checksum of a block's data. Any positioning but sequential writing makes it
  // start over from the data on the medium when the block is released.
  class BlockCheckSum {
   public:
    BlockCheckSum(SegmentBlock* block, bool enabled);

    bool IsEnabled() const { return enabled_; }
    void Add(const void* data, std::size_t length);
    void Invalidate() { invalidated_ = true; }
    // The data on the medium can no longer be summed from what was written.
    void MarkForRecompute();
    // The checksum of the block's data as it now stands, without disturbing the running sum.
    std::uint32_t Current() const;
    // Reads the whole data back; the running sum then holds it and the block is at its data end.
    std::uint32_t Recompute();
    // Whether the header must be rewritten for its checksum to match the final data.
    bool NeedsRewrite(std::uint32_t stored) const;

   private:
    SegmentBlock* block_;
    bool enabled_;
    std::optional<CheckSum> sum_;
    bool invalidated_ = false;
    bool recompute_ = false;
  };

  // A new block at the access's position `block_start` (absolute on the medium), its header
  // reserved by seeking past it, and the first of `data` written into it (`written` receives the
  // count). Null when its header would not end below `limit` or could not be reserved.
  static std::unique_ptr<SegmentBlock> Create(std::uint32_t medium,
                                              std::uint64_t block_start,
                                              std::uint64_t limit,
                                              IMediaAccess* access,
                                              const void* data,
                                              win::UINT length,
                                              bool checksum_on,
                                              win::UINT* written);
  // The block whose header stands at `block_start`; null when the header is short, not valid or
  // inconsistent, or (with `checksum_on` and a stored checksum) the data do not match it. A
  // verified block is left at its data end, any other at its data start.
  static std::unique_ptr<SegmentBlock> Open(std::uint64_t block_start,
                                            std::uint64_t limit,
                                            IMediaAccess* access,
                                            bool checksum_on);

  SegmentBlock(const SegmentBlock&) = delete;
  SegmentBlock& operator=(const SegmentBlock&) = delete;
  ~SegmentBlock();

  static std::uint64_t HeaderLength();

  // The bytes moved; 0 when nothing more fits or nothing more is left to read.
  win::UINT Write(const void* data, win::UINT length);
  win::UINT Read(void* buffer, win::UINT length);
  // `whence` 0 from the data start, 1 from the current data position; 2 and targets below 0 or
  // above the medium limit give -1. Past the data end the block grows (up to its cap) without
  // data being written. The data position reached.
  std::int64_t Seek(std::int64_t offset, win::UINT whence);
  void SeekToDataStart();
  void SeekToEnd();

  // No more can be written at the current position.
  bool IsFull() const { return extent_position_ >= kMaxExtent; }
  bool IsAtDataEnd() const { return data_position_ == data_length_; }
  // Writes the header when it changed.
  void Flush();
  // Flushes the header and brings its checksum in line with the final data.
  void Release();

  std::uint64_t GetExtent() const { return extent_; }
  std::uint64_t GetDataLength() const { return data_length_; }
  std::uint64_t GetExtentPosition() const { return extent_position_; }
  std::uint64_t GetDataPosition() const { return data_position_; }
  std::uint64_t GetStart() const { return block_start_; }

 private:
  SegmentBlock(std::uint32_t medium,
               std::uint64_t block_start,
               std::uint64_t limit,
               IMediaAccess* access,
               bool checksum_on);

  void WriteHeader(std::uint32_t checksum);

  IMediaAccess* access_;
  std::uint32_t medium_;
  std::uint64_t block_start_;
  std::uint64_t limit_;
  std::uint64_t extent_ = 0;
  std::uint64_t data_length_ = 0;
  std::uint64_t extent_position_ = 0;
  std::uint64_t data_position_ = 0;
  bool dirty_ = false;
  bool released_ = false;
  // The checksum the header on the medium holds.
  std::uint32_t stored_checksum_ = 0;
  BlockCheckSum checksum_;
};

#endif  // ENGINE_KYVFILE_SEGMENT_BLOCK_H_

// The headers of the segment store: one per block, one per segment and one per medium (the group
// header). Each is a fixed part, then a length word, the format version, the offsets of two
// banners, 16 zero bytes, and the two NUL-terminated banners. Little-endian.
#ifndef ENGINE_KYVFILE_SEGMENT_HEADER_H_
#define ENGINE_KYVFILE_SEGMENT_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

class IMediaAccess;

class SegmentHeader {
 public:
  static constexpr std::uint32_t kVersion = 0x30000;

  enum class Kind { kBlock, kSegment, kGroup };

  // A header of `kind` with its length, version, banner offsets and banners filled in and every
  // field of the fixed part zero.
  explicit SegmentHeader(Kind kind);

  // 174 for a block, 166 for a segment, 191 for a group: the banners' lengths plus the rest.
  static std::size_t LengthOf(Kind kind);

  std::size_t size() const { return bytes_.size(); }
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }

  std::uint32_t Word(std::size_t offset) const;
  void SetWord(std::size_t offset, std::uint32_t value);
  std::uint64_t Long(std::size_t offset) const;
  void SetLong(std::size_t offset, std::uint64_t value);

  // Reads the header at the access's position; the bytes read (fewer at the end of the medium).
  std::size_t ReadFrom(IMediaAccess* access);
  // Whether every byte went out.
  bool WriteTo(IMediaAccess* access) const;

  // Whether all `bytes_read` bytes were read and the buffer holds this kind's version, length
  // and banners.
  bool IsValid(std::size_t bytes_read) const;

 private:
  Kind kind_;
  std::vector<unsigned char> bytes_;
};

// The header of one medium of a segment store.
class SegmentGroupHeader : public SegmentHeader {
 public:
  // Fields of the fixed part.
  static constexpr std::size_t kMedium = 0;
  static constexpr std::size_t kNextMedium = 4;
  static constexpr std::size_t kMediaCount = 8;
  static constexpr std::size_t kSegmentCount = 12;
  static constexpr std::size_t kFirstSegment = 16;
  static constexpr std::size_t kLastSegment = 20;
  static constexpr std::size_t kEndOffset = 24;
  static constexpr std::size_t kDataLength = 32;
  static constexpr std::size_t kSizeTableOffsetLow = 40;
  static constexpr std::size_t kSizeTableOffsetHigh = 44;
  static constexpr std::size_t kSizeTableSegment = 48;

  SegmentGroupHeader() : SegmentHeader(Kind::kGroup) {}
};

#endif  // ENGINE_KYVFILE_SEGMENT_HEADER_H_

// The 128 bytes that open every KYV, undo and self-extracting KYV file: banner, version, flags,
// the checksum of everything behind the header, the offset of a self-extractor's table of
// contents, and the credits field. Little-endian, written and read as one block.
#ifndef ENGINE_KYVFILE_KYV_FILE_HEADER_H_
#define ENGINE_KYVFILE_KYV_FILE_HEADER_H_

#include <array>
#include <cstddef>
#include <cstdint>

class KYVFileHeader {
 public:
  static constexpr std::size_t kSize = 128;
  // The version written; the previous one is still read, but never verified.
  static constexpr std::uint32_t kVersion = 0x30005;
  static constexpr std::uint32_t kPreviousVersion = 0x20510;

  enum HeaderFlag : std::uint32_t {
    // The file holds the account profile map and tree.
    HeaderFlagAccountProfiles = 1,
    // The checksum field holds the checksum of the data.
    HeaderFlagChecksum = 2,
    // A segmented file written through a media control.
    HeaderFlagMediaControl = 4,
    // The KYV data lies inside a self-extracting program.
    HeaderFlagSelfExtracting = 8,
    HeaderFlagUndo = 16,
  };

  // Zeros, then the banner, the credits field and the current version.
  KYVFileHeader();

  void CopyFrom(const KYVFileHeader& other) { bytes_ = other.bytes_; }

  // The banner, version 0x30005 or 0x20510, and no flag above 16. False for null.
  static bool IsValid(const KYVFileHeader* header);

  // Whether any bit of `mask` is set.
  bool TestFlag(std::uint32_t mask) const { return (GetFlags() & mask) != 0; }
  void SetFlag(std::uint32_t mask, bool on);
  std::uint32_t GetFlags() const { return Word(kFlagsOffset); }

  std::uint32_t GetVersion() const { return Word(kVersionOffset); }
  void SetVersion(std::uint32_t version) { SetWord(kVersionOffset, version); }
  std::uint32_t GetChecksum() const { return Word(kChecksumOffset); }
  void SetChecksum(std::uint32_t checksum) { SetWord(kChecksumOffset, checksum); }
  // Self-extracting files only: where the self-extractor's table of contents lies.
  std::uint64_t GetTableOfContentsOffset() const;
  void SetTableOfContentsOffset(std::uint64_t offset);

  const unsigned char* data() const { return bytes_.data(); }
  unsigned char* data() { return bytes_.data(); }

 private:
  static constexpr std::size_t kVersionOffset = 48;
  static constexpr std::size_t kFlagsOffset = 52;
  static constexpr std::size_t kChecksumOffset = 56;
  static constexpr std::size_t kTableOfContentsOffset = 64;

  std::uint32_t Word(std::size_t offset) const;
  void SetWord(std::size_t offset, std::uint32_t value);

  std::array<unsigned char, kSize> bytes_{};
};

#endif  // ENGINE_KYVFILE_KYV_FILE_HEADER_H_

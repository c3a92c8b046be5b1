/*
 * Builds, checks and edits the header directly in its 128-byte array, so the block can be written
 * out or filled by a read without conversion. Numbers pass through Word and SetWord, which work
 * byte by byte and so give the same layout on hosts of either byte order. After a read the array
 * holds whatever the file held, so IsValid has to accept it before the fields mean anything.
 */
#include "engine/kyvfile/kyv_file_header.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kBanner = "Talvora Systems Varnell Tan File ***************";
constexpr std::string_view kCredits = "XA XE XH XL XN XP XT ***********";
constexpr std::size_t kCreditsOffset = 96;

// The constructor copies by these sizes: the banner fills bytes 0 to 47, right up to the version,
// and the credits fill 96 to 127, the end of the block.
static_assert(kBanner.size() == 48 && kCredits.size() == 32);

// Flags 1 to 16; anything from 32 up is unknown.
constexpr std::uint32_t kKnownFlags = 0x1F;

}  // namespace

KYVFileHeader::KYVFileHeader() {
  std::memcpy(bytes_.data(), kBanner.data(), kBanner.size());
  std::memcpy(bytes_.data() + kCreditsOffset, kCredits.data(), kCredits.size());
  SetVersion(kVersion);
}

bool KYVFileHeader::IsValid(const KYVFileHeader* header) {
  if (!header || std::memcmp(header->bytes_.data(), kBanner.data(), kBanner.size()) != 0)
    return false;
  const std::uint32_t version = header->GetVersion();
  if (version != kVersion && version != kPreviousVersion)
    return false;
  return (header->GetFlags() & ~kKnownFlags) == 0;
}

void KYVFileHeader::SetFlag(std::uint32_t mask, bool on) {
  SetWord(kFlagsOffset, on ? GetFlags() | mask : GetFlags() & ~mask);
}

// Low word first: an offset of 0x100000010 is stored as 0x10 at 64 and 1 at 68.
std::uint64_t KYVFileHeader::GetTableOfContentsOffset() const {
  return Word(kTableOfContentsOffset) | static_cast<std::uint64_t>(Word(kTableOfContentsOffset + 4))
                                            << 32;
}

void KYVFileHeader::SetTableOfContentsOffset(std::uint64_t offset) {
  SetWord(kTableOfContentsOffset, static_cast<std::uint32_t>(offset));
  SetWord(kTableOfContentsOffset + 4, static_cast<std::uint32_t>(offset >> 32));
}

std::uint32_t KYVFileHeader::Word(std::size_t offset) const {
  return static_cast<std::uint32_t>(bytes_[offset]) |
         static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
}

void KYVFileHeader::SetWord(std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes_[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

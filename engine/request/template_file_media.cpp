/*
 * Puts a 128-byte header at the front of a template file and checks it when the file is opened for
 * reading. The constructor fills in the banners and the version in memory; Open then either writes
 * that header or replaces it with the file's own. Version and flags must therefore be set before a
 * file is opened for writing, since the setters change only the memory copy.
 */
#include "engine/request/template_file_media.h"

#include <cstring>
#include <string_view>

#include "platform/mfc/exception.h"
#include "platform/win/error.h"

namespace {

constexpr std::string_view kBanner = "Talvora Systems VRNL Template File *************";
constexpr std::string_view kSecondBanner = "XA XR XH XL XP XU XS XE XN XT ******************";
constexpr std::size_t kVersionOffset = 48;
constexpr std::size_t kFlagsOffset = 52;
constexpr std::size_t kSecondBannerOffset = 80;

// The first banner must end at 48, where the version starts, and the second fills bytes 80 to 127,
// up to the end of the header.
static_assert(kBanner.size() == 48 && kSecondBanner.size() == 48);

}  // namespace

TemplateFileMedia::TemplateFileMedia() {
  std::memcpy(header_.data(), kBanner.data(), kBanner.size());
  std::memcpy(header_.data() + kSecondBannerOffset, kSecondBanner.data(), kSecondBanner.size());
  SetVersion(kVersion);
}

bool TemplateFileMedia::Open(std::string_view file_name,
                             win::UINT open_flags,
                             mfc::CFileException* error) {
  if (!CFile::Open(file_name, open_flags, error))
    return false;
  // modeRead is 0 in MFC and cannot be tested as a bit, so reading is the absence of both write
  // modes.
  const bool writing = (open_flags & (modeWrite | modeReadWrite)) != 0;
  try {
    if (writing) {
      Write(header_.data(), kHeaderSize);
      return true;
    }
    // On success the file position is just behind the header, where the archive goes on.
    if (IsAcceptable(Read(header_.data(), kHeaderSize)))
      return true;
  } catch (const mfc::CFileException& thrown) {
    Abort();
    if (error)
      *error = thrown;
    return false;
  }
  // Closes the file again, so a refused file is not left open behind a false result.
  Abort();
  if (error)
    *error = mfc::CFileException(mfc::CFileException::genericException, win::ERROR_INVALID_DATA,
                                 std::string(file_name));
  return false;
}

bool TemplateFileMedia::IsAcceptable(win::UINT read) const {
  // Fewer than 128 bytes cannot hold the object table either.
  if (read < kHeaderSize)
    return false;
  if (std::memcmp(header_.data(), kBanner.data(), kBanner.size()) != 0)
    return false;
  const std::uint32_t version = GetVersion();
  // Both version limits are included, and a single flag bit that is set makes the file
  // unacceptable.
  return version >= kVersion && version <= kNewestReadableVersion && GetWord(kFlagsOffset) == 0;
}

std::uint32_t TemplateFileMedia::GetVersion() const {
  return GetWord(kVersionOffset);
}

void TemplateFileMedia::SetVersion(std::uint32_t version) {
  SetWord(kVersionOffset, version);
}

bool TemplateFileMedia::TestFlag(std::uint32_t flag) const {
  // For a mask of several bits, one match is enough: flags 1 tested with 3 gives true.
  return (GetWord(kFlagsOffset) & flag) != 0;
}

void TemplateFileMedia::SetFlag(std::uint32_t flag, bool on) {
  const std::uint32_t flags = GetWord(kFlagsOffset);
  SetWord(kFlagsOffset, on ? flags | flag : flags & ~flag);
}

std::uint32_t TemplateFileMedia::GetWord(std::size_t offset) const {
  // Low byte first, whatever the processor's order: bytes 01 02 00 00 give 0x0201, or 513. SetWord
  // is the exact reverse.
  return static_cast<std::uint32_t>(header_[offset]) |
         static_cast<std::uint32_t>(header_[offset + 1]) << 8 |
         static_cast<std::uint32_t>(header_[offset + 2]) << 16 |
         static_cast<std::uint32_t>(header_[offset + 3]) << 24;
}

void TemplateFileMedia::SetWord(std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    header_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

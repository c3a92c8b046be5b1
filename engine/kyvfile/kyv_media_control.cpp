/*
 * Opens a segmented KYV file in a fixed order: the dialogue asks for medium 1, access_ opens it,
 * the header is read or written, and only then does group_ open behind it. A failure once the file
 * is open closes access_ again, and MarkOpen is reached only when each step has succeeded.
 */
#include "engine/kyvfile/kyv_media_control.h"

#include "engine/kyvfile/kyv_file_exception.h"
#include "platform/mfc/exception.h"

namespace {

constexpr win::UINT kAccessMask = 3;

}  // namespace

KYVMediaControl::KYVMediaControl(bool verify, std::uint64_t limit) : group_(limit, verify) {
  group_.Wire(&access_, &dialogue_, &group_);
  dialogue_.Wire(&access_, &dialogue_, &group_);
  access_.Wire(&access_, &dialogue_, &group_);
  Wire(&access_, &dialogue_, &group_);
  header_.SetFlag(KYVFileHeader::HeaderFlagMediaControl, true);
}

KYVMediaControl::~KYVMediaControl() = default;

bool KYVMediaControl::Open(std::string_view file_name,
                           win::UINT open_flags,
                           mfc::CFileException* error) {
  // The access mode is a number in the low two bits, with read as 0, so it is compared as a whole
  // and not tested bit by bit.
  const win::UINT access = open_flags & kAccessMask;
  dialogue_.SetMode(open_flags);
  dialogue_.SetBasePath(file_name);
  if (!dialogue_.AskForMedium(1, access != modeReadWrite, access == modeReadWrite))
    return false;
  if (!access_.Open(file_name, open_flags, error))
    return false;
  bool header_ok = true;
  if (access == modeRead)
    header_ok = ReadHeader();
  else if (access == modeWrite || access == modeReadWrite)
    header_ok = WriteHeader();
  if (!header_ok) {
    if (error)
      error->m_cause = KYVFileException::badKYVHeader;
    access_.Close();
    return false;
  }
  if (!group_.Open(open_flags)) {
    if (error)
      error->m_cause = mfc::CFileException::badSeek;
    access_.Close();
    return false;
  }
  MarkOpen();
  return true;
}

bool KYVMediaControl::ReadHeader() {
  KYVFileHeader read;
  win::UINT count = 0;
  // One read may return less than asked for, so the loop collects pieces until the block is full
  // or a read gives nothing.
  while (count < KYVFileHeader::kSize) {
    const win::UINT got = access_.Read(read.data() + count, KYVFileHeader::kSize - count);
    if (got == 0)
      break;
    count += got;
  }
  if (count == 0 || !KYVFileHeader::IsValid(&read) ||
      !read.TestFlag(KYVFileHeader::HeaderFlagMediaControl)) {
    return false;
  }
  // Copied only after acceptance, so a refused header leaves header_ unchanged.
  header_.CopyFrom(read);
  return true;
}

bool KYVMediaControl::WriteHeader() {
  return access_.Write(header_.data(), KYVFileHeader::kSize) == KYVFileHeader::kSize;
}

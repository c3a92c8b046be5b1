/*
 * Frames a file's life with its 128-byte header: opening reads or writes it, and closing may
 * rewrite it with a checksum over the data behind it. In between, seeks, reads and writes go to
 * QuorFile while position_ and logical_end_ follow along. RecordLength has to run after the base
 * class has opened the file and before the header moves the position.
 */
#include "engine/kyvfile/quor_version_file.h"

#include <vector>

#include "engine/kyvfile/kyv_file_exception.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/crypto/check_sum.h"

namespace {

constexpr win::UINT kAccessMask = 3;
constexpr win::UINT kChecksumBlock = 4096;

}  // namespace

QuorVersionFile::QuorVersionFile() {
  header_.SetFlag(KYVFileHeader::HeaderFlagMediaControl, false);
}

bool QuorVersionFile::Open(std::string_view file_name,
                           win::UINT open_flags,
                           mfc::CFileException* error) {
  open_flags_ = open_flags;
  if (!QuorFile::Open(file_name, open_flags, error))
    return false;
  RecordLength();
  bool accepted = true;
  switch (open_flags & kAccessMask) {
    case modeRead:
      accepted = ReadHeader();
      break;
    case modeWrite:
    case modeReadWrite:
      accepted = WriteHeader();
      break;
    default:
      break;
  }
  if (!accepted && error)
    error->m_cause = KYVFileException::badKYVHeader;
  return accepted;
}

// Calls QuorFile::Seek64 directly: this class's own Seek64 would take the real end for a move past
// logical_end_, 0 at this point, and set the end of file, which fails on a handle without write
// access.
void QuorVersionFile::RecordLength() {
  position_ = 0;
  logical_end_ = 0;
  const win::ULONGLONG position = QuorFile::Seek64(0, current);
  logical_end_ = QuorFile::Seek64(0, end);
  position_ = QuorFile::Seek64(static_cast<win::LONGLONG>(position), begin);
}

bool QuorVersionFile::IsOpenForWriting() const {
  const win::UINT access = open_flags_ & kAccessMask;
  return access == modeWrite || access == modeReadWrite;
}

void QuorVersionFile::Close() {
  if (!IsOpen())
    return;
  if (header_.TestFlag(KYVFileHeader::HeaderFlagChecksum) && IsOpenForWriting()) {
    // The sum starts at byte 128, so storing it in the header does not change it. Summing leaves
    // the position at the end, hence the seek to 0 before the rewrite.
    header_.SetChecksum(ComputeDataChecksum());
    Seek64(0, begin);
    if (!WriteHeader())
      mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, GetFilePath());
  }
  QuorFile::Close();
}

win::ULONGLONG QuorVersionFile::Seek64(win::LONGLONG offset, win::UINT from) {
  position_ = QuorFile::Seek64(offset, from);
  // With logical_end_ at 128, a seek to 500 makes the file 500 bytes long.
  if (position_ > logical_end_) {
    logical_end_ = position_;
    if (!win::SetEndOfFile(GetHandle()))
      mfc::CFileException::ThrowOsError(static_cast<win::LONG>(win::GetLastError()), GetFilePath());
  }
  return position_;
}

win::UINT QuorVersionFile::Read(void* buffer, win::UINT count) {
  const win::UINT read = QuorFile::Read(buffer, count);
  position_ += read;
  return read;
}

void QuorVersionFile::Write(const void* buffer, win::UINT count) {
  QuorFile::Write(buffer, count);
  position_ += count;
  if (position_ > logical_end_)
    logical_end_ = position_;
}

std::uint32_t QuorVersionFile::ComputeDataChecksum() {
  Seek64(KYVFileHeader::kSize, begin);
  std::vector<unsigned char> block(kChecksumBlock);
  CheckSum sum;
  while (win::UINT read = Read(block.data(), kChecksumBlock))
    sum.Add(block.data(), read);
  return sum.Get();
}

bool QuorVersionFile::VerifyChecksum() {
  if (!header_.TestFlag(KYVFileHeader::HeaderFlagChecksum) ||
      header_.GetVersion() != KYVFileHeader::kVersion) {
    // Nothing is read here and the position stays.
    return true;
  }
  return ComputeDataChecksum() == header_.GetChecksum();
}

bool QuorVersionFile::ReadHeader() {
  // Read into a local first, so a rejected header leaves header_ as it was.
  KYVFileHeader read;
  win::UINT count = 0;
  // A short file is no header, whatever its first bytes say.
  while (count < KYVFileHeader::kSize) {
    const win::UINT got = Read(read.data() + count, KYVFileHeader::kSize - count);
    if (got == 0)
      return false;
    count += got;
  }
  if (!KYVFileHeader::IsValid(&read) || read.TestFlag(KYVFileHeader::HeaderFlagMediaControl))
    return false;
  header_.CopyFrom(read);
  return true;
}

bool QuorVersionFile::WriteHeader() {
  Write(header_.data(), KYVFileHeader::kSize);
  return GetLastWriteCount() == KYVFileHeader::kSize;
}

/*
 * Routes reads, writes and seeks by data_phase_, which is false while Open deals with the shell
 * and the header and true once the segment group is open. When building, Open lays down the shell
 * and skips the header's bytes, and Close fills them in before the stream is closed; otherwise
 * Open reads the header that is there. Calls on Access() use positions in the file itself, calls
 * on MediaControl positions in the stream, so the two must not be mixed.
 */
#include "engine/kyvfile/sfx_media_control.h"

#include "engine/kyvfile/kyv_file_exception.h"
#include "platform/mfc/exception.h"

namespace {

// The low two bits hold the access mode: modeCreate | modeReadWrite is 0x1002, and masked with 3
// it gives modeReadWrite (2).
constexpr win::UINT kAccessMask = 3;

}  // namespace

SFXMediaControl::SFXMediaControl(bool building,
                                 bool verify,
                                 std::uint64_t limit,
                                 std::string shell_path)
    : KYVMediaControl(verify, limit), building_(building), shell_path_(std::move(shell_path)) {
  GetHeader().SetFlag(KYVFileHeader::HeaderFlagSelfExtracting, true);
}

bool SFXMediaControl::Open(std::string_view file_name,
                           win::UINT open_flags,
                           mfc::CFileException* error) {
  const win::UINT access = open_flags & kAccessMask;
  data_phase_ = false;
  Dialogue()->SetMode(open_flags);
  Dialogue()->SetBasePath(file_name);
  if (!Dialogue()->AskForMedium(1, access != modeReadWrite, access == modeReadWrite))
    return false;
  if (!Access()->Open(file_name, open_flags, error))
    return false;
  bool header_ok = false;
  if (building_ && access == modeReadWrite) {
    shell_in_place_ = false;
    header_ok = WriteHeader();
  } else {
    shell_in_place_ = true;
    header_ok = ReadHeader();
  }
  if (!header_ok) {
    if (error)
      error->m_cause = KYVFileException::badKYVHeader;
    Access()->Close();
    return false;
  }
  if (!Format()->Open(open_flags)) {
    if (error)
      error->m_cause = mfc::CFileException::badSeek;
    Access()->Close();
    return false;
  }
  MarkOpen();
  // Set only now, since the header steps above need plain file positions. Close also tests it, so
  // after a failed Open it writes no header.
  data_phase_ = true;
  return true;
}

void SFXMediaControl::Close() {
  if (building_ && data_phase_)
    WriteHeaderWithTocOffset(toc_end_offset_);
  data_phase_ = false;
  MediaControl::Close();
}

win::UINT SFXMediaControl::Read(void* buffer, win::UINT count) {
  return data_phase_ ? MediaControl::Read(buffer, count) : Access()->Read(buffer, count);
}

void SFXMediaControl::Write(const void* buffer, win::UINT count) {
  if (data_phase_) {
    MediaControl::Write(buffer, count);
  } else if (Access()->Write(buffer, count) != count) {
    // A short write in the raw phase is reported as a full disk.
    mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, Access()->GetFilePath());
  }
}

win::ULONGLONG SFXMediaControl::Seek(win::LONGLONG offset, win::UINT from) {
  return Seek64(offset, from);
}

win::ULONGLONG SFXMediaControl::Seek64(win::LONGLONG offset, win::UINT from) {
  if (from > end)
    mfc::AfxThrowFileException(mfc::CFileException::badSeek, -1, GetFilePath());
  if (!data_phase_)
    return Access()->Seek64(offset, from);
  // The end is turned into a position from the start: in a stream of 1000 bytes, offset -10
  // becomes 990 from begin.
  if (from == end) {
    offset += static_cast<win::LONGLONG>(GetLength64());
    from = begin;
  }
  return MediaControl::Seek64(offset, from);
}

win::ULONGLONG SFXMediaControl::GetLength64() {
  return GetDataLength();
}

win::ULONGLONG SFXMediaControl::GetDataLength() {
  if (data_phase_)
    return MediaControl::GetLength64();
  return Access()->GetLength();
}

bool SFXMediaControl::ReadHeader() {
  // A file too short to hold a header there is none of these; seeking would extend it.
  if (Access()->GetLength() < kPayloadOffset + KYVFileHeader::kSize)
    return false;
  Access()->Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
  return KYVMediaControl::ReadHeader() &&
         GetHeader().TestFlag(KYVFileHeader::HeaderFlagSelfExtracting);
}

bool SFXMediaControl::WriteHeader() {
  if (shell_in_place_) {
    Access()->Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
    KYVMediaControl::ReadHeader();
    // Puts the position back at the header whatever the read did, as the seek at the end starts
    // from the current position.
    Access()->Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
  } else if (!CopyShell()) {
    mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, Access()->GetFilePath());
  }
  // Skips the header's bytes without writing them. The sum is right only if the position was
  // exactly kPayloadOffset, so a copied shell that ends elsewhere makes Open fail.
  return Access()->Seek64(KYVFileHeader::kSize, current) == kPayloadOffset + KYVFileHeader::kSize;
}

bool SFXMediaControl::CopyShell() {
  if (shell_copied_)
    return true;
  // Runs before data_phase_ is set, so what is written through this object lands in the file
  // itself.
  shell_copied_ = SelfExtractor::CopyShell(shell_path_, *this) == SelfExtractor::kDone;
  shell_in_place_ = shell_copied_;
  return shell_copied_;
}

void SFXMediaControl::WriteHeaderWithTocOffset(std::uint64_t offset) {
  const win::ULONGLONG stream_position = MediaControl::Seek64(0, current);
  // The stream's start lies on medium 1, so the access holds that file again.
  MediaControl::Seek64(0, begin);
  const win::ULONGLONG access_position = Access()->Seek64(0, current);
  Access()->Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
  GetHeader().SetTableOfContentsOffset(offset);
  if (Access()->Write(GetHeader().data(), KYVFileHeader::kSize) != KYVFileHeader::kSize)
    mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, Access()->GetFilePath());
  // The file goes back to where the stream's own seek left it before the stream seeks again.
  Access()->Seek64(static_cast<win::LONGLONG>(access_position), begin);
  MediaControl::Seek64(static_cast<win::LONGLONG>(stream_position), begin);
}

std::uint64_t SFXMediaControl::GetTocOffset() const {
  return GetHeader().GetTableOfContentsOffset();
}

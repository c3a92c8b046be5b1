// A self-extracting KYV file in segment form: the extractor shell at the start of medium 1, the
// 128-byte KYV header (media-control and self-extracting flags) at kPayloadOffset, and the
// segment group behind it. Until the group is open, reads, writes and seeks go straight to the
// file of medium 1; from then on to the stream. The header is written when the file is closed,
// with the end offset of the table of contents in the stream.
#ifndef ENGINE_KYVFILE_SFX_MEDIA_CONTROL_H_
#define ENGINE_KYVFILE_SFX_MEDIA_CONTROL_H_

#include <cstdint>
#include <string>

#include "engine/kyvfile/kyv_media_control.h"
#include "engine/kyvfile/self_extractor.h"
#include "shared/process/status.h"

class SFXMediaControl : public KYVMediaControl {
 public:
  static constexpr std::uint64_t kPayloadOffset = SelfExtractor::kShellSize;

  // `building`: the file is created and gets the shell at `shell_path`.
  SFXMediaControl(bool building, bool verify, std::uint64_t limit, std::string shell_path);

  // Asks for medium 1 and opens it; building with read-write access copies the shell and
  // reserves the header, else the header is read (both flags required, else cause 15). A shell
  // that cannot be copied throws the file error generic.
  bool Open(std::string_view file_name,
            win::UINT open_flags,
            mfc::CFileException* error = nullptr) override;
  // Building: the header with the table-of-contents offset first.
  void Close() override;

  win::UINT Read(void* buffer, win::UINT count) override;
  void Write(const void* buffer, win::UINT count) override;
  win::ULONGLONG Seek(win::LONGLONG offset, win::UINT from) override;
  // From the end: from the start at the length plus `offset`. Other origins than begin, current
  // and end throw badSeek.
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG GetLength64() override;
  // The stream length once the group is open, the file of medium 1's before.
  win::ULONGLONG GetDataLength();
  bool VerifyChecksum() override { return true; }

  bool ReadHeader() override;
  // Copies the shell (or checks the header already there) and reserves the header's 128 bytes.
  bool WriteHeader() override;

  // Writes the header with `offset` at kPayloadOffset of medium 1, keeping the stream position.
  void WriteHeaderWithTocOffset(std::uint64_t offset);
  std::uint64_t GetTocOffset() const;

 protected:
  SelfExtractor& GetSelfExtractor() { return extractor_; }
  // The offset written into the header at close.
  void SetTocEndOffset(std::uint64_t offset) { toc_end_offset_ = offset; }

 private:
  bool CopyShell();

  SelfExtractor extractor_;
  std::uint64_t toc_end_offset_ = 0;
  bool building_;
  bool shell_in_place_ = true;
  bool shell_copied_ = false;
  bool data_phase_ = false;
  std::string shell_path_;
};

// The control the KYV file storage creates for a self-extracting file in segment form: when the
// storage has written its first structures, the table of contents and the shell's files go into
// the stream.
class KYVSFXMediaControl : public SFXMediaControl {
 public:
  KYVSFXMediaControl(bool building,
                     bool verify,
                     std::uint64_t limit,
                     std::string shell_path,
                     StatusPtr status);

  // The first table (the KYV data only), then the helper run that adds the shell's files and
  // writes the final table; false when that run failed.
  bool BeginWriting() override;

 private:
  StatusPtr status_;
};

#endif  // ENGINE_KYVFILE_SFX_MEDIA_CONTROL_H_

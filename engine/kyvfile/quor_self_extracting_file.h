// KYV data inside a self-extracting program: the extractor shell comes first, the 128-byte header
// (with the self-extracting flag) at kPayloadOffset, the KYV data behind it, then the shipped
// files and the table of contents. Positions are counted from the header, so the KYV file storage
// never sees the shell. A reading file finds the length of its KYV data through the table's
// payload entry and keeps reads and writes inside it unless it was opened raw.
#ifndef ENGINE_KYVFILE_QUOR_SELF_EXTRACTING_FILE_H_
#define ENGINE_KYVFILE_QUOR_SELF_EXTRACTING_FILE_H_

#include <cstdint>
#include <string>

#include "engine/kyvfile/quor_version_file.h"
#include "engine/kyvfile/self_extractor.h"
#include "shared/process/status.h"

class QuorSelfExtractingFile : public QuorVersionFile {
 public:
  static constexpr std::uint64_t kPayloadOffset = SelfExtractor::kShellSize;

  // `create`: the file is built, the shell at `shell_path` is copied in front; `raw`: positions
  // are not limited to the KYV data.
  QuorSelfExtractingFile(bool create, bool raw, std::string shell_path);

  // Creating: the shell, then the header. Reading: the header at kPayloadOffset, which must
  // carry the self-extracting flag, and the payload entry of the table of contents. A header
  // that is missing or not acceptable gives false with cause 15; a shell that cannot be copied,
  // or a table without a payload entry at kPayloadOffset, throws the file error generic. No
  // checksum is ever added.
  bool Open(std::string_view file_name,
            win::UINT open_flags,
            mfc::CFileException* error = nullptr) override;
  // Creating: the table-of-contents offset goes into the header first.
  void Close() override;

  win::ULONGLONG Seek(win::LONGLONG offset, win::UINT from) override;
  // From the start and from the current position, counted from the header; a target before it
  // throws badSeek. From the end as the file has it.
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG GetPosition() const override;
  // At or past the end of the KYV data throws endOfFile; a read crossing it is shortened.
  win::UINT Read(void* buffer, win::UINT count) override;
  // Past the end of the KYV data (when reading), or growing the file past
  // SelfExtractor::kMaxFileLength, throws diskFull.
  void Write(const void* buffer, win::UINT count) override;
  // Creating: the file from the header on; reading: the KYV data.
  win::ULONGLONG GetLength64() override;
  win::ULONGLONG GetLength() const override;
  bool VerifyChecksum() override { return true; }

  bool ReadHeader() override;
  bool WriteHeader() override;

  // Header bytes 64 to 71: where the newest table of contents ends.
  std::uint64_t GetTableOfContentsOffset() const;
  // Puts `offset` into the header on the disk, keeping the position.
  bool WriteTableOfContentsOffset(std::uint64_t offset);

  void SetInstallFolder(const std::string& folder) { install_folder_ = folder; }
  const std::string& GetInstallFolder() const { return install_folder_; }
  // The KYV data's length as the table of contents records it; 0 while creating.
  std::uint64_t GetPayloadLength() const { return payload_length_; }

 protected:
  bool IsCreating() const { return create_; }
  SelfExtractor& GetSelfExtractor() { return extractor_; }
  // Hands the self-extractor the one entry of the KYV data: in the file, never extracted, as
  // long as the whole program now is, shell included.
  void SetPayloadEntry();
  // The table-of-contents offset written into the header at close.
  void SetTocOffset(std::uint64_t offset) { toc_offset_ = offset; }

 private:
  // Limits apply to a file opened for reading whose KYV data was found, unless raw.
  bool IsBounded() const { return !create_ && payload_located_ && !raw_; }
  std::uint64_t PhysicalPosition() const { return QuorVersionFile::GetPosition(); }
  void EnsureShell();
  bool LocatePayload();

  SelfExtractor extractor_;
  std::uint64_t toc_offset_ = 0;
  bool create_;
  bool raw_;
  bool shell_in_place_ = false;
  bool payload_located_ = false;
  std::string install_folder_;
  std::uint64_t payload_length_ = 0;
  std::string shell_path_;
};

// The self-extracting KYV file the KYV file storage builds: when it is completed, the shell's
// programs, the scripts of the selected settings and the template go in behind the KYV data.
class KYVQuorSelfExtractingFile : public QuorSelfExtractingFile {
 public:
  KYVQuorSelfExtractingFile(bool create, bool raw, std::string shell_path, StatusPtr status);

  // The table with the payload entry, then the files of the shell's ini file; false when that
  // run failed.
  bool EndWriting() override;

 private:
  StatusPtr status_;
};

// An undo file inside a self-extracting program.
class QuorSelfExtractingUndoFile : public QuorSelfExtractingFile {
 public:
  QuorSelfExtractingUndoFile(bool create, bool raw, std::string shell_path);

  // Also requires the undo flag.
  bool ReadHeader() override;
  // The table with the payload entry only; the undo files process adds the rest.
  bool EndWriting() override;
};

#endif  // ENGINE_KYVFILE_QUOR_SELF_EXTRACTING_FILE_H_

// The plain KYV file: a QuorFile that writes or checks the 128-byte header when it is opened,
// keeps its own position and logical end, and at close stores the checksum of everything behind
// the header when the header asks for one.
#ifndef ENGINE_KYVFILE_QUOR_VERSION_FILE_H_
#define ENGINE_KYVFILE_QUOR_VERSION_FILE_H_

#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/quor_file.h"

class QuorVersionFile : public QuorFile {
 public:
  // The access part of the open flags that neither reads nor writes a header.
  static constexpr win::UINT kRawAccess = 3;

  QuorVersionFile();

  // Opens as CFile does, then by the access bits: read access reads the header, write and
  // read-write access write it, kRawAccess does neither. A header that cannot be read, is not
  // valid or belongs to a segmented file gives false with cause 15 in `error`; the file then
  // stays open for its owner to close.
  bool Open(std::string_view file_name,
            win::UINT open_flags,
            mfc::CFileException* error = nullptr) override;
  // With the checksum flag and write access, stores the checksum of the data in the header
  // first; a header that cannot be rewritten throws disk full.
  void Close() override;

  // Moving past the logical end extends the file to the new position at once.
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG GetPosition() const override { return position_; }
  win::UINT Read(void* buffer, win::UINT count) override;
  void Write(const void* buffer, win::UINT count) override;

  // True unless a version 0x30005 header with the checksum flag holds a checksum that the data
  // does not match. Leaves the position at the end.
  bool VerifyChecksum() override;

  // Reads the header at the current position; false when it is short, not valid, or carries the
  // media-control flag.
  virtual bool ReadHeader();
  // Writes the header at the current position; true when all 128 bytes went out.
  virtual bool WriteHeader();

  KYVFileHeader& GetHeader() { return header_; }
  const KYVFileHeader& GetHeader() const { return header_; }
  win::UINT GetOpenFlags() const { return open_flags_; }
  win::ULONGLONG GetLogicalEnd() const { return logical_end_; }

 protected:
  bool IsOpenForWriting() const;
  // The position and logical end as the open file has them.
  void RecordLength();
  // The checksum of every byte from offset 128 to the end.
  std::uint32_t ComputeDataChecksum();

 private:
  KYVFileHeader header_;
  win::UINT open_flags_ = 0;
  win::ULONGLONG position_ = 0;
  win::ULONGLONG logical_end_ = 0;
};

#endif  // ENGINE_KYVFILE_QUOR_VERSION_FILE_H_

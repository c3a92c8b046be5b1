// A TalvoraFile over a Win32 file handle with 64-bit seeks: every failed call throws
// CFileException, and the bytes moved by the last read and write are kept.
#ifndef ENGINE_KYVFILE_QUOR_FILE_H_
#define ENGINE_KYVFILE_QUOR_FILE_H_

#include "shared/files/talvora_file.h"

class QuorFile : public TalvoraFile {
 public:
  QuorFile() = default;
  QuorFile(std::string_view file_name, win::UINT open_flags) : TalvoraFile(file_name, open_flags) {}

  win::ULONGLONG Seek(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) override;
  win::ULONGLONG GetPosition() const override;
  // A count of 0 reads nothing; 0 at the end of the file.
  win::UINT Read(void* buffer, win::UINT count) override;
  // Fewer bytes written than asked throw disk full (cause 13).
  void Write(const void* buffer, win::UINT count) override;
  win::ULONGLONG GetLength() const override;
  win::ULONGLONG GetLength64() override { return GetLength(); }
  // Room on the file's volume up to `size_limit`, less a reserve: the margin, a hundredth of the
  // current position, and 1 MiB on fixed drives and on network volumes of 200 MiB or more.
  // Removable drives, CD-ROMs and floppies are not asked for their free space.
  win::ULONGLONG GetFreeSpace(SystemError* reason,
                              win::ULONGLONG size_limit,
                              win::DWORD margin_kb) override;

  // The same for a file of `path` now at `position`.
  static win::ULONGLONG RoomOnVolume(const std::string& path,
                                     win::ULONGLONG position,
                                     SystemError* reason,
                                     win::ULONGLONG size_limit,
                                     win::DWORD margin_kb);

  win::DWORD GetLastWriteCount() const { return last_write_count_; }
  win::DWORD GetLastReadCount() const { return last_read_count_; }

 private:
  win::ULONGLONG SeekHandle(win::LONGLONG offset, win::UINT from) const;

  win::DWORD last_write_count_ = 0;
  win::DWORD last_read_count_ = 0;
};

#endif  // ENGINE_KYVFILE_QUOR_FILE_H_

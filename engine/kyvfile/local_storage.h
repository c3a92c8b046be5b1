// The part of a storage kept in one file on a volume of this machine: the file object it writes
// through and how far that file may grow, from the file system's file-size limit, the volume's
// free space and the safety margin the options give.
#ifndef ENGINE_KYVFILE_LOCAL_STORAGE_H_
#define ENGINE_KYVFILE_LOCAL_STORAGE_H_

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "shared/errors/system_error.h"

class TalvoraFile;

class LocalStorage {
 public:
  LocalStorage() = default;
  LocalStorage(const LocalStorage&) = delete;
  LocalStorage& operator=(const LocalStorage&) = delete;
  virtual ~LocalStorage();

  virtual TalvoraFile* GetFile() = 0;
  // The number option "Compression usage".
  virtual std::int32_t GetCompressionUsage();

  // Asks the file how much it may still take and keeps the answer and its reason.
  win::ULONGLONG RefreshSizeLimit();
  // The largest file the file system of `path`'s volume holds: NTFS none (all ones), FAT32 the
  // option "Max FAT32 file size (Mb)" less 2 bytes, any other file system (and a volume that
  // cannot be asked, and any network volume on Windows 9x) "Max FAT file size (Mb)" less 1.
  static win::ULONGLONG GetFileSystemSizeLimit(const std::string& path);

  win::ULONGLONG GetPosition();
  win::ULONGLONG SeekFile(win::LONGLONG offset, win::UINT from);
  // The file position up to which writing is allowed.
  win::ULONGLONG GetSizeLimit() const { return size_limit_; }
  // 112 (disk full) when the free space binds, 38 (end of file) when a size limit does.
  SystemError GetSizeLimitReason() const { return reason_; }

 private:
  win::ULONGLONG size_limit_ = 0;
  SystemError reason_;
};

#endif  // ENGINE_KYVFILE_LOCAL_STORAGE_H_

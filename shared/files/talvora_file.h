// The file class under every file object a KYV file is written through: a CFile with 64-bit
// positions, a question of how much more it may hold, and the hooks the KYV file storage calls
// when it begins and ends writing.
#ifndef SHARED_FILES_TALVORA_FILE_H_
#define SHARED_FILES_TALVORA_FILE_H_

#include <string_view>

#include "platform/mfc/file.h"

class SystemError;

class TalvoraFile : public mfc::CFile {
 public:
  TalvoraFile() = default;
  // Opens at once or throws CFileException.
  TalvoraFile(std::string_view file_name, win::UINT open_flags) : CFile(file_name, open_flags) {}

  // `from` is CFile::begin, current or end; the new position.
  virtual win::ULONGLONG Seek64(win::LONGLONG offset, win::UINT from) = 0;
  // How many more bytes may be written at most, given the file's `size_limit` and a safety
  // margin; `reason` tells which bound binds: 112 (disk full) or 38 (end of file: the limit).
  virtual win::ULONGLONG GetFreeSpace(SystemError* reason,
                                      win::ULONGLONG size_limit,
                                      win::DWORD margin_kb) = 0;
  virtual win::ULONGLONG GetLength64() = 0;
  // Whether the checksum the file holds matches its data.
  virtual bool VerifyChecksum() { return true; }
  // Called as a written file is completed, after its catalogs.
  virtual bool EndWriting() { return true; }
  // Called right after the first structures of a new file were written; false fails the
  // creation.
  virtual bool BeginWriting() { return true; }
};

#endif  // SHARED_FILES_TALVORA_FILE_H_

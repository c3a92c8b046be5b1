// CFile: a binary file named by its Windows path on the machine, with MFC's open flags; failures
// throw CFileException (or, from Open, fill one in).
#ifndef PLATFORM_MFC_FILE_H_
#define PLATFORM_MFC_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/mfc/object.h"

namespace mfc {

class CFileException;
class HostFile;

class CFile : public CObject {
 public:
  enum OpenFlags : win::UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : win::UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens or throws CFileException.
  CFile(std::string_view file_name, win::UINT open_flags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // False on failure, with the cause in `error` when given.
  virtual bool Open(std::string_view file_name,
                    win::UINT open_flags,
                    CFileException* error = nullptr);
  // The bytes read; fewer than asked at the end of the file.
  virtual win::UINT Read(void* buffer, win::UINT count);
  virtual void Write(const void* buffer, win::UINT count);
  virtual win::ULONGLONG Seek(win::LONGLONG offset, win::UINT from);
  virtual win::ULONGLONG GetPosition() const;
  virtual win::ULONGLONG GetLength() const;
  virtual void SetLength(win::ULONGLONG length);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();
  virtual bool IsOpen() const;
  // The Win32 handle the file is open on; INVALID_HANDLE_VALUE while closed.
  win::HANDLE GetHandle() const;

  void SeekToBegin() { Seek(0, begin); }
  win::ULONGLONG SeekToEnd() { return Seek(0, end); }
  // The full Windows path and its last component.
  const std::string& GetFilePath() const { return path_; }
  std::string GetFileName() const;

 protected:
  void SetFilePath(std::string path) { path_ = std::move(path); }

 private:
  [[noreturn]] void ThrowError(win::DWORD error) const;

  std::unique_ptr<HostFile> file_;
  std::string path_;
};

}  // namespace mfc

#endif  // PLATFORM_MFC_FILE_H_

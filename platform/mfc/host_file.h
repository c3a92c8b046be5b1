// The file access under CFile: a Win32 file handle on the machine, named by its Windows path.
// Results are Win32 error numbers.
#ifndef PLATFORM_MFC_HOST_FILE_H_
#define PLATFORM_MFC_HOST_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace mfc {

class HostFile {
 public:
  // Opens with CFile's open flags (access, sharing, creation); `full_path` receives the full
  // Windows path.
  static win::DWORD Open(std::string_view path,
                         win::UINT open_flags,
                         std::unique_ptr<HostFile>* file,
                         std::string* full_path);
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  win::DWORD Read(void* buffer, win::UINT count, win::UINT* read);
  win::DWORD Write(const void* buffer, win::UINT count);
  // `from` is 0 (begin), 1 (current) or 2 (end).
  win::DWORD Seek(win::LONGLONG offset, win::UINT from, win::ULONGLONG* position);
  win::DWORD GetLength(win::ULONGLONG* length) const;
  win::DWORD SetLength(win::ULONGLONG length);
  win::DWORD Flush();
  win::HANDLE handle() const { return handle_; }

 private:
  explicit HostFile(win::HANDLE handle) : handle_(handle) {}

  win::HANDLE handle_;
};

}  // namespace mfc

#endif  // PLATFORM_MFC_HOST_FILE_H_

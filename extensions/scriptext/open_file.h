// A file opened through the platform's file calls and closed when the holder goes.
#ifndef EXTENSIONS_SCRIPTEXT_OPEN_FILE_H_
#define EXTENSIONS_SCRIPTEXT_OPEN_FILE_H_

#include <string>

#include "platform/win/types.h"

namespace extension {

class OpenFile {
 public:
  // Shared reading; `disposition` as CreateFile takes it.
  OpenFile(const std::string& path, win::DWORD access, win::DWORD disposition);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool IsOpen() const;
  std::string ReadAll() const;
  void Append(const std::string& text) const;

 private:
  win::HANDLE handle_;
};

}  // namespace extension

#endif  // EXTENSIONS_SCRIPTEXT_OPEN_FILE_H_

/*
 * Wraps one file handle: the constructor opens it, the destructor closes it, and the methods
 * between work on it. A failed open is kept as the invalid handle and not reported otherwise, so
 * callers ask IsOpen before they read or append.
 */
#include "extensions/scriptext/open_file.h"

#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace extension {

OpenFile::OpenFile(const std::string& path, win::DWORD access, win::DWORD disposition)
    : handle_(win::CreateFile(path.c_str(),
                              access,
                              win::FILE_SHARE_READ,
                              nullptr,
                              disposition,
                              win::FILE_ATTRIBUTE_NORMAL,
                              nullptr)) {}

OpenFile::~OpenFile() {
  if (IsOpen())
    win::CloseHandle(handle_);
}

bool OpenFile::IsOpen() const {
  return handle_ != win::INVALID_HANDLE_VALUE;
}

// Reads from the current position in blocks of 4096 bytes. A failed read ends the loop just as the
// end of the file does, and what was gathered until then is returned.
std::string OpenFile::ReadAll() const {
  std::string text;
  char buffer[4096];
  win::DWORD read = 0;
  while (win::ReadFile(handle_, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

void OpenFile::Append(const std::string& text) const {
  // A newly opened file stands at its start, where writing would overwrite the existing text.
  win::SetFilePointer(handle_, 0, nullptr, win::FILE_END);
  win::DWORD written = 0;
  win::WriteFile(handle_, text.data(), static_cast<win::DWORD>(text.size()), &written, nullptr);
}

}  // namespace extension

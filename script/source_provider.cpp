#include "script/source_provider.h"

#include <memory>

#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace script {

std::string ToTextMode(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      continue;
    text.push_back(bytes[i]);
  }
  return text;
}

std::optional<std::string> MachineSourceProvider::ReadSource(const std::string& path) {
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return std::nullopt;
  std::unique_ptr<void, decltype(&win::CloseHandle)> closer(file, &win::CloseHandle);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    win::DWORD read = 0;
    if (!win::ReadFile(file, buffer, sizeof(buffer), &read, nullptr))
      return std::nullopt;
    if (read == 0)
      break;
    bytes.append(buffer, read);
  }
  return ToTextMode(bytes);
}

}  // namespace script

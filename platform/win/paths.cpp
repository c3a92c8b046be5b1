#include "platform/win/paths.h"

#include <cstring>
#include <string>

#include "platform/win/current_directory.h"
#include "platform/win/error.h"
#include "platform/win/path_resolver.h"
#include "platform/win/string_buffer.h"

namespace win {

DWORD GetFullPathName(const char* file_name, DWORD buffer_length, char* buffer, char** file_part) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto parsed = ParseWindowsPath(file_name);
  if (!parsed)
    return 0;
  std::string text = parsed->Text();
  std::string_view given(file_name);
  if ((given.ends_with('\\') || given.ends_with('/')) && !text.ends_with('\\'))
    text += '\\';
  DWORD result = CopyToBuffer(text, buffer, buffer_length);
  if (file_part && result < buffer_length) {
    auto slash = text.rfind('\\');
    *file_part = slash + 1 < text.size() ? buffer + slash + 1 : nullptr;
  }
  return result;
}

DWORD GetCurrentDirectory(DWORD buffer_length, char* buffer) {
  return CopyToBuffer(CurrentDirectory(), buffer, buffer_length);
}

BOOL SetCurrentDirectory(const char* path_name) {
  if (!path_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto resolved = ResolvePath(path_name);
  if (!resolved)
    return FALSE;
  if (!resolved->exists) {
    SetLastError(resolved->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!resolved->is_directory) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  SetCurrentDirectoryPath(resolved->windows.Text());
  return TRUE;
}

}  // namespace win

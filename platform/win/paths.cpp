#include "platform/win/paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/codepage.h"

#include "platform/win/current_directory.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/machine_info.h"
#include "platform/win/path_resolver.h"
#include "platform/win/string_buffer.h"
#include "platform/win/thread.h"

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

int _getdrive() {
  std::string current = CurrentDirectory();
  if (current.size() < 2 || current[1] != ':')
    return 0;
  return (current[0] & ~0x20) - 'A' + 1;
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

namespace {

std::string VariableOrEmpty(const char* name) {
  char buffer[MAX_PATH];
  DWORD length = GetEnvironmentVariable(name, buffer, sizeof buffer);
  return length && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

}  // namespace

DWORD GetShortPathName(const char* long_path, char* buffer, DWORD buffer_length) {
  auto resolved = ResolveExistingPath(long_path);
  if (!resolved)
    return 0;
  WindowsPath short_form = resolved->windows;
  std::filesystem::path host = resolved->volume;
  for (auto& component : short_form.components) {
    host /= AnsiToUtf8(component);
    // A short name handed out stays the entry's.
    std::string short_name = GetFileMetadata(host, true).short_name;
    if (!short_name.empty())
      component = short_name;
  }
  return CopyToBuffer(short_form.Text(), buffer, buffer_length);
}

DWORD GetLongPathName(const char* short_path, char* buffer, DWORD buffer_length) {
  auto resolved = ResolveExistingPath(short_path);
  if (!resolved)
    return 0;
  return CopyToBuffer(resolved->windows.Text(), buffer, buffer_length);
}

DWORD GetTempPath(DWORD buffer_length, char* buffer) {
  std::string folder;
  for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
    folder = VariableOrEmpty(name);
    if (!folder.empty())
      break;
  }
  if (folder.empty())
    folder = WindowsDirectoryPath();
  auto full = ParseWindowsPath(folder);
  std::string text = full ? full->Text() : folder;
  if (!text.ends_with('\\'))
    text += '\\';
  return CopyToBuffer(text, buffer, buffer_length);
}

UINT GetTempFileName(const char* path_name, const char* prefix, UINT unique, char* temp_file_name) {
  if (!path_name || !temp_file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto folder = ResolvePath(path_name);
  if (!folder)
    return 0;
  if (!folder->is_directory) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::string base = folder->windows.Text();
  if (!base.ends_with('\\'))
    base += '\\';
  base += std::string(prefix ? prefix : "").substr(0, 3);
  auto name_of = [&](UINT number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X.TMP", number & 0xFFFF);
    return base + hex;
  };
  if (base.size() + 8 >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  if (unique) {
    std::string name = name_of(unique);
    std::memcpy(temp_file_name, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  UINT start = GetTickCount();
  for (UINT attempt = 0; attempt < 0xFFFF; ++attempt) {
    UINT number = (start + attempt) % 0xFFFF + 1;
    std::string name = name_of(number);
    HANDLE file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      std::memcpy(temp_file_name, name.c_str(), name.size() + 1);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace win

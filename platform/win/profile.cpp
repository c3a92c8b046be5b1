#include "platform/win/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/files.h"
#include "platform/win/host_error.h"
#include "platform/win/ini_text.h"
#include "platform/win/machine_info.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

std::string ProfilePath(const char* file_name) {
  std::string name = file_name ? file_name : "win.ini";
  if (name.find_first_of("\\/:") == std::string::npos)
    return WindowsDirectoryPath() + "\\" + name;
  return name;
}

// The file's text; nothing (with the last error set) when it cannot be read.
std::optional<std::string> ReadProfile(const char* file_name) {
  auto resolved = ResolvePath(ProfilePath(file_name));
  if (!resolved)
    return std::nullopt;
  if (!resolved->exists || resolved->is_directory) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  int fd = ::open(resolved->host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FailFromErrno();
    return std::nullopt;
  }
  ::flock(fd, LOCK_SH);
  std::string text;
  char chunk[8192];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// Copies a list of names, each NUL-terminated, with a final NUL.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (size == 0)
    return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string list;
  for (const auto& name : names) {
    list += name;
    list += '\0';
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

DWORD CopyValue(const std::string& value, char* buffer, DWORD size) {
  if (size == 0)
    return 0;
  std::size_t count = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return static_cast<DWORD>(count);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section,
                              const char* key,
                              const char* default_value,
                              char* buffer,
                              DWORD size,
                              const char* file_name) {
  if (!buffer && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string fallback = default_value ? default_value : "";
  while (!fallback.empty() && fallback.back() == ' ')
    fallback.pop_back();
  auto text = ReadProfile(file_name);
  IniText ini(text ? *text : std::string());
  if (!section)
    return CopyList(ini.SectionNames(), buffer, size);
  if (!key) {
    auto keys = ini.KeyNames(section);
    return CopyList(keys ? *keys : std::vector<std::string>(), buffer, size);
  }
  auto value = ini.Value(section, key);
  if (text)
    SetLastError(value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return CopyValue(value ? *value : fallback, buffer, size);
}

UINT GetPrivateProfileInt(const char* section,
                          const char* key,
                          INT default_value,
                          const char* file_name) {
  char buffer[64];
  if (!GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file_name))
    return static_cast<UINT>(default_value);
  return static_cast<UINT>(std::strtol(buffer, nullptr, 10));
}

BOOL WritePrivateProfileString(const char* section,
                               const char* key,
                               const char* value,
                               const char* file_name) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto resolved = ResolvePath(ProfilePath(file_name));
  if (!resolved)
    return FALSE;
  if (!resolved->parent_exists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (resolved->is_directory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool created = !resolved->exists;
  int fd = ::open(resolved->host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return FailFromErrno();
  ::flock(fd, LOCK_EX);
  std::string text;
  char chunk[8192];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  IniText ini(text);
  if (!key)
    ini.DeleteSection(section);
  else if (!value)
    ini.DeleteKey(section, key);
  else
    ini.Set(section, key, value);
  std::string updated = ini.Text();
  BOOL ok = TRUE;
  if (updated != text) {
    ok = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, updated.data(), updated.size(), 0) ==
                                        static_cast<ssize_t>(updated.size())
             ? TRUE
             : FailFromErrno();
  }
  ::close(fd);
  if (created)
    RecordNewFile(resolved->host, FILE_ATTRIBUTE_ARCHIVE);
  return ok;
}

DWORD GetProfileString(const char* section,
                       const char* key,
                       const char* default_value,
                       char* buffer,
                       DWORD size) {
  return GetPrivateProfileString(section, key, default_value, buffer, size, "win.ini");
}

UINT GetProfileInt(const char* section, const char* key, INT default_value) {
  return GetPrivateProfileInt(section, key, default_value, "win.ini");
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, "win.ini");
}

}  // namespace win

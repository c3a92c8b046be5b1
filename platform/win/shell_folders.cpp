#include "platform/win/shell_folders.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct FolderName {
  int csidl;
  bool common;  // kept under HKEY_LOCAL_MACHINE
  const char* value;
};

constexpr FolderName kFolders[] = {
    {0x00, false, "Desktop"},
    {0x02, false, "Programs"},
    {0x05, false, "Personal"},
    {0x06, false, "Favorites"},
    {0x07, false, "Startup"},
    {0x08, false, "Recent"},
    {0x09, false, "SendTo"},
    {0x0b, false, "Start Menu"},
    {0x0d, false, "My Music"},
    {0x0e, false, "My Video"},
    {0x10, false, "Desktop"},
    {0x13, false, "NetHood"},
    {0x14, false, "Fonts"},
    {0x15, false, "Templates"},
    {0x16, true, "Common Start Menu"},
    {0x17, true, "Common Programs"},
    {0x18, true, "Common Startup"},
    {0x19, true, "Common Desktop"},
    {0x1a, false, "AppData"},
    {0x1b, false, "PrintHood"},
    {0x1c, false, "Local AppData"},
    {0x1d, false, "AltStartup"},
    {0x1e, true, "Common AltStartup"},
    {0x1f, true, "Common Favorites"},
    {0x20, false, "Cache"},
    {0x21, false, "Cookies"},
    {0x22, false, "History"},
    {0x23, true, "Common AppData"},
    {0x27, false, "My Pictures"},
    {0x2e, true, "Common Documents"},
};

std::string Expanded(const std::string& text) {
  std::vector<char> buffer(MAX_PATH);
  DWORD needed =
      ExpandEnvironmentStrings(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (needed > buffer.size()) {
    buffer.assign(needed, '\0');
    needed = ExpandEnvironmentStrings(text.c_str(), buffer.data(), needed);
  }
  return needed == 0 ? std::string() : std::string(buffer.data());
}

// The folder as the user's own "User Shell Folders" names it (expanded), else "Shell Folders".
std::optional<std::string> RegistryFolder(HKEY root, const char* name) {
  if (auto data = ReadRegistryValue(root, kUserShellFolders, name)) {
    if (data->type == REG_SZ || data->type == REG_EXPAND_SZ) {
      std::string text(data->bytes.begin(), data->bytes.end());
      text = text.substr(0, text.find('\0'));
      if (!text.empty())
        return data->type == REG_EXPAND_SZ ? Expanded(text) : text;
    }
  }
  auto text = ReadRegistryString(root, kShellFolders, name);
  if (text && !text->empty())
    return text;
  return std::nullopt;
}

std::optional<std::string> FolderOf(int csidl) {
  switch (csidl) {
    case CSIDL_WINDOWS:
      return WindowsDirectoryPath();
    case CSIDL_SYSTEM:
      return SystemDirectoryPath();
    case CSIDL_PROGRAM_FILES:
      return ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                "ProgramFilesDir");
    default:
      break;
  }
  for (const auto& folder : kFolders) {
    if (folder.csidl == csidl)
      return RegistryFolder(folder.common ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, folder.value);
  }
  return std::nullopt;
}

// "C:\..." or "\\server\...".
bool IsFullPath(const std::string& folder) {
  if (folder.starts_with("\\\\"))
    return true;
  return folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
         folder[1] == ':' && folder[2] == '\\';
}

// Programs take it by name from the shell library.
const bool exported = [] {
  AddSystemExport("shell32.dll", "SHGetSpecialFolderPathA",
                  reinterpret_cast<FARPROC>(&SHGetSpecialFolderPath));
  return true;
}();

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, char* path, int csidl, BOOL create) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  path[0] = '\0';
  auto folder = FolderOf(csidl);
  if (!folder || folder->empty() || folder->size() >= MAX_PATH) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // A folder named through a variable the environment lacks ("%PUBLIC%\Desktop") is no folder:
  // taken as it stands it would be relative, a folder below whatever the current one is.
  if (!IsFullPath(*folder)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return FALSE;
  }
  while (folder->size() > 3 && folder->back() == '\\')
    folder->pop_back();
  if (create && GetFileAttributes(folder->c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CreateDirectory(folder->c_str(), nullptr))
    return FALSE;
  std::memcpy(path, folder->c_str(), folder->size() + 1);
  return TRUE;
}

}  // namespace win

// The well-known folders of FilePath: the shell's own answer for the logged-on user when the
// shell library offers it, else the folder values the registry keeps for the user or the machine.
#include <array>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/win/environment.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/time/system_information.h"

namespace {

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct FolderRow {
  const char* value_name;  // null: not kept in the registry
  int fallback;            // the same folder of the current user, for a common folder
};

constexpr std::array<FolderRow, 40> kFolders = {{
    {"Desktop", -1},
    {nullptr, -1},
    {"Programs", -1},
    {nullptr, -1},
    {nullptr, -1},
    {"Personal", -1},
    {"Favorites", -1},
    {"Startup", -1},
    {"Recent", -1},
    {"SendTo", -1},
    {nullptr, -1},
    {"Start Menu", -1},
    {nullptr, -1},
    {"My Music", -1},
    {"My Video", -1},
    {nullptr, -1},
    {"Desktop", -1},
    {nullptr, -1},
    {nullptr, -1},
    {"NetHood", -1},
    {"Fonts", -1},
    {"Templates", -1},
    {"Common Start Menu", 11},
    {"Common Programs", 2},
    {"Common Startup", 7},
    {"Common Desktop", 0},
    {"AppData", -1},
    {"PrintHood", -1},
    {nullptr, -1},
    {"AltStartup", -1},
    {"Common AltStartup", 29},
    {"Common Favorites", 6},
    {"Cache", -1},
    {"Cookies", -1},
    {"History", -1},
    {nullptr, -1},
    {nullptr, -1},
    {nullptr, -1},
    {nullptr, -1},
    {"My Pictures", -1},
}};

using SpecialFolderPathCall = win::BOOL (*)(win::HWND, char*, int, win::BOOL);

// SHGetSpecialFolderPathA of "Shell32.dll", looked up once; null when the library or the call
// is missing. The library stays loaded until the process ends.
SpecialFolderPathCall ShellSpecialFolderCall() {
  static SpecialFolderPathCall call = [] {
    win::HMODULE shell = win::LoadLibrary("Shell32.dll");
    if (!shell)
      return SpecialFolderPathCall(nullptr);
    auto found = reinterpret_cast<SpecialFolderPathCall>(
        win::GetProcAddress(shell, "SHGetSpecialFolderPathA"));
    if (!found)
      win::FreeLibrary(shell);
    return found;
  }();
  return call;
}

std::string ExpandEnvironment(const std::string& text) {
  std::vector<char> buffer(win::MAX_PATH);
  for (int attempt = 0; attempt < 8; ++attempt) {
    win::DWORD needed = win::ExpandEnvironmentStrings(text.c_str(), buffer.data(),
                                                      static_cast<win::DWORD>(buffer.size()));
    if (needed == 0)
      return std::string();
    if (needed <= buffer.size())
      return std::string(buffer.data());
    buffer.assign(needed, '\0');
  }
  return std::string();
}

// "C:\..." or "\\server\...".
bool IsFullPath(const std::string& folder) {
  if (folder.starts_with("\\\\"))
    return true;
  return folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
         folder[1] == ':' && folder[2] == '\\';
}

// A folder kept through a variable the environment lacks ("%PUBLIC%\Desktop") is no folder: taken
// as it stands it would be relative, a folder below whatever the current one is. The logs say so.
void LogUnexpandedFolder(const std::string& text) {
  LogManager* logs = LogManager::GetInstance();
  if (!logs)
    return;
  const std::string message =
      "Error: the folder \"" + text + "\" names an environment variable the machine does not have";
  logs->GetEventLog().Write(message, 0);
  logs->GetDebugLog().Write(message, 0);
}

FilePath PathFromRegistryValue(const RegistryValue& value,
                               win::HKEY root,
                               const std::string& profile_folder) {
  switch (value.GetType()) {
    case win::REG_SZ:
      return FilePath(Path(value.GetString()));
    case win::REG_EXPAND_SZ: {
      static const std::string kProfile = "%USERPROFILE%";
      std::string text = value.GetString();
      if ((!profile_folder.empty() || root != win::HKEY_CURRENT_USER) &&
          StringUtility::ToUpper(text).starts_with(kProfile)) {
        std::string profile = profile_folder.empty()
                                  ? FilePath::GetProfileFolderFromHive(root).GetString()
                                  : profile_folder;
        text = profile + text.substr(kProfile.size());
      }
      const std::string expanded = ExpandEnvironment(text);
      if (!IsFullPath(expanded)) {
        LogUnexpandedFolder(value.GetString());
        return FilePath();
      }
      return FilePath(Path(expanded));
    }
    default:
      return FilePath();
  }
}

bool Resolve(int csidl,
             win::HKEY root,
             const std::string& profile_folder,
             bool create,
             FilePath* result) {
  *result = FilePath();
  if (csidl < 0 || csidl >= static_cast<int>(kFolders.size()))
    return false;
  if (root == win::HKEY_CURRENT_USER) {
    if (SpecialFolderPathCall call = ShellSpecialFolderCall()) {
      char buffer[win::MAX_PATH + 1] = {};
      if (call(nullptr, buffer, csidl, create ? 1 : 0))
        *result = FilePath(Path(std::string(buffer)));
    }
  }
  int in_effect = csidl;
  if (result->IsEmpty()) {
    const FolderRow& row = kFolders[csidl];
    win::HKEY hive = row.fallback >= 0 ? win::HKEY_LOCAL_MACHINE : root;
    bool read =
        row.value_name && (FilePath::ReadFolderFromRegistry(hive, kShellFolders, row.value_name,
                                                            profile_folder, result) ||
                           FilePath::ReadFolderFromRegistry(hive, kUserShellFolders, row.value_name,
                                                            profile_folder, result));
    if (!read && row.fallback >= 0) {
      Resolve(row.fallback, root, profile_folder, create, result);
      in_effect = row.fallback;
    }
  }
  if (result->IsEmpty())
    return false;
  const FolderRow& row = kFolders[in_effect];
  if (!SystemInformation::Instance().IsWindowsNT() && in_effect != 25 && row.fallback >= 0) {
    // Windows 9x without profiles keeps common folders above the user's own: the shallower wins.
    FilePath own;
    if (Resolve(row.fallback, root, profile_folder, create, &own) &&
        own.GetDepth() < result->GetDepth())
      *result = own;
  }
  if (create && win::GetFileAttributes(result->GetString().c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return win::CreateDirectory(result->GetString().c_str(), nullptr) != 0;
  return true;
}

}  // namespace

bool FilePath::IsCommonFolder(int csidl) {
  switch (csidl) {
    case 22:
    case 23:
    case 24:
    case 25:
    case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

FilePath FilePath::GetSpecialFolder(int csidl, win::HKEY root, const std::string& profile_folder) {
  FilePath folder;
  if (!Resolve(csidl, root, profile_folder, false, &folder))
    return FilePath();
  if (folder.GetTrailingSeparatorState() == kSeparator)
    folder.SetTrailingSeparator(kNoSeparator);
  return folder;
}

FilePath FilePath::GetProgramFilesFolder() {
  FilePath folder;
  if (!ReadFolderFromRegistry(win::HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                              std::string(), &folder))
    return FilePath();
  if (folder.GetTrailingSeparatorState() == kSeparator)
    folder.SetTrailingSeparator(kNoSeparator);
  return folder;
}

FilePath FilePath::GetDesktopFolder(bool common) {
  return GetSpecialFolder(common ? 25 : 16, win::HKEY_CURRENT_USER);
}

FilePath FilePath::GetPersonalFolder() {
  return GetSpecialFolder(5, win::HKEY_CURRENT_USER);
}

FilePath FilePath::GetProgramsFolder(bool common) {
  return GetSpecialFolder(common ? 23 : 2, win::HKEY_CURRENT_USER);
}

FilePath FilePath::GetStartMenuFolder(bool common) {
  return GetSpecialFolder(common ? 22 : 11, win::HKEY_CURRENT_USER);
}

FilePath FilePath::GetStartupFolder(bool common) {
  return GetSpecialFolder(common ? 24 : 7, win::HKEY_CURRENT_USER);
}

bool FilePath::ReadFolderFromRegistry(win::HKEY root,
                                      const std::string& key_path,
                                      const std::string& value_name,
                                      const std::string& profile_folder,
                                      FilePath* folder) {
  *folder = FilePath();
  RegistryKey base(root, RegistryKey::kFullAccess);
  RegistryKey key(base, key_path);
  if (!key.Open(win::KEY_QUERY_VALUE))
    return false;
  auto value = key.FindValue(value_name);
  if (!value.IsValid())
    return false;
  *folder = PathFromRegistryValue(*value, root, profile_folder);
  return !folder->IsEmpty();
}

FilePath FilePath::GetProfileFolderFromHive(win::HKEY root) {
  RegistryKey base(root, RegistryKey::kFullAccess);
  RegistryKey key(base, kShellFolders);
  if (!key.Open(win::KEY_QUERY_VALUE))
    return FilePath();
  for (const char* name : {"Desktop", "AppData"}) {
    auto value = key.FindValue(name);
    if (value.IsValid() && value->GetType() == win::REG_SZ) {
      FilePath folder(Path(value->GetString()));
      folder.RemoveLastComponent();
      return folder;
    }
  }
  return FilePath();
}

#include "shared/paths/install_path.h"

#include "platform/win/files.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

constexpr char kAppPathsKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

bool IsFolder(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An existing folder that is neither the system nor the Windows folder.
bool IsInstallFolder(const std::string& path) {
  if (path.empty() || !IsFolder(path))
    return false;
  const std::string lower = StringUtility::ToLower(path);
  return lower != StringUtility::ToLower(FilePath::GetSystemDirectory().GetString()) &&
         lower != StringUtility::ToLower(FilePath::GetWindowsDirectory().GetString());
}

std::string AppPathOf(const std::string& program_name) {
  RegistryKey key(kAppPathsKey + program_name);
  if (!key.Open(win::KEY_QUERY_VALUE))
    return std::string();
  auto found = key.FindValue("Path");
  if (!found.IsValid() ||
      (found->GetType() != win::REG_SZ && found->GetType() != win::REG_EXPAND_SZ)) {
    return std::string();
  }
  return found->GetString();
}

std::string FindInstallFolder() {
  const FilePath program = FilePath::GetModuleFileName(nullptr);
  const std::string app_path = AppPathOf(program.GetLastComponent());
  if (IsInstallFolder(app_path))
    return app_path;
  const std::string program_folder = program.GetParent().GetString();
  if (IsInstallFolder(program_folder))
    return program_folder;
  win::HMODULE own_module = nullptr;
  win::GetModuleHandleEx(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<const char*>(&FindInstallFolder), &own_module);
  return FilePath::GetModuleFileName(own_module).GetParent().GetString();
}

}  // namespace

InstallPath& InstallPath::GetInstance() {
  static InstallPath instance;
  return instance;
}

std::string InstallPath::GetPath() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!path_)
    path_ = FindInstallFolder();
  return *path_;
}

bool InstallPath::SetPath(const std::string& path) {
  if (path.starts_with(".") || !IsFolder(path))
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = path;
  return true;
}

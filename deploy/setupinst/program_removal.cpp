/*
 * Runs the companion packages' uninstallers one at a time, then deletes logs and options files.
 * The registry steers both halves: each package's uninstall entry supplies a command, and the App
 * Paths entry supplies the program's folder. A missing entry skips its step without an error, and
 * no result is passed back to the caller.
 */
#include "deploy/setupinst/program_removal.h"

#include <optional>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/registry.h"
#include "shared/files/shell_access.h"
#include "shared/paths/file_path.h"

namespace setupinst {
namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kAppPathKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTanPro.exe";
constexpr char kUninstaller[] = "Uninst.exe";
constexpr char kOptionsFile[] = "VRNLOptions.xml";

// A text value of a HKEY_LOCAL_MACHINE key; nothing when the key or value is missing.
std::optional<std::string> ReadMachineText(const std::string& key_path, const char* value) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key_path.c_str(), 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS)
    return std::nullopt;
  win::DWORD type = 0;
  win::DWORD size = 0;
  std::optional<std::string> text;
  // The first query passes no buffer and only learns the type and size; the second fills a string
  // of that size.
  if (win::RegQueryValueEx(key, value, nullptr, &type, nullptr, &size) == win::ERROR_SUCCESS &&
      (type == win::REG_SZ || type == win::REG_EXPAND_SZ)) {
    std::string data(size, '\0');
    if (win::RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<win::BYTE*>(data.data()),
                             &size) == win::ERROR_SUCCESS) {
      data.resize(size);
      // Registry text may be stored with or without its ending null. The cut is at the first null,
      // and with none `find` gives npos, so the whole string is kept.
      text = data.substr(0, data.find('\0'));
    }
  }
  win::RegCloseKey(key);
  return text;
}

// True when the package's uninstall entry exists without a display name: a package installed
// with the program rather than on its own.
bool IsUnlistedPackage(const std::string& package_key) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, (kUninstallKey + package_key).c_str(), 0,
                        win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return false;
  // Only the presence of the value is asked for, so an empty display name still counts as listed.
  bool listed = win::RegQueryValueEx(key, "DisplayName", nullptr, nullptr, nullptr, nullptr) ==
                win::ERROR_SUCCESS;
  win::RegCloseKey(key);
  return !listed;
}

void RemoveProgramFiles() {
  auto folder = ReadMachineText(kAppPathKey, "Path");
  // Without the folder, the copies of the options file in the temporary and personal folders stay
  // too.
  if (!folder)
    return;
  DeleteMatchingFiles(*folder, "*.TLG");
  DeleteMatchingFiles(*folder, "*.LOG");
  win::DeleteFile((*folder + "\\" + kOptionsFile).c_str());
  win::DeleteFile(FilePath(FilePath::GetTempDirectory(), kOptionsFile).GetString().c_str());
  win::DeleteFile(FilePath(FilePath::GetPersonalFolder(), kOptionsFile).GetString().c_str());
}

}  // namespace

void RemovePackage(const std::string& package_key) {
  auto command = ReadMachineText(kUninstallKey + package_key, "UninstallString");
  if (!command)
    return;
  auto at = command->find(kUninstaller);
  if (at == std::string::npos)
    return;
  // `sizeof` counts the ending null, hence the -1. "C:\T\Uninst.exe -fA.isu" splits into the path
  // "C:\T\Uninst.exe" and the rest " -fA.isu", which keeps its leading space.
  std::size_t end = at + sizeof(kUninstaller) - 1;
  ShellAccess uninstaller(FilePath(command->substr(0, end)), "-a " + command->substr(end));
  if (uninstaller.Execute())
    uninstaller.Wait();
}

void DeleteMatchingFiles(const std::string& folder, const std::string& pattern) {
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile((folder + "\\" + pattern).c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE)
    return;
  do {
    if (!win::DeleteFile((folder + "\\" + found.cFileName).c_str()))
      break;
  } while (win::FindNextFile(find, &found));
  // Reached both when the matches run out and when a deletion fails, so the search handle is
  // closed either way.
  win::FindClose(find);
}

void RemoveProgramTraces() {
  RemovePackage(kExamplesPackage);
  if (IsUnlistedPackage(kToolsPackage))
    RemovePackage(kToolsPackage);
  RemovePackage(kScriptsPackage);
  RemoveProgramFiles();
}

}  // namespace setupinst

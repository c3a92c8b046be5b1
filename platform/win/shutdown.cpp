#include "platform/win/shutdown.h"

#include <filesystem>
#include <fstream>

#include "platform/machine/machine_root.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/system_info.h"
#include "platform/win/token.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::filesystem::path RequestFile() {
  return machine::StateFolder(machine::CurrentRoot()) / "shutdown";
}

bool IsNt() {
  OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionEx(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

std::string Text(const RegistryData& data) {
  std::string text(data.bytes.begin(), data.bytes.end());
  if (auto end = text.find('\0'); end != std::string::npos)
    text.resize(end);
  if (data.type != REG_EXPAND_SZ)
    return text;
  DWORD size = ExpandEnvironmentStrings(text.c_str(), nullptr, 0);
  std::string expanded(size, '\0');
  size = ExpandEnvironmentStrings(text.c_str(), expanded.data(), size);
  expanded.resize(size > 0 ? size - 1 : 0);
  return expanded;
}

DWORD Start(std::string command, bool wait) {
  PROCESS_INFORMATION info{};
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  if (!CreateProcess(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &info))
    return GetLastError();
  if (wait)
    WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return ERROR_SUCCESS;
}

void DeleteValue(HKEY root, const char* key_name, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, key_name, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValue(key, name.c_str());
  RegCloseKey(key);
}

// Runs the entries of one Run or RunOnce key in their order.
void RunKey(HKEY root, const char* root_name, const char* key, bool once, BootReport* report) {
  for (const auto& [name, data] : ReadRegistryValues(root, key)) {
    if (data.type != REG_SZ && data.type != REG_EXPAND_SZ)
      continue;
    BootEntry entry{std::string(root_name) + "\\" + key, name, Text(data), 0};
    // A RunOnce entry goes before its program runs, unless its name asks ("!") to keep it
    // until the program has run.
    bool delete_after = once && !name.empty() && name[0] == '!';
    if (once && !delete_after)
      DeleteValue(root, key, name);
    entry.error = Start(entry.command, once);
    if (delete_after)
      DeleteValue(root, key, name);
    report->entries.push_back(std::move(entry));
  }
}

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD) {
  if (IsNt() && !IsPrivilegeEnabled(SE_SHUTDOWN_NAME)) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  try {
    std::filesystem::path file = RequestFile();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::trunc);
    out << flags << '\n';
    if (!out.flush()) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  } catch (const machine::MachineError&) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

std::optional<UINT> PendingShutdownRequest() {
  std::ifstream in(RequestFile());
  UINT flags = 0;
  if (in >> flags)
    return flags;
  return std::nullopt;
}

BootReport BootMachine() {
  BootReport report;
  report.renames = RunPendingFileRenames();
  RunKey(HKEY_LOCAL_MACHINE, "HKLM", kRunOnce, true, &report);
  RunKey(HKEY_CURRENT_USER, "HKCU", kRunOnce, true, &report);
  RunKey(HKEY_LOCAL_MACHINE, "HKLM", kRun, false, &report);
  RunKey(HKEY_CURRENT_USER, "HKCU", kRun, false, &report);
  std::error_code ec;
  std::filesystem::remove(RequestFile(), ec);
  return report;
}

}  // namespace win

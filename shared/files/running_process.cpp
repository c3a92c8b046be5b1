#include "shared/files/running_process.h"

#include <cctype>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/message.h"
#include "platform/win/process.h"
#include "platform/win/system_info.h"
#include "platform/win/token.h"
#include "platform/win/toolhelp.h"
#include "platform/win/window.h"

namespace {

using SnapshotFunction = win::HANDLE (*)(win::DWORD, win::DWORD);
using WalkFunction = win::BOOL (*)(win::HANDLE, win::PROCESSENTRY32*);

bool NamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsOldNT(const win::OSVERSIONINFO& version) {
  return version.dwPlatformId == win::VER_PLATFORM_WIN32_NT &&
         (version.dwMajorVersion == 4 ||
          (version.dwMajorVersion == 5 && version.dwMinorVersion == 0));
}

void EnableDebugPrivilege() {
  win::HANDLE token = nullptr;
  if (!win::OpenProcessToken(win::GetCurrentProcess(),
                             win::TOKEN_ADJUST_PRIVILEGES | win::TOKEN_QUERY, &token))
    return;
  win::TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = win::SE_PRIVILEGE_ENABLED;
  if (win::LookupPrivilegeValue(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid))
    win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr);
  win::CloseHandle(token);
}

struct WindowSearch {
  win::DWORD process_id;
  std::vector<win::HWND>* windows;
};

win::BOOL CollectWindow(win::HWND window, win::LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  win::DWORD owner = 0;
  win::GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id)
    search->windows->push_back(window);
  return win::TRUE;
}

}  // namespace

RunningProcess::RunningProcess(win::DWORD process_id) {
  Open(process_id);
  if (found_)
    CollectWindows();
}

RunningProcess::RunningProcess(const std::string& executable_name) : name_(executable_name) {
  FindByName(executable_name);
  if (found_)
    CollectWindows();
}

RunningProcess::~RunningProcess() {
  if (process_)
    win::CloseHandle(process_);
}

void RunningProcess::Open(win::DWORD process_id) {
  process_id_ = static_cast<std::int32_t>(process_id);
  process_ = win::OpenProcess(win::PROCESS_QUERY_INFORMATION | win::PROCESS_TERMINATE, win::FALSE,
                              process_id);
  found_ = process_ != nullptr;
}

// The tool-help walk serves both platform families here: this machine's registry keeps no
// performance data to read process ids from.
void RunningProcess::FindByName(std::string name) {
  win::OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  win::GetVersionEx(&version);
  if (IsOldNT(version) && name.size() > 15)
    name.resize(15);
  if (version.dwPlatformId == win::VER_PLATFORM_WIN32_NT)
    EnableDebugPrivilege();
  else if (version.dwPlatformId != win::VER_PLATFORM_WIN32_WINDOWS)
    return;
  win::HMODULE kernel = win::GetModuleHandle("KERNEL32.DLL");
  auto snapshot_function =
      reinterpret_cast<SnapshotFunction>(win::GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<WalkFunction>(win::GetProcAddress(kernel, "Process32First"));
  auto next = reinterpret_cast<WalkFunction>(win::GetProcAddress(kernel, "Process32Next"));
  if (!snapshot_function || !first || !next)
    return;
  win::HANDLE snapshot = snapshot_function(win::TH32CS_SNAPPROCESS, 0);
  if (!snapshot || snapshot == win::INVALID_HANDLE_VALUE)
    return;
  win::PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (bool more = first(snapshot, &entry); more; more = next(snapshot, &entry)) {
    std::string path = entry.szExeFile;
    std::string file = path.substr(path.find_last_of('\\') + 1);
    if (IsOldNT(version) && file.size() > 15)
      file.resize(15);
    if (NamesEqual(file, name)) {
      if (entry.th32ProcessID == 0) {
        process_id_ = -2;
        found_ = true;
      } else {
        Open(entry.th32ProcessID);
      }
      break;
    }
  }
  win::CloseHandle(snapshot);
}

void RunningProcess::CollectWindows() {
  windows_.clear();
  WindowSearch search{static_cast<win::DWORD>(process_id_), &windows_};
  win::EnumWindows(CollectWindow, reinterpret_cast<win::LPARAM>(&search));
}

bool RunningProcess::IsRunning() {
  win::DWORD code = 0;
  return process_ && win::GetExitCodeProcess(process_, &code) && code == win::STILL_ACTIVE;
}

win::DWORD RunningProcess::GetExitCode() {
  win::DWORD code = 0;
  if (!process_ || !win::GetExitCodeProcess(process_, &code))
    return 0;
  return code;
}

bool RunningProcess::Close(int flags, const Observer& observer) {
  if (!CloseWindows(flags, observer))
    return false;
  return win::TerminateProcess(process_, 1) != 0;
}

bool RunningProcess::CloseWindows(int flags, const Observer& observer) {
  win::LPARAM lparam = (flags & kLogOff) ? win::ENDSESSION_LOGOFF : 0;
  bool agreed = true;
  std::vector<win::HWND> asked;
  for (win::HWND window : windows_) {
    if (!win::IsWindow(window))
      continue;
    if (observer)
      observer(window, 0, false);
    win::LRESULT answer = win::SendMessage(window, win::WM_QUERYENDSESSION, 0, lparam);
    if (observer)
      observer(window, answer, true);
    asked.push_back(window);
    if (answer == 0 && !(flags & kContinueOnRefusal)) {
      agreed = false;
      break;
    }
  }
  for (win::HWND window : asked) {
    if (!win::IsWindow(window))
      continue;
    win::SendMessage(window, win::WM_ENDSESSION, agreed ? win::TRUE : win::FALSE, lparam);
    if (agreed && (flags & kCloseAfterEnd))
      win::SendMessage(window, win::WM_CLOSE, 0, 0);
  }
  if (!agreed)
    win::SetLastError(win::ERROR_BUSY);
  return agreed;
}

#include "platform/win/toolhelp.h"

#include <cstring>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/process_table.h"

namespace win {
namespace {

class Snapshot : public KernelObject {
 public:
  std::vector<PROCESSENTRY32> entries;
  std::size_t next = 0;
};

BOOL Step(HANDLE handle, PROCESSENTRY32* entry, bool first) {
  auto snapshot = LookupHandleAs<Snapshot>(handle);
  if (!snapshot)
    return FALSE;
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (first)
    snapshot->next = 0;
  if (snapshot->next >= snapshot->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *entry = snapshot->entries[snapshot->next++];
  return TRUE;
}

// Programs find these three through GetProcAddress of "kernel32.dll", as on Windows 9x.
const bool exported = [] {
  AddSystemExport("kernel32.dll", "CreateToolhelp32Snapshot",
                  reinterpret_cast<FARPROC>(&CreateToolhelp32Snapshot));
  AddSystemExport("kernel32.dll", "Process32First", reinterpret_cast<FARPROC>(&Process32First));
  AddSystemExport("kernel32.dll", "Process32Next", reinterpret_cast<FARPROC>(&Process32Next));
  return true;
}();

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<Snapshot>();
  for (const auto& process : RunningProcesses()) {
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    entry.th32ProcessID = static_cast<DWORD>(process.process.pid);
    entry.cntThreads = process.threads;
    entry.th32ParentProcessID = static_cast<DWORD>(process.parent);
    entry.pcPriClassBase = 8;
    std::strncpy(entry.szExeFile, process.image, MAX_PATH - 1);
    snapshot->entries.push_back(entry);
  }
  return InsertHandle(snapshot);
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) {
  return Step(snapshot, entry, true);
}

BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) {
  return Step(snapshot, entry, false);
}

}  // namespace win

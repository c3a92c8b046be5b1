// Tool-help snapshots of the processes of this machine.
#ifndef PLATFORM_WIN_TOOLHELP_H_
#define PLATFORM_WIN_TOOLHELP_H_

#include "platform/win/types.h"

namespace win {

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;

struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];  // the program's Windows path
};

// INVALID_HANDLE_VALUE (ERROR_INVALID_PARAMETER) without TH32CS_SNAPPROCESS.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD process_id);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);

}  // namespace win

#endif  // PLATFORM_WIN_TOOLHELP_H_

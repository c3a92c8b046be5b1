// Ending the Windows session and booting the machine again. ExitWindowsEx records the request in
// the machine (a process cannot restart the host); BootMachine later performs it: the renames put
// off until the boot, then the RunOnce entries (each deleted before it runs, as Windows does) and
// the Run entries of the machine and of the logged-on user.
#ifndef PLATFORM_WIN_SHUTDOWN_H_
#define PLATFORM_WIN_SHUTDOWN_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

inline constexpr UINT EWX_LOGOFF = 0x00000000;
inline constexpr UINT EWX_SHUTDOWN = 0x00000001;
inline constexpr UINT EWX_REBOOT = 0x00000002;
inline constexpr UINT EWX_FORCE = 0x00000004;
inline constexpr UINT EWX_POWEROFF = 0x00000008;
inline constexpr UINT EWX_FORCEIFHUNG = 0x00000010;

// On the NT family the caller's token must have SeShutdownPrivilege enabled
// (ERROR_PRIVILEGE_NOT_HELD otherwise).
BOOL ExitWindowsEx(UINT flags, DWORD reason);

// The EWX_* flags of the request recorded in the current machine, if any.
std::optional<UINT> PendingShutdownRequest();

struct BootEntry {
  std::string key;      // "HKLM\...\RunOnce" ...
  std::string name;     // the value's name
  std::string command;  // its command line
  DWORD error = 0;      // 0 when the program started
};

struct BootReport {
  DWORD renames = 0;  // renames and deletions carried out
  std::vector<BootEntry> entries;
};

// Boots the current machine: pending renames, RunOnce (machine, then user; each waited for),
// Run (machine, then user; started); clears the recorded request.
BootReport BootMachine();

}  // namespace win

#endif  // PLATFORM_WIN_SHUTDOWN_H_

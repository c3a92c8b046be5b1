// What the machine's registry says about the Windows it runs: version, names and folders.
// Read afresh at each call, so a change of the registry shows at once.
#ifndef PLATFORM_WIN_MACHINE_INFO_H_
#define PLATFORM_WIN_MACHINE_INFO_H_

#include <string>

#include "platform/win/types.h"

namespace win {

struct MachineVersion {
  bool nt = true;
  DWORD major = 5;
  DWORD minor = 1;
  DWORD build = 2600;
  std::string service_pack;  // "Service Pack 2", " A " ...
  WORD service_pack_major = 0;
  WORD service_pack_minor = 0;
  BYTE product_type = 1;  // VER_NT_WORKSTATION
};

MachineVersion ReadMachineVersion();

// "C:\WINDOWS" unless the registry names another folder.
std::string WindowsDirectoryPath();
// "<windows>\system32" on NT, "<windows>\SYSTEM" on 9x.
std::string SystemDirectoryPath();
std::string MachineComputerName();
// Winlogon's DefaultUserName, else the user HKCU\Volatile Environment names (Wine's sessions),
// else the host's $USER, else "Administrator".
std::string LoggedOnUserName();

}  // namespace win

#endif  // PLATFORM_WIN_MACHINE_INFO_H_

#include "platform/win/system_info.h"

#include <cstring>
#include <string>

#include "platform/win/error.h"
#include "platform/win/machine_info.h"
#include "platform/win/path_resolver.h"
#include "platform/win/string_buffer.h"

namespace win {
namespace {

void FillVersion(const MachineVersion& version, OSVERSIONINFO* info) {
  info->dwMajorVersion = version.major;
  info->dwMinorVersion = version.minor;
  info->dwPlatformId = version.nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
  info->dwBuildNumber =
      version.nt ? version.build
                 : (version.major << 24) | (version.minor << 16) | (version.build & 0xFFFF);
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::strncpy(info->szCSDVersion, version.service_pack.c_str(), sizeof info->szCSDVersion - 1);
}

bool KnowsExtendedRecord(const MachineVersion& version) {
  return version.nt && (version.major > 4 || version.service_pack_major >= 6);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL GetVersionEx(OSVERSIONINFO* version) {
  if (!version)
    return Fail(ERROR_INVALID_PARAMETER);
  MachineVersion machine = ReadMachineVersion();
  if (version->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEX) && KnowsExtendedRecord(machine))
    return GetVersionEx(reinterpret_cast<OSVERSIONINFOEX*>(version));
  if (version->dwOSVersionInfoSize != sizeof(OSVERSIONINFO))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  FillVersion(machine, version);
  return TRUE;
}

BOOL GetVersionEx(OSVERSIONINFOEX* version) {
  if (!version)
    return Fail(ERROR_INVALID_PARAMETER);
  if (version->dwOSVersionInfoSize == sizeof(OSVERSIONINFO))
    return GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(version));
  MachineVersion machine = ReadMachineVersion();
  if (version->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEX) || !KnowsExtendedRecord(machine))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  FillVersion(machine, reinterpret_cast<OSVERSIONINFO*>(version));
  version->wServicePackMajor = machine.service_pack_major;
  version->wServicePackMinor = machine.service_pack_minor;
  version->wSuiteMask = 0;
  version->wProductType = machine.product_type;
  version->wReserved = 0;
  return TRUE;
}

DWORD GetVersion() {
  MachineVersion machine = ReadMachineVersion();
  DWORD low = (machine.minor << 8) | machine.major;
  if (!machine.nt)
    return 0xC0000000 | low;
  return ((machine.build & 0x7FFF) << 16) | low;
}

BOOL GetComputerName(char* buffer, DWORD* size) {
  if (!size)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!MachineRoot())
    return FALSE;
  std::string name = MachineComputerName();
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    return Fail(ERROR_BUFFER_OVERFLOW);
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetUserName(char* buffer, DWORD* size) {
  if (!size)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!MachineRoot())
    return FALSE;
  std::string name = LoggedOnUserName();
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

UINT GetWindowsDirectory(char* buffer, UINT size) {
  return CopyToBuffer(WindowsDirectoryPath(), buffer, size);
}

UINT GetSystemDirectory(char* buffer, UINT size) {
  return CopyToBuffer(SystemDirectoryPath(), buffer, size);
}

}  // namespace win

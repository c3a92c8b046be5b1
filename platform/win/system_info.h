// The machine's identity and version, and its Windows folders, as the registry of the machine
// root records them.
#ifndef PLATFORM_WIN_SYSTEM_INFO_H_
#define PLATFORM_WIN_SYSTEM_INFO_H_

#include "platform/win/types.h"

namespace win {

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;
inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD UNLEN = 256;

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFO) == 148);

struct OSVERSIONINFOEX {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEX) == 156);

using OSVERSIONINFOA = OSVERSIONINFO;
using OSVERSIONINFOEXA = OSVERSIONINFOEX;

// `version->dwOSVersionInfoSize` chooses the record: 148 (OSVERSIONINFO) on every version, 156
// (OSVERSIONINFOEX) from NT 4.0 Service Pack 6 on. Another size fails with
// ERROR_INSUFFICIENT_BUFFER. On 95, 98 and Me the build number's high word holds the version.
BOOL GetVersionEx(OSVERSIONINFO* version);
BOOL GetVersionEx(OSVERSIONINFOEX* version);
// Low byte major, next byte minor; NT: build in the high word; 9x: the top two bits set.
DWORD GetVersion();

// `size`: in, the buffer's characters; out, the name's length (success) or the size needed with
// its NUL (ERROR_BUFFER_OVERFLOW).
BOOL GetComputerName(char* buffer, DWORD* size);
// `size`: in, the buffer's characters; out, the name's length with its NUL (success) or the size
// needed (ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserName(char* buffer, DWORD* size);

UINT GetWindowsDirectory(char* buffer, UINT size);
UINT GetSystemDirectory(char* buffer, UINT size);

}  // namespace win

#endif  // PLATFORM_WIN_SYSTEM_INFO_H_

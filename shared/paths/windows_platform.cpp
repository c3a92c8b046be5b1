#include "shared/paths/windows_platform.h"

#include "platform/win/system_info.h"

bool IsWindowsNTPlatform() {
  win::OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof version;
  return win::GetVersionEx(&version) && version.dwPlatformId == win::VER_PLATFORM_WIN32_NT;
}

#include "shared/time/system_information.h"

#include <cstring>

#include "platform/win/display.h"
#include "platform/win/system_info.h"

SystemInformation& SystemInformation::Instance() {
  static SystemInformation instance;
  return instance;
}

bool SystemInformation::IsWindowsNT() {
  win::OSVERSIONINFOA version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  return win::GetVersionEx(&version) && version.dwPlatformId == win::VER_PLATFORM_WIN32_NT;
}

win::DWORD SystemInformation::GetVersionWord() {
  win::OSVERSIONINFOA version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  win::GetVersionEx(&version);
  return (version.dwMajorVersion & 0xFF) | (version.dwMinorVersion & 0xFF) << 8 |
         (version.dwPlatformId & 0xFFFF) << 16;
}

win::RECT SystemInformation::GetScreenRect() {
  return {0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
}

int SystemInformation::GetColorDepth() {
  win::HDC screen = win::GetDC(nullptr);
  int depth = win::GetDeviceCaps(screen, win::PLANES) * win::GetDeviceCaps(screen, win::BITSPIXEL);
  win::ReleaseDC(nullptr, screen);
  return depth;
}

bool SystemInformation::IsPaletteDisplay() {
  win::HDC screen = win::GetDC(nullptr);
  bool palette = (win::GetDeviceCaps(screen, win::RASTERCAPS) & win::RC_PALETTE) != 0;
  win::ReleaseDC(nullptr, screen);
  return palette;
}

win::DWORD SystemInformation::GetSystemColor(int index) {
  return win::GetSysColor(index);
}

#include "platform/win/system_parameters.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/machine/atomic_file.h"
#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/window.h"

namespace win {
namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr char kWallpaperValue[] = "Wallpaper";

std::filesystem::path SessionWallpaperFile() {
  return machine::StateFolder(machine::CurrentRoot()) / "session-wallpaper";
}

std::optional<std::string> SessionWallpaper() {
  std::ifstream in(SessionWallpaperFile(), std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteProfileWallpaper(const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return false;
  LONG result =
      RegSetValueEx(key, kWallpaperValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                    static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

BOOL PostSettingChange(HWND window, LPARAM action) {
  PostMessage(window, WM_SETTINGCHANGE, static_cast<WPARAM>(action), 0);
  return TRUE;
}

BOOL SetWallpaper(const char* param, UINT flags) {
  const std::string path = param ? param : "";
  if (!machine::WriteFileAtomically(SessionWallpaperFile(), path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if ((flags & SPIF_UPDATEINIFILE) && !WriteProfileWallpaper(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (flags & SPIF_SENDWININICHANGE)
    EnumWindows(PostSettingChange, SPI_SETDESKWALLPAPER);
  return TRUE;
}

BOOL GetWallpaper(UINT size, char* buffer) {
  std::string path = SessionWallpaper().value_or(
      ReadRegistryString(HKEY_CURRENT_USER, kDesktopKey, kWallpaperValue).value_or(""));
  if (!buffer || path.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return TRUE;
}

}  // namespace

BOOL SystemParametersInfo(UINT action, UINT size, void* param, UINT flags) {
  switch (action) {
    case SPI_SETDESKWALLPAPER:
      return SetWallpaper(static_cast<const char*>(param), flags);
    case SPI_GETDESKWALLPAPER:
      return GetWallpaper(size, static_cast<char*>(param));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

}  // namespace win

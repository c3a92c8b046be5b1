// The desktop: Active Desktop on or off through the shell's object, and the wallpaper that
// win.ini names made the session's wallpaper.
#include <string>

#include "extensions/common/com_scope.h"
#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/shell/active_desktop.h"
#include "platform/win/profile.h"
#include "platform/win/system_parameters.h"

namespace {

constexpr win::DWORD kWallpaperSize = 1000;

// The result code is dropped because a failed creation leaves the pointer null, which both callers
// test.
win::ComPtr<win::IActiveDesktop> CreateActiveDesktop() {
  win::ComPtr<win::IActiveDesktop> desktop;
  win::CoCreateInstance(win::CLSID_ActiveDesktop, nullptr, win::CLSCTX_INPROC_SERVER,
                        win::IID_IActiveDesktop, desktop.ReleaseAndGetVoidAddressOf());
  return desktop;
}

}  // namespace

// The argument must be exactly one character: "0" turns Active Desktop off, any other turns it on,
// and longer or empty text changes nothing.
KYV_SCRIPT_EXPORT int ActivateDesktop(const char* argument) {
  const std::string choice(argument ? argument : "");
  if (choice.size() != 1)
    return 0;
  // Declared before the pointer so that it is destroyed after it; the object must be released
  // while COM is still running.
  extension::ComScope com;
  auto desktop = CreateActiveDesktop();
  win::COMPONENTSOPT options{};
  // The shell reads the structure's size to tell its layout, so it is set before the call.
  options.dwSize = sizeof options;
  if (!desktop || win::FAILED(desktop->GetDesktopItemOptions(&options, 0)))
    return 0;
  // The options were read first, so writing them back changes this one setting and keeps the
  // others.
  options.fActiveDesktop = choice != "0";
  if (win::SUCCEEDED(desktop->SetDesktopItemOptions(&options, 0)))
    desktop->ApplyChanges(win::AD_APPLY_ALL);
  return 0;
}

KYV_SCRIPT_EXPORT int IsActiveDesktop(const char*) {
  bool active = false;
  {
    extension::ComScope com;
    auto desktop = CreateActiveDesktop();
    win::COMPONENTSOPT options{};
    options.dwSize = sizeof options;
    // A failure at any step counts as not active.
    active = desktop && win::SUCCEEDED(desktop->GetDesktopItemOptions(&options, 0)) &&
             options.fActiveDesktop;
  }
  extension::WriteResult("ActiveDesktop", "", active ? "Yes" : "No");
  return 0;
}

// The profile already names this wallpaper, so only the running session takes it.
KYV_SCRIPT_EXPORT int ChangeWallpaper(const char*) {
  std::string wallpaper(kWallpaperSize + 1, '\0');
  // Shrinking to the returned length drops the unused zero bytes, so empty() really means that no
  // wallpaper is named.
  wallpaper.resize(
      win::GetProfileString("Desktop", "Wallpaper", "", wallpaper.data(), kWallpaperSize + 1));
  if (!wallpaper.empty()) {
    win::SystemParametersInfo(win::SPI_SETDESKWALLPAPER, 0, wallpaper.data(),
                              win::SPIF_SENDWININICHANGE);
  }
  return 0;
}

// The Active Desktop object: the user's desktop settings, read when the object is made, edited
// in memory and saved and applied by ApplyChanges.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/shell/active_desktop.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/system_parameters.h"

namespace win {
namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr char kComponentsKey[] = "Software\\Microsoft\\Internet Explorer\\Desktop\\Components";

// The "ShellState" record: its size, then flag bytes; the desktop shows as a Web page when this
// bit of its first flag byte is set.
constexpr std::size_t kShellStateSize = 0x1C;
constexpr std::size_t kShellStateFlags = 4;
constexpr BYTE kDesktopHtml = 0x40;
// The bit of "GeneralFlags" that shows the desktop's components.
constexpr DWORD kComponentsEnabled = 0x4;

LONG WriteValue(const char* key_name, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(HKEY_CURRENT_USER, key_name, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                               &key, nullptr);
  if (result != ERROR_SUCCESS)
    return result;
  result = RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return result;
}

LONG WriteText(const char* key_name, const char* name, const std::string& text) {
  return WriteValue(key_name, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

HRESULT CopyWide(const std::string& text, WCHAR* buffer, UINT size) {
  if (!buffer || size == 0)
    return E_INVALIDARG;
  std::u16string wide = AnsiToWide(text);
  if (wide.size() >= size)
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

class ActiveDesktop : public ComObjectRoot, public IActiveDesktop {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<ActiveDesktop, IUnknown, IActiveDesktop>(),
        InterfaceEntryOf<ActiveDesktop, IActiveDesktop>(),
        {}};
    return map;
  }

  HRESULT FinalConstruct() {
    wallpaper_ = ReadRegistryString(HKEY_CURRENT_USER, kDesktopKey, "Wallpaper").value_or("");
    pattern_ = ReadRegistryString(HKEY_CURRENT_USER, kDesktopKey, "Pattern").value_or("");
    if (ReadRegistryString(HKEY_CURRENT_USER, kDesktopKey, "TileWallpaper").value_or("0") == "1")
      style_ = WPSTYLE_TILE;
    else if (ReadRegistryString(HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle").value_or("0") ==
             "2")
      style_ = WPSTYLE_STRETCH;
    if (auto state = ReadRegistryValue(HKEY_CURRENT_USER, kExplorerKey, "ShellState");
        state && state->type == REG_BINARY && state->bytes.size() > kShellStateFlags)
      shell_state_ = state->bytes;
    components_flags_ =
        ReadRegistryDword(HKEY_CURRENT_USER, kComponentsKey, "GeneralFlags").value_or(0);
    return S_OK;
  }

  HRESULT ApplyChanges(DWORD flags) override {
    std::lock_guard lock(mutex_);
    if ((flags & AD_APPLY_SAVE) && !Save())
      return E_FAIL;
    if ((flags & AD_APPLY_REFRESH) &&
        !SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, wallpaper_.data(), SPIF_SENDWININICHANGE))
      return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
  }

  HRESULT GetWallpaper(WCHAR* wallpaper, UINT size, DWORD) override {
    std::lock_guard lock(mutex_);
    return CopyWide(wallpaper_, wallpaper, size);
  }
  HRESULT SetWallpaper(const WCHAR* wallpaper, DWORD) override {
    std::lock_guard lock(mutex_);
    return SetText(wallpaper, &wallpaper_);
  }

  HRESULT GetWallpaperOptions(WALLPAPEROPT* options, DWORD) override {
    if (!options || options->dwSize != sizeof(WALLPAPEROPT))
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    options->dwStyle = style_;
    return S_OK;
  }
  HRESULT SetWallpaperOptions(const WALLPAPEROPT* options, DWORD) override {
    if (!options || options->dwSize != sizeof(WALLPAPEROPT) || options->dwStyle > WPSTYLE_STRETCH)
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    style_ = options->dwStyle;
    return S_OK;
  }

  HRESULT GetPattern(WCHAR* pattern, UINT size, DWORD) override {
    std::lock_guard lock(mutex_);
    return CopyWide(pattern_, pattern, size);
  }
  HRESULT SetPattern(const WCHAR* pattern, DWORD) override {
    std::lock_guard lock(mutex_);
    return SetText(pattern, &pattern_);
  }

  HRESULT GetDesktopItemOptions(COMPONENTSOPT* options, DWORD) override {
    if (!options || options->dwSize != sizeof(COMPONENTSOPT))
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    options->fEnableComponents = (components_flags_ & kComponentsEnabled) ? TRUE : FALSE;
    options->fActiveDesktop =
        shell_state_.size() > kShellStateFlags && (shell_state_[kShellStateFlags] & kDesktopHtml);
    return S_OK;
  }
  HRESULT SetDesktopItemOptions(const COMPONENTSOPT* options, DWORD) override {
    if (!options || options->dwSize != sizeof(COMPONENTSOPT))
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (options->fEnableComponents)
      components_flags_ |= kComponentsEnabled;
    else
      components_flags_ &= ~kComponentsEnabled;
    if (shell_state_.size() <= kShellStateFlags) {
      shell_state_.assign(kShellStateSize, 0);
      shell_state_[0] = static_cast<BYTE>(kShellStateSize);
    }
    if (options->fActiveDesktop)
      shell_state_[kShellStateFlags] |= kDesktopHtml;
    else
      shell_state_[kShellStateFlags] &= static_cast<BYTE>(~kDesktopHtml);
    return S_OK;
  }

 private:
  static HRESULT SetText(const WCHAR* wide, std::string* text) {
    if (!wide)
      return E_INVALIDARG;
    auto ansi = WideToAnsi(wide);
    if (!ansi)
      return E_INVALIDARG;
    *text = *ansi;
    return S_OK;
  }

  bool Save() const {
    const bool tiled = style_ == WPSTYLE_TILE;
    const std::string wallpaper_style = style_ == WPSTYLE_STRETCH ? "2" : "0";
    return WriteText(kDesktopKey, "Wallpaper", wallpaper_) == ERROR_SUCCESS &&
           WriteText(kDesktopKey, "TileWallpaper", tiled ? "1" : "0") == ERROR_SUCCESS &&
           WriteText(kDesktopKey, "WallpaperStyle", wallpaper_style) == ERROR_SUCCESS &&
           WriteText(kDesktopKey, "Pattern", pattern_) == ERROR_SUCCESS &&
           (shell_state_.empty() ||
            WriteValue(kExplorerKey, "ShellState", REG_BINARY, shell_state_.data(),
                       static_cast<DWORD>(shell_state_.size())) == ERROR_SUCCESS) &&
           WriteValue(kComponentsKey, "GeneralFlags", REG_DWORD, &components_flags_,
                      sizeof components_flags_) == ERROR_SUCCESS;
  }

  std::mutex mutex_;
  std::string wallpaper_;
  std::string pattern_;
  DWORD style_ = WPSTYLE_CENTER;
  std::vector<BYTE> shell_state_;
  DWORD components_flags_ = 0;
};

}  // namespace

HRESULT GetActiveDesktopClassObject(REFIID iid, void** object) {
  return CreateClassFactory<ActiveDesktop>(iid, object);
}

}  // namespace win

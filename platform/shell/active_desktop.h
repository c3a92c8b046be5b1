// The shell's Active Desktop object (CLSID_ActiveDesktop: IActiveDesktop): the wallpaper, its
// style, the pattern and the desktop's component options of the user, read when the object is
// made and saved and applied by ApplyChanges. The options live where the shell keeps them: the
// "ShellState" record of the user's Explorer key (whether the desktop shows as a Web page) and
// the "GeneralFlags" of the user's desktop components (whether components are shown).
#ifndef PLATFORM_SHELL_ACTIVE_DESKTOP_H_
#define PLATFORM_SHELL_ACTIVE_DESKTOP_H_

#include "platform/com/unknown.h"

namespace win {

inline constexpr CLSID CLSID_ActiveDesktop = MakeGuid("75048700-EF1F-11D0-9888-006097DEACF9");

// ApplyChanges flags.
inline constexpr DWORD AD_APPLY_SAVE = 0x1;
inline constexpr DWORD AD_APPLY_HTMLGEN = 0x2;
inline constexpr DWORD AD_APPLY_REFRESH = 0x4;
inline constexpr DWORD AD_APPLY_ALL = AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH;

// Wallpaper styles.
inline constexpr DWORD WPSTYLE_CENTER = 0;
inline constexpr DWORD WPSTYLE_TILE = 1;
inline constexpr DWORD WPSTYLE_STRETCH = 2;

struct WALLPAPEROPT {
  DWORD dwSize;
  DWORD dwStyle;
};

struct COMPONENTSOPT {
  DWORD dwSize;
  BOOL fEnableComponents;
  BOOL fActiveDesktop;
};

// The interface's methods up to the component options; the desktop items' methods that follow
// them are not provided.
struct IActiveDesktop : IUnknown {
  static constexpr IID kIid = MakeGuid("F490EB00-1240-11D1-9888-006097DEACF9");

  virtual HRESULT ApplyChanges(DWORD flags) = 0;
  virtual HRESULT GetWallpaper(WCHAR* wallpaper, UINT size, DWORD reserved) = 0;
  virtual HRESULT SetWallpaper(const WCHAR* wallpaper, DWORD reserved) = 0;
  virtual HRESULT GetWallpaperOptions(WALLPAPEROPT* options, DWORD reserved) = 0;
  virtual HRESULT SetWallpaperOptions(const WALLPAPEROPT* options, DWORD reserved) = 0;
  virtual HRESULT GetPattern(WCHAR* pattern, UINT size, DWORD reserved) = 0;
  virtual HRESULT SetPattern(const WCHAR* pattern, DWORD reserved) = 0;
  virtual HRESULT GetDesktopItemOptions(COMPONENTSOPT* options, DWORD reserved) = 0;
  virtual HRESULT SetDesktopItemOptions(const COMPONENTSOPT* options, DWORD reserved) = 0;

 protected:
  ~IActiveDesktop() = default;
};

inline constexpr const IID& IID_IActiveDesktop = IActiveDesktop::kIid;

// The class object, for the server library's object map.
HRESULT GetActiveDesktopClassObject(REFIID iid, void** object);

}  // namespace win

#endif  // PLATFORM_SHELL_ACTIVE_DESKTOP_H_

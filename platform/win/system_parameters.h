// System-wide user settings through SystemParametersInfo: for now the desktop wallpaper. The
// wallpaper of the running session is kept under the machine's own folder; the user's profile
// ("Control Panel\Desktop" of HKEY_CURRENT_USER) changes only when asked to.
#ifndef PLATFORM_WIN_SYSTEM_PARAMETERS_H_
#define PLATFORM_WIN_SYSTEM_PARAMETERS_H_

#include "platform/win/types.h"

namespace win {

inline constexpr UINT SPI_SETDESKWALLPAPER = 0x0014;
inline constexpr UINT SPI_GETDESKWALLPAPER = 0x0073;

inline constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
inline constexpr UINT SPIF_SENDWININICHANGE = 0x0002;
inline constexpr UINT SPIF_SENDCHANGE = SPIF_SENDWININICHANGE;

inline constexpr UINT WM_SETTINGCHANGE = 0x001A;

// SPI_SETDESKWALLPAPER: `param` is the image path (null or empty: no wallpaper). With
// SPIF_UPDATEINIFILE the profile keeps it too; with SPIF_SENDWININICHANGE every top-level window
// of the machine is posted WM_SETTINGCHANGE (wParam: the action).
// SPI_GETDESKWALLPAPER: copies the session's wallpaper (else the profile's) into `param`, a
// buffer of `size` characters; FALSE with ERROR_INSUFFICIENT_BUFFER when it does not fit.
// Other actions: FALSE with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfo(UINT action, UINT size, void* param, UINT flags);

}  // namespace win

#endif  // PLATFORM_WIN_SYSTEM_PARAMETERS_H_

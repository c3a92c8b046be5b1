// The shell's special folders: SHGetSpecialFolderPathA, which programs take from "shell32.dll" at
// run time. Answers from the logged-on user's shell folders and the machine's common ones, as the
// registry keeps them.
#ifndef PLATFORM_WIN_SHELL_FOLDERS_H_
#define PLATFORM_WIN_SHELL_FOLDERS_H_

#include "platform/win/types.h"

namespace win {

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_STARTMENU = 0x000b;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_FONTS = 0x0014;
inline constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002e;

// `path` (MAX_PATH characters) receives the folder. Virtual folders (printers, network ...) and
// folders the machine does not keep give FALSE. A folder kept through a variable the
// environment lacks gives FALSE with ERROR_ENVVAR_NOT_FOUND. With `create`, a missing folder is
// made.
BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create);

}  // namespace win

#endif  // PLATFORM_WIN_SHELL_FOLDERS_H_

// Help calls and the windows' help context ids. There is no help engine here: each WinHelp call
// is recorded (file, command, data), for whoever looks at what help a program asked for.
#ifndef PLATFORM_UI_HELP_H_
#define PLATFORM_UI_HELP_H_

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_CONTENTS = 0x0003;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;
inline constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
inline constexpr UINT HELP_FINDER = 0x000B;

BOOL WinHelp(HWND hwnd, const char* file, UINT command, ULONG_PTR data);

BOOL SetWindowContextHelpId(HWND hwnd, DWORD id);
// 0 when none was set.
DWORD GetWindowContextHelpId(HWND hwnd);

}  // namespace win

namespace ui {

struct WinHelpCall {
  std::string file;
  win::UINT command = 0;
  win::ULONG_PTR data = 0;
};

// The calls made so far, in order.
std::vector<WinHelpCall> WinHelpCalls();
void ForgetWinHelpCalls();

}  // namespace ui

#endif  // PLATFORM_UI_HELP_H_

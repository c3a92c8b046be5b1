// The foreground window: the top-level window a program brings before the others so that the
// user notices it.
#ifndef PLATFORM_UI_FOREGROUND_H_
#define PLATFORM_UI_FOREGROUND_H_

#include "platform/win/types.h"

namespace win {

// Raises the top-level window `hwnd` belongs to above the others and activates it.
BOOL SetForegroundWindow(HWND hwnd);
// The window SetForegroundWindow last brought forward while it lives, else null.
HWND GetForegroundWindow();

}  // namespace win

#endif  // PLATFORM_UI_FOREGROUND_H_

// Accelerator tables: keys (with Shift, Ctrl and Alt) that become commands. TranslateAccelerator
// turns a key message that matches an entry into WM_COMMAND to the given window, as a program's
// message loop or MFC's pre-translation calls it.
#ifndef PLATFORM_UI_ACCELERATOR_H_
#define PLATFORM_UI_ACCELERATOR_H_

#include "platform/win/message.h"
#include "platform/win/types.h"

namespace win {

struct HACCEL__;
using HACCEL = HACCEL__*;

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

// An ACCELERATORS resource of the module; null when there is none or it is malformed.
HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A WM_KEYDOWN or WM_SYSKEYDOWN whose key and modifiers (GetKeyState) match an entry sends
// WM_COMMAND (the entry's command, 1 in the high word) to `hwnd` and answers nonzero.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* message);

}  // namespace win

#endif  // PLATFORM_UI_ACCELERATOR_H_

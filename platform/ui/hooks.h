// Thread keyboard hooks: a procedure that sees each key of a thread's windows before the focused
// window does, and can keep it from that window.
#ifndef PLATFORM_UI_HOOKS_H_
#define PLATFORM_UI_HOOKS_H_

#include "platform/win/types.h"

namespace win {

struct HHOOK__;
using HHOOK = HHOOK__*;
// code: HC_ACTION for a key; wParam: the virtual key; lParam: the key data (bits 0-15 the
// repeat count, 29 Alt held, 30 the key was down before, 31 the key is being released). A
// nonzero answer keeps the key from the window.
using HOOKPROC = LRESULT (*)(int code, WPARAM wparam, LPARAM lparam);

inline constexpr int WH_KEYBOARD = 2;
inline constexpr int HC_ACTION = 0;

// Installs `procedure` at the head of the keyboard hooks of thread `thread_id` (0: the calling
// thread). Only WH_KEYBOARD hooks of one thread are kept; null with ERROR_INVALID_PARAMETER for
// any other kind or a null procedure.
HHOOK SetWindowsHookEx(int id, HOOKPROC procedure, HINSTANCE module, DWORD thread_id);
// Passes the key on to the next hook of the chain (a null hook: the one after the hook whose
// procedure runs); 0 after the last.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
BOOL UnhookWindowsHookEx(HHOOK hook);

}  // namespace win

namespace ui {

// Offers a key of the calling thread to its keyboard hooks, newest first; true when one kept it.
bool OfferKeyToHooks(int virtual_key, win::LPARAM key_data);

}  // namespace ui

#endif  // PLATFORM_UI_HOOKS_H_

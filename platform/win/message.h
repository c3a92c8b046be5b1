// Thread message queues: posting, sending, getting and dispatching window messages, WM_QUIT,
// timers and the message-pumping wait. Every thread that calls one of these has a queue (threads
// made by CreateThread have one from their start).
#ifndef PLATFORM_WIN_MESSAGE_H_
#define PLATFORM_WIN_MESSAGE_H_

#include <functional>

#include "platform/win/types.h"

namespace win {

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr LPARAM ENDSESSION_LOGOFF = static_cast<LPARAM>(0x80000000);

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_INPUT = 0x0407;
inline constexpr DWORD QS_ALLEVENTS = 0x04BF;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;

// Posts to the queue of the window's thread (any process of the machine); a null window posts a
// thread message to the calling thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Runs the window procedure on the window's own thread and returns its result. The caller waits,
// handling messages sent to its own thread meanwhile; 0 when the window's thread ends first.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// Messages sent from other threads are handled first; then posted messages in order, WM_QUIT
// once PostQuitMessage was called, and WM_TIMER of due timers. GetMessage returns 0 for
// WM_QUIT and waits while nothing matches the filter.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Waits until the calling thread's queue holds a message.
BOOL WaitMessage();
// As WaitForMultipleObjects, and also ends with WAIT_OBJECT_0 + count when the calling thread's
// queue holds a message of the kinds in `wake_mask` (QS_*).
DWORD MsgWaitForMultipleObjects(DWORD count,
                                const HANDLE* handles,
                                BOOL wait_all,
                                DWORD milliseconds,
                                DWORD wake_mask);
// The kinds of messages waiting (QS_* in the low word).
DWORD GetQueueStatus(UINT flags);

// A timer of the window (or, with a null window, of the calling thread; the id is then made up
// and returned). WM_TIMER arrives at most once per period and goes to `proc` when one is given.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// For the GUI layer, whose event loop drains the UI thread's queue: `hook` is called (on any
// thread, without locks held) whenever a message arrives in the queue of `thread_id`, so that the
// loop can wake and call PeekMessage/DispatchMessage. An empty hook removes it.
void SetMessageArrivalHook(DWORD thread_id, std::function<void()> hook);
// Milliseconds until the calling thread's next timer is due; INFINITE when it has none.
DWORD NextTimerDelay();

}  // namespace win

#endif  // PLATFORM_WIN_MESSAGE_H_

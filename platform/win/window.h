// Window classes and windows backed by the thread message queues: message-only windows
// (HWND_MESSAGE) and top-level windows, which every process of the machine can find, enumerate
// and send messages to.
#ifndef PLATFORM_WIN_WINDOW_H_
#define PLATFORM_WIN_WINDOW_H_

#include "platform/win/message.h"
#include "platform/win/types.h"

namespace win {

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HANDLE hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct WNDCLASSEX {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HANDLE hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// lParam of WM_STYLECHANGED, which SetWindowLong sends after changing GWL_STYLE or GWL_EXSTYLE
// (wParam: the index).
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3));

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

ATOM RegisterClass(const WNDCLASS* window_class);
ATOM RegisterClassEx(const WNDCLASSEX* window_class);
BOOL UnregisterClass(const char* class_name, HINSTANCE instance);
BOOL GetClassInfoEx(HINSTANCE instance, const char* class_name, WNDCLASSEX* window_class);

// The window belongs to the calling thread. WM_NCCREATE and WM_CREATE are sent before it
// returns (lParam: the CREATESTRUCT); FALSE or -1 from them fails the creation. A null parent
// makes a top-level window, HWND_MESSAGE a message-only one.
HWND CreateWindowEx(DWORD ex_style,
                    const char* class_name,
                    const char* window_name,
                    DWORD style,
                    int x,
                    int y,
                    int width,
                    int height,
                    HWND parent,
                    HMENU menu,
                    HINSTANCE instance,
                    void* param);
// Sends WM_DESTROY and WM_NCDESTROY (children first destroyed too). Only the owner thread may.
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

BOOL IsWindow(HWND hwnd);
// The window's thread, and its process (the host process id) in `process_id`; 0 for no window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
HWND GetParent(HWND hwnd);
// The top-level windows of every process of the machine, in creation order.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam);
// A top-level window of the machine by class and title (null matches any; case ignored).
HWND FindWindow(const char* class_name, const char* window_name);
// As FindWindow among the children of `parent`, or the message-only windows for HWND_MESSAGE,
// after `child_after`.
HWND FindWindowEx(HWND parent, HWND child_after, const char* class_name, const char* window_name);

// The window's class name, cut to `size` - 1 characters; the characters copied, 0 for no window.
int GetClassName(HWND hwnd, char* class_name, int size);

BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* text, int size);
int GetWindowTextLength(HWND hwnd);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);

}  // namespace win

#endif  // PLATFORM_WIN_WINDOW_H_

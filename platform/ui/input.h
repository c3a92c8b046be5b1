// Mouse and keyboard input of visible windows: the input messages, mouse capture, the cursor
// (with MFC's wait cursor), scroll positions, and input given as a person gives it, for tests
// and for windows that drive other windows.
#ifndef PLATFORM_UI_INPUT_H_
#define PLATFORM_UI_INPUT_H_

#include <string>

#include "platform/res/image.h"
#include "platform/win/message.h"
#include "platform/win/types.h"

namespace win {

inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTVSCROLL = 7;

inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F5 = 0x74;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_BOTH = 3;
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(low)) |
                             (static_cast<DWORD>(static_cast<WORD>(high)) << 16));
}
constexpr int GET_X_LPARAM(LPARAM lparam) {
  return static_cast<short>(lparam & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM lparam) {
  return static_cast<short>((lparam >> 16) & 0xFFFF);
}

// Mouse capture of the GUI thread: the window that receives the mouse messages.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The cursor shown; while MFC's wait cursor is on (CWnd::BeginWaitCursor), GetCursor gives the
// standard IDC_WAIT cursor whatever was set.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Scroll positions of windows that scroll (the list and tree views keep them up to date).
int GetScrollPos(HWND hwnd, int bar);
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

}  // namespace win

namespace ui {

// MFC's pre-translation of a person's input (CWnd::WalkPreTranslateTree up to the top-level
// window), installed by the MFC layer: each mouse and key message of a control is offered to it
// before it is sent; true when it was handled there.
using PreTranslateHook = bool (*)(win::MSG* message);
void SetPreTranslateHook(PreTranslateHook hook);
bool PreTranslateInput(win::MSG* message);

// MFC's wait cursor: counted, on while the count is above 0.
void BeginWaitCursor();
void EndWaitCursor();

// Input as a person gives it, through the window's widget: it reaches the window procedure as
// WM_SETCURSOR, mouse, key and character messages. Points are in the window's client area.
void ClickAt(win::HWND hwnd, int x, int y);
// The mouse moved to that point, no button held.
void MoveMouse(win::HWND hwnd, int x, int y);
void DoubleClickAt(win::HWND hwnd, int x, int y);
void DragMouse(win::HWND hwnd, int from_x, int from_y, int to_x, int to_y);
// A key down (with its character, for keys that have one) and up, while the modifier keys
// (kShift | kControl | kAlt) are held. Every key is offered to MFC's pre-translation first
// (WM_SYSKEYDOWN with Alt, else WM_KEYDOWN), as a message loop offers it before the window gets
// it.
enum KeyModifiers { kNoModifiers = 0, kShift = 1, kControl = 2, kAlt = 4 };
void PressKey(win::HWND hwnd, int virtual_key, int modifiers = kNoModifiers);
// Types the text into the window (an edit) one character at a time, each as its key's press
// and release, as a person would; the window has the focus first. Stops when the window goes.
void TypeText(win::HWND hwnd, const std::string& text);

}  // namespace ui

#endif  // PLATFORM_UI_INPUT_H_

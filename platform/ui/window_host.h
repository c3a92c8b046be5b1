// The Qt side of the GUI layer's windows: the state each visible window keeps beside its
// platform window object, and the widget that shows it. Internal to platform/ui; used on the
// window's own (the GUI) thread.
#ifndef PLATFORM_UI_WINDOW_HOST_H_
#define PLATFORM_UI_WINDOW_HOST_H_

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/dialog_box.h"
#include "platform/ui/user.h"

namespace ui {

class NativeControl;
struct PlacedControl;

enum class WindowKind { kWindow, kDialog, kButton, kStatic, kEdit, kControl };

struct WindowState {
  win::HWND hwnd = nullptr;
  WindowKind kind = WindowKind::kWindow;
  QPointer<QWidget> widget;
  win::HWND owner = nullptr;
  std::vector<win::HWND> children;   // in z-order, the top first
  win::HICON icons[2] = {};          // WM_SETICON: small, big
  win::HICON static_icon = nullptr;  // STM_SETICON
  win::DLGPROC dialog_proc = nullptr;
  win::LPARAM dialog_param = 0;
  int default_id = 0;               // 0: IDOK
  win::HWND focus_child = nullptr;  // a dialog's control that had the focus last
  // The menu bar above the client area (menu_bar.cpp), and the client area's offset below it.
  QPointer<QWidget> menu_bar;
  int client_top = 0;
  bool modal_ended = false;
  win::INT_PTR modal_result = 0;
  double unit_x = 0;  // pixels per dialog unit, from a dialog's font; 0: the stock font's
  double unit_y = 0;
  std::unique_ptr<NativeControl> control;  // a common control's data
  int scroll_pos[2] = {};                  // SB_HORZ, SB_VERT
  bool scroll_bar_shown[2] = {true, true};
  // Painting (window_paint.cpp): the window's picture, transparent where it never drew.
  win::HBITMAP surface = nullptr;
  bool invalid = true;                // WM_PAINT is due
  bool erase = true;                  // BeginPaint erases first
  bool self_painted = false;          // the last WM_PAINT drew through BeginPaint
  int edit_limit = 0;                 // EM_LIMITTEXT; 0: the default
  win::DWORD edit_options = 0;        // EM_SETOPTIONS of a rich edit
  win::WPARAM font = 0;               // WM_SETFONT
  win::HANDLE dialog_font = nullptr;  // a dialog's own font, made from its template
  // ActiveX controls placed in the window (control_site.cpp), closed when it goes.
  std::vector<std::shared_ptr<PlacedControl>> placed_controls;
};

// The GUI window classes ("#32770", "Button", "Static", "Edit" and the plain window class).
void RegisterWindowClasses();
inline constexpr char kPlainWindowClass[] = "VrnlWnd";

// The state of a window of the GUI layer, or null (any window of another kind, or none).
WindowState* FindWindowState(win::HWND hwnd);
win::HWND WindowOfWidget(const QWidget* widget);
// The top-level windows of the GUI layer in z-order, the top first.
std::vector<win::HWND>& TopLevelWindows();
// The window's siblings in z-order (its parent's children, or the top-level windows).
std::vector<win::HWND>* SiblingsOf(win::HWND hwnd);

// Makes `owner` the window's owner (GW_OWNER); a top-level window becomes a dialog that the
// window system keeps above its owner's top-level window (transient for it).
void SetOwner(WindowState& state, win::HWND owner);
// The top-level windows owned by `owner` or by one of its children, in z-order, the top first.
std::vector<win::HWND> OwnedWindows(win::HWND owner);

// Called for the next window the calling thread creates, at WM_NCCREATE, before the window
// handles it: how a C++ window object attaches itself to the window being made.
void SetCreationHook(std::function<void(win::HWND)> hook);

// Runs `work` on the window's thread (a visible window: the GUI thread) and returns its result.
win::LRESULT OnWindowThread(win::HWND hwnd, const std::function<win::LRESULT()>& work);

// The radio buttons of the group `member` is in: the siblings from the one that starts the group
// (WS_GROUP) up to the next that starts one, in z-order. Other controls in between are left out.
std::vector<win::HWND> RadioButtonsOfGroup(win::HWND member);

// Sends a control's notification to its parent as WM_COMMAND (the control's id and `code`, the
// control's handle).
win::LRESULT Notify(win::HWND control, win::WORD code);
// Paints the window's picture through WM_PAINT (dialogs, plain windows and statics).
void InstallPaintFilter(WindowState& state);
// Marks the window for WM_PAINT and asks Qt to show it again.
void InvalidateWindow(WindowState& state, bool erase);
// UpdateWindow: the widget painted now, or right after the paint under way.
void UpdateNow(WindowState& state);
// What WM_PAINT and WM_ERASEBKGND do when the window procedure leaves them.
win::LRESULT DefaultPaint(WindowState& state, win::UINT message, win::WPARAM wparam);
// Registers the window DCs with platform/win's GetDC and ReleaseDC.
void RegisterWindowDcs();
// Drops the window's picture.
void ForgetSurface(WindowState& state);

// Shows the window's styles (WS_VISIBLE, WS_DISABLED) on its widget.
void ApplyStyle(WindowState& state, win::DWORD style);

}  // namespace ui

#endif  // PLATFORM_UI_WINDOW_HOST_H_

// The common controls' side of the GUI layer: the state a control window keeps, the widget that
// paints it and turns a person's input into the window's messages, and the helpers the control
// procedures share. Internal to platform/ui; used on the GUI thread.
#ifndef PLATFORM_UI_NATIVE_CONTROL_H_
#define PLATFORM_UI_NATIVE_CONTROL_H_

#include <QWidget>

class QKeyEvent;
class QMouseEvent;

#include "platform/ui/common_controls.h"
#include "platform/ui/window_host.h"

namespace ui {

// The data of one control window, kept in its WindowState.
class NativeControl {
 public:
  explicit NativeControl(win::HWND hwnd) : hwnd_(hwnd) {}
  virtual ~NativeControl() = default;
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  // Paints the control's content over the erased background.
  virtual void Paint(win::HDC dc) = 0;

  win::HWND hwnd() const { return hwnd_; }
  bool redraw() const { return redraw_; }
  // WM_SETREDRAW: while off, the window keeps its last picture.
  void SetRedraw(bool on);
  // Asks for a repaint unless redrawing is off.
  void Repaint();
  win::DWORD Style() const;
  int ClientWidth() const;
  int ClientHeight() const;

 private:
  win::HWND hwnd_;
  bool redraw_ = true;
};

// Paints its window through WM_ERASEBKGND and NativeControl::Paint into a memory DC, and turns
// mouse and key events into messages (WM_SETCURSOR first for mouse buttons, as Windows does).
class ControlWidget : public QWidget {
 public:
  ControlWidget(win::HWND hwnd, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  win::HWND hwnd_;
};

// At WM_NCCREATE of a control window: runs the creation hook, makes its widget and state and
// keeps `control` in it. At WM_NCDESTROY ForgetControlWindow drops them.
void AdoptControlWindow(win::HWND hwnd,
                        const win::CREATESTRUCT& create,
                        std::unique_ptr<NativeControl> control);
void ForgetControlWindow(win::HWND hwnd);
// The control data of a control window, or null.
template <class T>
T* ControlOf(win::HWND hwnd) {
  WindowState* state = FindWindowState(hwnd);
  return state ? dynamic_cast<T*>(state->control.get()) : nullptr;
}

// Sends a notification to the window's parent (WM_NOTIFY, wParam the control id) and returns
// its answer; the header's window and id are filled in.
win::LRESULT SendNotify(win::HWND from, win::NMHDR* header, win::UINT code);

// What every control window does with the messages its own procedure leaves: WM_ERASEBKGND
// fills the client area with the window colour, WM_SETREDRAW, scroll positions, the defaults.
win::LRESULT ControlDefaults(win::HWND hwnd,
                             win::UINT message,
                             win::WPARAM wparam,
                             win::LPARAM lparam);

// The window procedure of a control class whose data is a T (made at WM_NCCREATE; every other
// message goes to T::Handle).
template <class T>
win::LRESULT ControlWindowProc(win::HWND hwnd,
                               win::UINT message,
                               win::WPARAM wparam,
                               win::LPARAM lparam) {
  if (message == win::WM_NCCREATE) {
    AdoptControlWindow(hwnd, *reinterpret_cast<const win::CREATESTRUCT*>(lparam),
                       std::make_unique<T>(hwnd));
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  T* control = ControlOf<T>(hwnd);
  return control ? control->Handle(message, wparam, lparam)
                 : win::DefWindowProc(hwnd, message, wparam, lparam);
}

void RegisterControlClass(const char* name, win::WNDPROC procedure);

// The virtual key of a key event (0 for keys without one here).
int VirtualKeyOfEvent(const QKeyEvent& event);
// The message of a mouse button going down (WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN).
win::UINT ButtonDownMessage(Qt::MouseButton button);
// The message of a button's event: `kind` 0 down, 1 up, 2 double-click.
win::UINT MouseButtonMessage(Qt::MouseButton button, int kind);
// Sends a mouse event of the window's widget as `message`, to the window that has the capture
// (in its coordinates) or else to the window; WM_SETCURSOR first for a button going down or a
// double-click. MFC's pre-translation sees the message first.
void SendMouseMessage(win::HWND hwnd, win::UINT message, const QMouseEvent& event);

// Register "SysTreeView32", "SysListView32" and "SysHeader32".
void RegisterTreeViewClass();
void RegisterListViewClass();
void RegisterHeaderClass();
// Register "ComboBox" and "ComboBoxEx32".
void RegisterComboBoxClasses();
// Registers "tooltips_class32".
void RegisterToolTipClass();
// Registers "msctls_progress32".
void RegisterProgressClass();
// Registers "SysAnimate32".
void RegisterAnimateClass();

}  // namespace ui

#endif  // PLATFORM_UI_NATIVE_CONTROL_H_

/*
 * Turns Qt events on a control's widget into the Win32 messages its window procedure expects, and
 * supplies the notification and default message handling that native controls share. Mouse button
 * and move events go through SendMouseMessage, which honours the capture and lets
 * PreTranslateInput take them first; wheel and key events go straight to the control's window.
 * Painting runs the other way: paintEvent has the control draw on a memory DC and copies the
 * finished bitmap to the widget.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"

namespace ui {
namespace {

win::WPARAM KeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  win::WPARAM flags = 0;
  if (buttons & Qt::LeftButton)
    flags |= win::MK_LBUTTON;
  if (buttons & Qt::RightButton)
    flags |= win::MK_RBUTTON;
  if (modifiers & Qt::ShiftModifier)
    flags |= win::MK_SHIFT;
  if (modifiers & Qt::ControlModifier)
    flags |= win::MK_CONTROL;
  return flags;
}

// Returns 0 for a key with no mapping, and the key handlers then send no key message. Letters and
// digits pass unchanged because Qt and Win32 both use their ASCII values; F5 gives 0x70 + 4 =
// 0x74.
int VirtualKeyOf(const QKeyEvent& event) {
  int key = event.key();
  bool keypad = event.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Space:
      return win::VK_SPACE;
    case Qt::Key_Delete:
      return win::VK_DELETE;
    case Qt::Key_Up:
      return win::VK_UP;
    case Qt::Key_Down:
      return win::VK_DOWN;
    case Qt::Key_Left:
      return win::VK_LEFT;
    case Qt::Key_Right:
      return win::VK_RIGHT;
    case Qt::Key_Home:
      return win::VK_HOME;
    case Qt::Key_End:
      return win::VK_END;
    case Qt::Key_PageUp:
      return win::VK_PRIOR;
    case Qt::Key_PageDown:
      return win::VK_NEXT;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return win::VK_RETURN;
    case Qt::Key_Escape:
      return win::VK_ESCAPE;
    case Qt::Key_Tab:
      return win::VK_TAB;
    case Qt::Key_Backspace:
      return win::VK_BACK;
    case Qt::Key_Asterisk:
      // Only the keypad's signs have a virtual key here; from the main keys the characters still
      // arrive, as WM_CHAR.
      return keypad ? win::VK_MULTIPLY : 0;
    case Qt::Key_Plus:
      return keypad ? win::VK_ADD : 0;
    case Qt::Key_Minus:
      return keypad ? win::VK_SUBTRACT : 0;
    default:
      return 0;
  }
}

}  // namespace

int VirtualKeyOfEvent(const QKeyEvent& event) {
  return VirtualKeyOf(event);
}

// `kind` is 0 for press, 1 for release and 2 for double-click: the right button with 1 gives
// WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP.
win::UINT MouseButtonMessage(Qt::MouseButton button, int kind) {
  // The right and middle buttons' messages follow the left one's in steps of 3.
  int base = button == Qt::RightButton    ? win::WM_RBUTTONDOWN
             : button == Qt::MiddleButton ? win::WM_MBUTTONDOWN
                                          : win::WM_LBUTTONDOWN;
  return static_cast<win::UINT>(base + kind);
}

win::UINT ButtonDownMessage(Qt::MouseButton button) {
  return MouseButtonMessage(button, 0);
}

void SendMouseMessage(win::HWND hwnd, win::UINT message, const QMouseEvent& event) {
  // A window holding the capture gets the message in place of hwnd, so the point is mapped into
  // its client coordinates first.
  win::HWND target = win::GetCapture();
  win::POINT point{event.position().toPoint().x(), event.position().toPoint().y()};
  if (target && target != hwnd)
    win::MapWindowPoints(hwnd, target, &point, 1);
  else
    target = hwnd;
  win::WPARAM flags = KeyFlags(event.modifiers(), event.buttons());
  win::MSG pending{target, message, flags, win::MAKELPARAM(point.x, point.y), 0, point};
  // A true result means the input was consumed: neither the cursor message nor the mouse message
  // is sent.
  if (PreTranslateInput(&pending))
    return;
  if (message != win::WM_MOUSEMOVE && message != win::WM_LBUTTONUP &&
      message != win::WM_RBUTTONUP && message != win::WM_MBUTTONUP)
    win::SendMessage(target, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(target),
                     win::MAKELPARAM(win::HTCLIENT, static_cast<int>(message)));
  win::SendMessage(target, message, flags, win::MAKELPARAM(point.x, point.y));
}

// Turning redraw on also schedules a full repaint, since Repaint drops requests while it is off.
// The flag is kept even when the window has no widget.
void NativeControl::SetRedraw(bool on) {
  redraw_ = on;
  if (WindowState* state = FindWindowState(hwnd_); state && state->widget) {
    state->widget->setUpdatesEnabled(on);
    if (on)
      state->widget->update();
  }
}

void NativeControl::Repaint() {
  if (!redraw_)
    return;
  if (WindowState* state = FindWindowState(hwnd_); state && state->widget)
    state->widget->update();
}

win::DWORD NativeControl::Style() const {
  return static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd_, win::GWL_STYLE));
}

int NativeControl::ClientWidth() const {
  win::RECT client{};
  win::GetClientRect(hwnd_, &client);
  return client.right;
}

int NativeControl::ClientHeight() const {
  win::RECT client{};
  win::GetClientRect(hwnd_, &client);
  return client.bottom;
}

ControlWidget::ControlWidget(win::HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
  // Focus comes by click, not by Qt's Tab order. Without tracking, Qt sends moves only while a
  // button is held, so these events give the control WM_MOUSEMOVE only during a drag.
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(false);
}

void ControlWidget::paintEvent(QPaintEvent*) {
  NativeControl* control = ControlOf<NativeControl>(hwnd_);
  if (!control)
    return;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(ScreenDc(), width(), height());
  win::HGDIOBJ previous = win::SelectObject(dc, bitmap);
  // Erasing goes through the window procedure, so a control can supply its own background; it must
  // come before Paint, which draws over it.
  win::SendMessage(hwnd_, win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
  control->Paint(dc);
  QImage canvas;
  {
    // The lock covers finding and copying the image. The copy is deep, so it outlives the bitmap
    // deleted below; with no image the canvas stays null and nothing is drawn.
    std::lock_guard guard(GdiObjects().lock);
    if (QImage* image = BitmapImage(bitmap))
      canvas = image->copy();
  }
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  win::SelectObject(dc, previous);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
  QPainter(this).drawImage(0, 0, canvas);
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  SendMouseMessage(hwnd_, MouseButtonMessage(event->button(), 0), *event);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  SendMouseMessage(hwnd_, MouseButtonMessage(event->button(), 1), *event);
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  SendMouseMessage(hwnd_, MouseButtonMessage(event->button(), 2), *event);
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  SendMouseMessage(hwnd_, win::WM_MOUSEMOVE, *event);
}

void ControlWidget::wheelEvent(QWheelEvent* event) {
  // Qt and Win32 both count 120 for a wheel notch, so no scaling is needed. A notch of -120
  // travels as the word 0xFF88, to be read back as signed.
  int delta = event->angleDelta().y();
  win::SendMessage(
      hwnd_, win::WM_MOUSEWHEEL,
      win::MAKEWPARAM(static_cast<win::WORD>(KeyFlags(event->modifiers(), {})),
                      static_cast<win::WORD>(delta)),
      win::MAKELPARAM(event->position().toPoint().x(), event->position().toPoint().y()));
}

void ControlWidget::keyPressEvent(QKeyEvent* event) {
  if (int key = VirtualKeyOf(*event))
    win::SendMessage(hwnd_, win::WM_KEYDOWN, static_cast<win::WPARAM>(key), 1);
  QString text = event->text();
  // Only a first character from 0x20 to 0xFF goes out as WM_CHAR: U+00E9 does, U+20AC does not.
  // Enter and Tab, below 0x20, arrive only as WM_KEYDOWN.
  if (!text.isEmpty() && text[0].unicode() < 0x100 && text[0].unicode() >= 0x20)
    win::SendMessage(hwnd_, win::WM_CHAR, text[0].unicode(), 1);
}

void ControlWidget::keyReleaseEvent(QKeyEvent* event) {
  if (int key = VirtualKeyOf(*event))
    win::SendMessage(hwnd_, win::WM_KEYUP, static_cast<win::WPARAM>(key),
                     static_cast<win::LPARAM>(0xC0000001));
}

// Sent synchronously, so `header` and any larger structure it begins need to live only until the
// return. The result is the parent's answer, or 0 without a parent.
win::LRESULT SendNotify(win::HWND from, win::NMHDR* header, win::UINT code) {
  header->hwndFrom = from;
  header->idFrom = static_cast<win::UINT_PTR>(win::GetDlgCtrlID(from));
  header->code = code;
  win::HWND parent = win::GetParent(from);
  return parent ? win::SendMessage(parent, win::WM_NOTIFY, header->idFrom,
                                   reinterpret_cast<win::LPARAM>(header))
                : 0;
}

void RegisterControlClass(const char* name, win::WNDPROC procedure) {
  // No cursor or background brush is set for the class; ControlDefaults answers WM_SETCURSOR and
  // WM_ERASEBKGND instead.
  win::WNDCLASSEX window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = name;
  win::RegisterClassEx(&window_class);
}

win::LRESULT ControlDefaults(win::HWND hwnd,
                             win::UINT message,
                             win::WPARAM wparam,
                             win::LPARAM lparam) {
  switch (message) {
    case win::WM_ERASEBKGND: {
      win::RECT client{};
      win::GetClientRect(hwnd, &client);
      win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOW));
      win::FillRect(reinterpret_cast<win::HDC>(wparam), &client, brush);
      win::DeleteObject(brush);
      return 1;
    }
    case win::WM_SETREDRAW:
      if (NativeControl* control = ControlOf<NativeControl>(hwnd))
        control->SetRedraw(wparam != 0);
      return 0;
    case win::WM_SETCURSOR:
      win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
      return win::TRUE;
    case win::WM_NOTIFYFORMAT:
      return win::NFR_ANSI;
    // Changes of the extended style arrive here too, with GWL_EXSTYLE in wparam, and are passed
    // over.
    case win::WM_STYLECHANGED:
      // Shown, hidden, enabled and disabled as the window's styles say.
      if (WindowState* state = FindWindowState(hwnd);
          state && wparam == static_cast<win::WPARAM>(win::GWL_STYLE))
        ApplyStyle(*state, reinterpret_cast<const win::STYLESTRUCT*>(lparam)->styleNew);
      return 0;
    // This is the last message a window gets, so ForgetControlWindow waits for it.
    case win::WM_NCDESTROY:
      ForgetControlWindow(hwnd);
      return win::DefWindowProc(hwnd, message, wparam, lparam);
    default:
      return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace ui

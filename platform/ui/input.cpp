/*
 * Carries input both ways between Qt and the window messages. An application-wide event filter
 * offers real mouse and key events to the pre-translation hook and redirects the mouse to a
 * capturing window, while the ClickAt and PressKey family builds Qt events and sends them through
 * QApplication, so they meet the same filter once it is installed. Capture, cursor, modifiers and
 * mouse position are plain variables of the GUI thread, and the capture and cursor functions go
 * there to touch them. Scroll positions belong to each window's state and are handled on that
 * window's thread.
 */
#include "platform/ui/input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>

#include "platform/ui/gui.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/window.h"

// Qt's own entry for a key's shortcut look-up, as its input path and QTest use it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver,
                                               ulong timestamp,
                                               int key,
                                               Qt::KeyboardModifiers modifiers,
                                               const QString& text = QString(),
                                               bool autorepeat = false,
                                               ushort count = 1);

namespace ui {
namespace {

// Atomic because it is set and read without going through RunOnGuiThread. Null until a hook is
// installed, and then no input counts as handled.
std::atomic<PreTranslateHook> pre_translate{nullptr};

// GUI-thread state.
win::HWND capture = nullptr;
win::HCURSOR cursor = nullptr;
// Counts nested begin and end calls. The cursor that was set is kept apart from it, so it shows
// again when the count returns to 0.
int wait_cursor_count = 0;
// A snapshot from the last key press, not a live keyboard state: the release of any key clears all
// of it.
Qt::KeyboardModifiers held_modifiers;
// In screen coordinates, taken from the last mouse event that reached the filter; (0, 0) before
// the first one.
win::POINT cursor_position{};

// Looks the widget up afresh from the handle, so a window that has gone gives null instead of a
// stale pointer.
QWidget* WidgetOf(win::HWND hwnd) {
  WindowState* state = FindWindowState(hwnd);
  return state ? state->widget.data() : nullptr;
}

// Delivers one left-button or move event synchronously. `held` is the button state after the
// event, as Qt defines it: the left button for a press, none for its release. A window without a
// widget is skipped silently, so a sequence of calls simply runs out if an earlier event destroyed
// the window.
void SendMouseEvent(win::HWND hwnd, QEvent::Type type, int x, int y, Qt::MouseButtons held) {
  QWidget* widget = WidgetOf(hwnd);
  if (!widget)
    return;
  QPointF local(x, y);
  // Qt wants NoButton as the cause of a move; a button kept down during a drag shows only in
  // `held`.
  QMouseEvent event(type, local, widget->mapToGlobal(local),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The Qt key of a virtual key, with the keypad flag for the keypad's operators.
std::pair<int, Qt::KeyboardModifiers> QtKeyOf(int virtual_key) {
  // Qt's codes for letters and digits equal their ASCII values, as the virtual keys' do, so they
  // pass unchanged.
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9'))
    return {virtual_key, Qt::NoModifier};
  // The function keys are consecutive in both numberings: 0x74 is 4 past 0x70 and gives Key_F1 +
  // 4, which is Key_F5.
  if (virtual_key >= 0x70 && virtual_key <= 0x7B)
    return {Qt::Key_F1 + (virtual_key - 0x70), Qt::NoModifier};
  switch (virtual_key) {
    case win::VK_SPACE:
      return {Qt::Key_Space, Qt::NoModifier};
    case win::VK_DELETE:
      return {Qt::Key_Delete, Qt::NoModifier};
    case win::VK_UP:
      return {Qt::Key_Up, Qt::NoModifier};
    case win::VK_DOWN:
      return {Qt::Key_Down, Qt::NoModifier};
    case win::VK_LEFT:
      return {Qt::Key_Left, Qt::NoModifier};
    case win::VK_RIGHT:
      return {Qt::Key_Right, Qt::NoModifier};
    case win::VK_HOME:
      return {Qt::Key_Home, Qt::NoModifier};
    case win::VK_END:
      return {Qt::Key_End, Qt::NoModifier};
    case win::VK_RETURN:
      return {Qt::Key_Return, Qt::NoModifier};
    case win::VK_ESCAPE:
      return {Qt::Key_Escape, Qt::NoModifier};
    // The keypad flag tells these operators from the same characters typed on the main keys.
    case win::VK_MULTIPLY:
      return {Qt::Key_Asterisk, Qt::KeypadModifier};
    case win::VK_ADD:
      return {Qt::Key_Plus, Qt::KeypadModifier};
    case win::VK_SUBTRACT:
      return {Qt::Key_Minus, Qt::KeypadModifier};
    // Key 0 means there is no mapping, and PressKey then sends nothing. Tab, for example, ends
    // here.
    default:
      return {0, Qt::NoModifier};
  }
}

// The second argument 0, 1 or 2 stands for press, release or double click, the order in which the
// WM_ constants of each button follow one another. Every other event type is taken as a move, so
// callers pass only mouse events.
win::UINT MouseMessageOf(const QMouseEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      return MouseButtonMessage(event.button(), 0);
    case QEvent::MouseButtonRelease:
      return MouseButtonMessage(event.button(), 1);
    case QEvent::MouseButtonDblClick:
      return MouseButtonMessage(event.button(), 2);
    default:
      return win::WM_MOUSEMOVE;
  }
}

// Whether a window's widget leaves a key without Alt to this filter: statics and controls offer
// their keys themselves, dialogs and plain windows Escape and Enter.
bool LeavesKeyToFilter(WindowKind kind, int virtual_key) {
  switch (kind) {
    case WindowKind::kButton:
    case WindowKind::kEdit:
      return true;
    case WindowKind::kDialog:
    case WindowKind::kWindow:
      return virtual_key != win::VK_ESCAPE && virtual_key != win::VK_RETURN;
    default:
      return false;
  }
}

// Offers each key a person presses without Alt to MFC's pre-translation before the widget with
// the focus gets it, where the widget does not offer it itself: the keys of buttons, edits,
// dialogs and plain windows. Keeps the modifiers of the key last
// pressed, until its release, for GetKeyState. The mouse: keeps where it was, and while a window
// has the capture, the mouse over a button, an edit or a dialog goes to that window (the other
// windows send it there themselves).
class InputFilter : public QObject {
 protected:
  // Returning true stops the event before its widget sees it; false lets it go on. Being installed
  // on the application, the filter also sees objects that are not widgets, for which the
  // qobject_cast gives null.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        return Mouse(qobject_cast<QWidget*>(watched), *static_cast<QMouseEvent*>(event));
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        break;
      default:
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (event->type() != QEvent::KeyPress) {
      held_modifiers = Qt::NoModifier;
      return false;
    }
    // Stored before the hook runs, so that a handler asking for Shift or Control through
    // ModifierHeld sees the state of this very key.
    held_modifiers = key->modifiers();
    const win::HWND hwnd = WindowOfWidget(qobject_cast<QWidget*>(watched));
    const WindowState* state = FindWindowState(hwnd);
    const int virtual_key = VirtualKeyOfEvent(*key);
    if (!state || !virtual_key)
      return false;
    // Keys with Alt were offered before Qt looked for a shortcut (PreTranslateAltKey).
    if ((key->modifiers() & Qt::AltModifier) || !LeavesKeyToFilter(state->kind, virtual_key))
      return false;
    // The lParam of 1 is a repeat count of one key press. When the hook handles the message, the
    // result true keeps the key from the widget.
    win::MSG pending{hwnd, win::WM_KEYDOWN, static_cast<win::WPARAM>(virtual_key), 1, 0, {}};
    return PreTranslateInput(&pending);
  }

 private:
  // Records the position before any early return, so LastCursorPosition also follows the mouse
  // over windows this filter otherwise leaves alone.
  bool Mouse(QWidget* widget, const QMouseEvent& event) {
    const QPoint global = event.globalPosition().toPoint();
    cursor_position = win::POINT{global.x(), global.y()};
    const win::HWND hwnd = WindowOfWidget(widget);
    const WindowState* state = FindWindowState(hwnd);
    if (!state || state->kind == WindowKind::kControl || state->kind == WindowKind::kStatic)
      return false;
    // A captured window may have been destroyed without releasing the capture; its handle then
    // counts as no capture, or the mouse would stay diverted to nothing.
    if (!capture || !win::IsWindow(capture)) {
      // A button's clicks are offered to MFC's pre-translation before the button takes them, as
      // the message loop offers every mouse message (controls and statics offer theirs).
      if (event.type() == QEvent::MouseMove)
        return false;
      const QPoint at = event.position().toPoint();
      // The lParam holds client coordinates and the POINT screen coordinates. A client point (5,
      // 3) packs to 0x00030005; a negative coordinate survives as a 16-bit value that GET_X_LPARAM
      // sign-extends again.
      win::MSG pending{hwnd, MouseMessageOf(event),
                       0,    win::MAKELPARAM(at.x(), at.y()),
                       0,    win::POINT{global.x(), global.y()}};
      return PreTranslateInput(&pending);
    }
    // The event is already on its way to the capturing window, so the widget takes it normally.
    if (capture == hwnd)
      return false;
    SendMouseMessage(hwnd, MouseMessageOf(event), event);
    return true;
  }
};

}  // namespace

// Runs ahead of Qt's shortcut look-up, because a matching mnemonic would use up the key before the
// filter saw a KeyPress. For the same reason it records the modifiers itself. Answers true when
// the hook handled the key, and false for keys without Alt, receivers that are not widgets, and
// keys or windows it does not know.
bool PreTranslateAltKey(QObject* receiver, const QKeyEvent& key) {
  constexpr win::LPARAM kAltContext = 1 << 29;
  if (!(key.modifiers() & Qt::AltModifier) || !receiver->isWidgetType())
    return false;
  const win::HWND hwnd = WindowOfWidget(static_cast<QWidget*>(receiver));
  const int virtual_key = VirtualKeyOfEvent(key);
  if (!FindWindowState(hwnd) || !virtual_key)
    return false;
  held_modifiers = key.modifiers();
  // Bit 29 is the context bit that marks Alt as down; with the repeat count of 1 the lParam is
  // 0x20000001.
  win::MSG pending{
      hwnd, win::WM_SYSKEYDOWN, static_cast<win::WPARAM>(virtual_key), kAltContext | 1, 0, {}};
  return PreTranslateInput(&pending);
}

win::POINT LastCursorPosition() {
  return cursor_position;
}

// The function-local static makes repeated calls harmless: one filter is created and installed,
// and it is never deleted. The application object must exist by the first call.
void InstallInputFilter() {
  static InputFilter* filter = [] {
    auto* made = new InputFilter;
    QCoreApplication::instance()->installEventFilter(made);
    return made;
  }();
  (void)filter;
}

bool ModifierHeld(int virtual_key) {
  switch (virtual_key) {
    case win::VK_SHIFT:
      return held_modifiers & Qt::ShiftModifier;
    case win::VK_CONTROL:
      return held_modifiers & Qt::ControlModifier;
    case win::VK_MENU:
      return held_modifiers & Qt::AltModifier;
    default:
      return false;
  }
}

void SetPreTranslateHook(PreTranslateHook hook) {
  pre_translate = hook;
}

// Loads the hook once, so the pointer tested is the pointer called even if another thread replaces
// it in between.
bool PreTranslateInput(win::MSG* message) {
  PreTranslateHook hook = pre_translate;
  return hook && hook(message);
}

void BeginWaitCursor() {
  RunOnGuiThread([] { ++wait_cursor_count; });
}

void EndWaitCursor() {
  RunOnGuiThread([] {
    // An unmatched end is ignored. A negative count would swallow the next BeginWaitCursor.
    if (wait_cursor_count > 0)
      --wait_cursor_count;
  });
}

void ClickAt(win::HWND hwnd, int x, int y) {
  RunOnGuiThread([=] {
    SendMouseEvent(hwnd, QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    SendMouseEvent(hwnd, QEvent::MouseButtonRelease, x, y, Qt::NoButton);
  });
}

void MoveMouse(win::HWND hwnd, int x, int y) {
  RunOnGuiThread([=] { SendMouseEvent(hwnd, QEvent::MouseMove, x, y, Qt::NoButton); });
}

// The second press arrives as a double-click event in place of a press, which is the order Qt
// itself delivers: press, release, double click, release.
void DoubleClickAt(win::HWND hwnd, int x, int y) {
  RunOnGuiThread([=] {
    SendMouseEvent(hwnd, QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    SendMouseEvent(hwnd, QEvent::MouseButtonRelease, x, y, Qt::NoButton);
    SendMouseEvent(hwnd, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton);
    SendMouseEvent(hwnd, QEvent::MouseButtonRelease, x, y, Qt::NoButton);
  });
}

// Passes through the midpoint so that the window sees movement before the end point. Coordinates
// use integer division: from x 10 to x 21 the first move is at 15.
void DragMouse(win::HWND hwnd, int from_x, int from_y, int to_x, int to_y) {
  RunOnGuiThread([=] {
    SendMouseEvent(hwnd, QEvent::MouseButtonPress, from_x, from_y, Qt::LeftButton);
    SendMouseEvent(hwnd, QEvent::MouseMove, (from_x + to_x) / 2, (from_y + to_y) / 2,
                   Qt::LeftButton);
    SendMouseEvent(hwnd, QEvent::MouseMove, to_x, to_y, Qt::LeftButton);
    SendMouseEvent(hwnd, QEvent::MouseButtonRelease, to_x, to_y, Qt::NoButton);
  });
}

void PressKey(win::HWND hwnd, int virtual_key, int held) {
  RunOnGuiThread([=] {
    QWidget* widget = WidgetOf(hwnd);
    auto [key, modifiers] = QtKeyOf(virtual_key);
    if (!widget || !key)
      return;
    // Modifiers are added to those of QtKeyOf, so keypad plus with Control keeps its keypad flag.
    if (held & kShift)
      modifiers |= Qt::ShiftModifier;
    if (held & kControl)
      modifiers |= Qt::ControlModifier;
    if (held & kAlt)
      modifiers |= Qt::AltModifier;
    QString text = virtual_key == win::VK_SPACE && !held ? QStringLiteral(" ") : QString();
    // As a keyboard's key comes: Qt's shortcuts (the buttons' mnemonics) are looked at first.
    if (qt_sendShortcutOverrideEvent(widget, 0, key, modifiers, text))
      return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
  });
}

void TypeText(win::HWND hwnd, const std::string& text) {
  RunOnGuiThread([=] {
    win::SetFocus(hwnd);
    for (char c : text) {
      QWidget* widget = WidgetOf(hwnd);
      if (!widget)
        return;
      QString typed = FromAnsi(std::string(1, c));
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
      QApplication::sendEvent(widget, &press);
      // The press may have destroyed the window, so the widget is looked up again before the
      // release.
      if (!(widget = WidgetOf(hwnd)))
        return;
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, typed);
      QApplication::sendEvent(widget, &release);
    }
  });
}

}  // namespace ui

namespace win {

// The capture is swapped before the old window is told, so its WM_CAPTURECHANGED handler already
// finds the new owner. Setting the same window again sends nothing. `previous` is filled by
// reference, so RunOnGuiThread must have finished the lambda when it returns.
HWND SetCapture(HWND hwnd) {
  HWND previous = nullptr;
  ui::RunOnGuiThread([&] { previous = std::exchange(ui::capture, hwnd); });
  if (previous && previous != hwnd && IsWindow(previous))
    SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

// Succeeds even when nothing had the capture; a live previous owner is told with a null new owner.
BOOL ReleaseCapture() {
  HWND previous = nullptr;
  ui::RunOnGuiThread([&] { previous = std::exchange(ui::capture, nullptr); });
  if (previous && IsWindow(previous))
    SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// Forgets a capture whose window has been destroyed, so a dead handle is never returned.
HWND GetCapture() {
  HWND current = nullptr;
  ui::RunOnGuiThread([&] {
    if (ui::capture && !IsWindow(ui::capture))
      ui::capture = nullptr;
    current = ui::capture;
  });
  return current;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = nullptr;
  ui::RunOnGuiThread([&] { previous = std::exchange(ui::cursor, cursor); });
  return previous;
}

HCURSOR GetCursor() {
  HCURSOR current = nullptr;
  bool waiting = false;
  ui::RunOnGuiThread([&] {
    current = ui::cursor;
    waiting = ui::wait_cursor_count > 0;
  });
  return waiting ? LoadCursor(nullptr, IDC_WAIT) : current;
}

// SB_HORZ (0) and SB_VERT (1) index the array directly. Other values, such as SB_BOTH (3), are
// turned away before they reach it and give 0, as an unknown window does.
int GetScrollPos(HWND hwnd, int bar) {
  return static_cast<int>(ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    ui::WindowState* state = ui::FindWindowState(hwnd);
    return state && (bar == SB_HORZ || bar == SB_VERT) ? state->scroll_pos[bar] : 0;
  }));
}

// Returns the old position and stores the new one as given, without checking it against a range.
int SetScrollPos(HWND hwnd, int bar, int position, BOOL) {
  return static_cast<int>(ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    ui::WindowState* state = ui::FindWindowState(hwnd);
    if (!state || (bar != SB_HORZ && bar != SB_VERT))
      return 0;
    return std::exchange(state->scroll_pos[bar], position);
  }));
}

// Records the flags in the window's state. SB_BOTH sets the two entries separately, since it is
// not itself an index.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  return static_cast<BOOL>(ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    ui::WindowState* state = ui::FindWindowState(hwnd);
    if (!state)
      return FALSE;
    if (bar == SB_HORZ || bar == SB_BOTH)
      state->scroll_bar_shown[SB_HORZ] = show;
    if (bar == SB_VERT || bar == SB_BOTH)
      state->scroll_bar_shown[SB_VERT] = show;
    return TRUE;
  }));
}

}  // namespace win

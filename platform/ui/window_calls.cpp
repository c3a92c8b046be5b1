// The Win32-shaped calls on visible windows. Styles live in the platform window object and the
// widget follows them (WM_STYLECHANGED); geometry, z-order and focus are the widget's.
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/fonts.h"
#include "platform/ui/gui.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/input.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/error.h"
#include "platform/win/message_internal.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"

namespace win {
namespace {

// The top-level window `hwnd` is in: itself for a top-level or owned pop-up window.
HWND TopLevelOfWindow(HWND hwnd) {
  for (HWND at = hwnd; at; at = GetParent(at)) {
    ui::WindowState* state = ui::FindWindowState(at);
    // A window that has a parent still ends the climb when its widget is a window of its own, so a
    // pop-up counts as its own top level.
    if (!GetParent(at) || (state && state->widget && state->widget->isWindow()))
      return at;
  }
  return hwnd;
}

DWORD StyleOf(HWND hwnd) {
  return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

void SetStyleBits(HWND hwnd, DWORD bits, bool on) {
  DWORD style = StyleOf(hwnd);
  DWORD changed = on ? style | bits : style & ~bits;
  // Writing only a real change keeps a repeated show or enable from setting the style again, and
  // so from telling the widget about nothing.
  if (changed != style)
    SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
}

QWidget* WidgetOf(HWND hwnd) {
  ui::WindowState* state = ui::FindWindowState(hwnd);
  // Null both when the handle has no GUI state and when the state has no widget, so callers test
  // one pointer for both cases.
  return state ? state->widget.data() : nullptr;
}

// The one record of which window has the focus. SetFocus writes it, and GetFocus clears it once
// the window's state is gone, so read it through GetFocus.
HWND focus_window = nullptr;

// Child widgets follow the z-order of their windows (top-level ones keep the platform's order).
void Restack(HWND hwnd) {
  auto* siblings = ui::SiblingsOf(hwnd);
  if (!siblings || !GetParent(hwnd))
    return;
  // The front of the sibling list is the topmost window. Raising from the back leaves the front
  // one on top: for A, B, C the calls go C, B, A, and A ends highest.
  for (auto it = siblings->rbegin(); it != siblings->rend(); ++it) {
    if (QWidget* widget = WidgetOf(*it))
      widget->raise();
  }
}

// The windows `hwnd` owns come over it, as an owner never comes over what it owns.
void KeepOwnedAbove(HWND hwnd) {
  std::vector<HWND> owned = ui::OwnedWindows(hwnd);
  if (owned.empty())
    return;
  auto& windows = ui::TopLevelWindows();
  const HWND top = TopLevelOfWindow(hwnd);
  auto at = std::find(windows.begin(), windows.end(), top);
  if (at == windows.end())
    return;
  // Owned windows listed behind the top-level window move to just in front of it; those already in
  // front stay. With the list T, A, B and A, B owned by T, the steps give A, T, B and then A, B,
  // T, so the owned windows keep their order among themselves.
  for (HWND window : owned) {
    auto found = std::find(windows.begin(), windows.end(), window);
    if (found > at) {
      windows.erase(found);
      // Erasing and inserting shift the list, so T is looked up again; the inserted window lands
      // just before it, and one further is T once more.
      at = windows.insert(std::find(windows.begin(), windows.end(), top), window) + 1;
    }
  }
  // Raised last to first so that the first owned window ends on top. Hidden ones are left alone,
  // as only the list order matters for them.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if (QWidget* widget = WidgetOf(*it); widget && widget->isVisible())
      widget->raise();
}

void Reorder(HWND hwnd, HWND insert_after) {
  auto* siblings = ui::SiblingsOf(hwnd);
  if (!siblings || insert_after == hwnd)
    return;
  // The window leaves the list before the target is looked up, so the insert position is right
  // whichever way it moves. From A, B, C, putting C after A gives A, B and then A, C, B.
  std::erase(*siblings, hwnd);
  if (insert_after == HWND_TOP) {
    siblings->insert(siblings->begin(), hwnd);
  } else if (insert_after == HWND_BOTTOM) {
    siblings->push_back(hwnd);
  } else {
    auto after = std::find(siblings->begin(), siblings->end(), insert_after);
    // When insert_after is not among the siblings, the window goes to the front, as with HWND_TOP.
    siblings->insert(after == siblings->end() ? siblings->begin() : after + 1, hwnd);
  }
  // Restack sorts child widgets only and KeepOwnedAbove deals with owned top-level windows, so
  // both are called whatever kind the window is.
  Restack(hwnd);
  KeepOwnedAbove(hwnd);
}

// How far the parent's client area lies below its widget's top (its menu bar), for a child.
int ParentClientTop(HWND hwnd, QWidget* widget) {
  return widget->isWindow() ? 0 : ui::ClientTop(GetParent(hwnd));
}

// The position in the parent's client area (or on the screen) and the size.
RECT PlaceOf(HWND hwnd, QWidget* widget) {
  // A child's geometry counts from the top of the parent's widget, menu bar included. With a 20
  // pixel menu bar, a child at widget y 50 is reported at y 30; PlaceWindow adds the same 20 back.
  QRect g = widget->geometry().translated(0, -ParentClientTop(hwnd, widget));
  return RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// Has to run on the window's thread, which SetWindowPos sees to. After WM_WINDOWPOSCHANGING the
// code goes by pos and no longer by its arguments, since the handler may have rewritten any field,
// the flags included.
BOOL PlaceWindow(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  QWidget* widget = WidgetOf(hwnd);
  if (!widget) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  // Taken before anything moves: it fills in what the flags leave out, and at the end it tells
  // whether the size changed.
  RECT now = PlaceOf(hwnd, widget);
  if (flags & SWP_NOMOVE) {
    pos.x = now.left;
    pos.y = now.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = now.right - now.left;
    pos.cy = now.bottom - now.top;
  }
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // One setGeometry call serves both a move and a resize. The half not asked for was filled with
  // the present value above, so it stays put. Negative sizes become 0.
  if (!(pos.flags & SWP_NOMOVE) || !(pos.flags & SWP_NOSIZE))
    widget->setGeometry(pos.x, pos.y + ParentClientTop(hwnd, widget), std::max(pos.cx, 0),
                        std::max(pos.cy, 0));
  if (!(pos.flags & SWP_NOZORDER))
    Reorder(hwnd, pos.hwndInsertAfter);
  // Showing comes before hiding, so the window ends hidden when both flags are set. The widget
  // follows the style bit and is not shown or hidden directly here.
  if (pos.flags & SWP_SHOWWINDOW)
    SetStyleBits(hwnd, WS_VISIBLE, true);
  if (pos.flags & SWP_HIDEWINDOW)
    SetStyleBits(hwnd, WS_VISIBLE, false);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // WM_SIZE goes out only when the size differs from the one before the call. The width is in the
  // low word and the height in the high word: 300 by 200 gives 0x00C8012C.
  if (now.right - now.left != pos.cx || now.bottom - now.top != pos.cy)
    SendMessage(hwnd, WM_SIZE, 0,
                static_cast<LPARAM>((pos.cx & 0xFFFF) | ((pos.cy & 0xFFFF) << 16)));
  return TRUE;
}

// What an HDWP really points to. BeginDeferWindowPos allocates it and EndDeferWindowPos frees it.
struct DeferredBatch {
  std::vector<WINDOWPOS> moves;
};

// The client area's top-left corner on the screen.
QPoint Origin(HWND hwnd) {
  QWidget* widget = WidgetOf(hwnd);
  // Without a widget the origin is (0, 0), so the window's coordinates are then taken as screen
  // coordinates.
  return widget ? widget->mapToGlobal(QPoint(0, ui::ClientTop(hwnd))) : QPoint();
}

bool IsTabStop(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  // Looks at the control's own bits only; a hidden or disabled parent does not take the tab stop
  // away.
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// What another process asks of a window of this one.
enum RemoteCall : WPARAM { kRemoteShow = 1, kRemoteBringToTop, kRemoteSetForeground };

// Runs in the process that owns the window and calls the same public functions there. The call
// numbers travel between processes, so both sides must agree on them. An unknown number answers 0,
// which the caller reads as FALSE.
LRESULT CarryOutRemoteCall(HWND hwnd, WPARAM call, LPARAM argument) {
  switch (call) {
    case kRemoteShow:
      return ShowWindow(hwnd, static_cast<int>(argument));
    case kRemoteBringToTop:
      return BringWindowToTop(hwnd);
    case kRemoteSetForeground:
      return SetForegroundWindow(hwnd);
    default:
      return 0;
  }
}

// Exists for its initialiser, which registers the handler during static initialisation, before
// main; the comma expression merely supplies a value.
const bool remote_calls = (SetRemoteWindowCallHandler(&CarryOutRemoteCall), true);

// Climbs to the very end of the parent chain. Unlike TopLevelOfWindow, it does not stop at a
// pop-up that has a parent.
HWND TopLevelOf(HWND hwnd) {
  while (HWND parent = GetParent(hwnd))
    hwnd = parent;
  return hwnd;
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int command) {
  // A filled result means another process carried the call out, so nothing is done here.
  if (auto remote = CallRemoteWindow(hwnd, kRemoteShow, command))
    return static_cast<BOOL>(*remote);
  BOOL was_visible = (StyleOf(hwnd) & WS_VISIBLE) ? TRUE : FALSE;
  // Every command except SW_HIDE just sets WS_VISIBLE. The old state is read first because it is
  // the return value.
  SetStyleBits(hwnd, WS_VISIBLE, command != SW_HIDE);
  return was_visible;
}

BOOL BringWindowToTop(HWND hwnd) {
  if (auto remote = CallRemoteWindow(hwnd, kRemoteBringToTop, 0))
    return static_cast<BOOL>(*remote);
  if (!SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
    return FALSE;
  // SetWindowPos has put the window first in the list, but Restack leaves top-level widgets alone,
  // so the widget is raised here. That lifts it over the windows it owns, which is why
  // KeepOwnedAbove has to come after the raise.
  ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    if (QWidget* widget = WidgetOf(hwnd))
      widget->raise();
    KeepOwnedAbove(hwnd);
    return 0;
  });
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (auto remote = CallRemoteWindow(hwnd, kRemoteSetForeground, 0))
    return static_cast<BOOL>(*remote);
  if (!ui::FindWindowState(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const HWND top = TopLevelOf(hwnd);
  // Read before it is overwritten; the check for WM_ACTIVATEAPP below needs the old value.
  const HWND previous = SharedForegroundWindow();
  DWORD previous_process = 0;
  if (previous)
    GetWindowThreadProcessId(previous, &previous_process);
  SetSharedForegroundWindow(top);
  ui::OnWindowThread(top, [=]() -> LRESULT {
    if (QWidget* widget = WidgetOf(top)) {
      widget->raise();
      widget->activateWindow();
    }
    KeepOwnedAbove(top);
    return 0;
  });
  // With no earlier foreground window the process id stays 0, which differs from ours, so the
  // message is sent then as well. Moving the foreground between two windows of this process sends
  // nothing.
  if (previous_process != GetCurrentProcessId())
    SendMessage(top, WM_ACTIVATEAPP, TRUE, 0);
  return TRUE;
}

HWND GetForegroundWindow() {
  const HWND foreground = SharedForegroundWindow();
  // The shared record can outlast its window; a handle that is no longer a window is reported as
  // null.
  return foreground && IsWindow(foreground) ? foreground : nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
  // Each window up the parent chain must have WS_VISIBLE, so a control with the bit set in a
  // hidden dialog is not visible. Null skips the loop and gives FALSE.
  for (HWND at = hwnd; at; at = GetParent(at)) {
    if (!IsWindow(at) || !(StyleOf(at) & WS_VISIBLE))
      return FALSE;
  }
  return hwnd ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  DWORD style = StyleOf(hwnd);
  SetStyleBits(hwnd, WS_DISABLED, !enable);
  // Sent only on a real change, and after the style is set, so the handler already sees the new
  // state. Enabling a disabled window compares true with false and sends; enabling an enabled one
  // compares true with true and does not.
  if (!!enable != !(style & WS_DISABLED))
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return (style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  // Asks the window's own bit only: a control in a disabled dialog still counts as enabled.
  return IsWindow(hwnd) && !(StyleOf(hwnd) & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  return static_cast<BOOL>(ui::OnWindowThread(
      hwnd, [=] { return PlaceWindow(hwnd, insert_after, x, y, cx, cy, flags); }));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // The null insert_after would mean HWND_TOP, but SWP_NOZORDER makes it ignored. The repaint
  // argument has no effect.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* batch = new DeferredBatch;
  // The count only reserves room; a batch may take more moves than announced, and 0 is allowed.
  batch->moves.reserve(static_cast<std::size_t>(count));
  return reinterpret_cast<HDWP>(batch);
}

HDWP DeferWindowPos(HDWP batch,
                    HWND hwnd,
                    HWND insert_after,
                    int x,
                    int y,
                    int cx,
                    int cy,
                    UINT flags) {
  if (!batch || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only recorded here. No window moves and no message is sent before EndDeferWindowPos.
  reinterpret_cast<DeferredBatch*>(batch)->moves.push_back(
      WINDOWPOS{hwnd, insert_after, x, y, cx, cy, flags});
  return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
  if (!batch) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Takes ownership, so the batch is freed on return and its handle must not be used again.
  std::unique_ptr<DeferredBatch> moves(reinterpret_cast<DeferredBatch*>(batch));
  BOOL all = TRUE;
  // The moves are made one by one in the order they were added, each with its own messages. A
  // failed one, such as for a window destroyed since, makes the result FALSE but does not stop the
  // rest.
  for (const WINDOWPOS& pos : moves->moves) {
    if (!SetWindowPos(pos.hwnd, pos.hwndInsertAfter, pos.x, pos.y, pos.cx, pos.cy, pos.flags))
      all = FALSE;
  }
  return all;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return static_cast<BOOL>(ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    QWidget* widget = WidgetOf(hwnd);
    if (!widget || !rect) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Measured from the widget's top, menu bar included, whereas Origin starts below the menu bar.
    // Right and bottom lie one past the last pixel.
    QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    *rect =
        RECT{origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height()};
    return TRUE;
  }));
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  RECT window{};
  if (!rect || !GetWindowRect(hwnd, &window))
    return FALSE;
  // The menu bar's height comes off the bottom: a window of 640 by 480 with a 24 pixel menu bar
  // has the client rectangle 0, 0, 640, 456. A window lower than its menu bar gets height 0.
  int below_menu = 0;
  ui::RunOnGuiThread([&] { below_menu = ui::ClientTop(hwnd); });
  *rect = RECT{0, 0, window.right - window.left,
               std::max(0, static_cast<int>(window.bottom - window.top) - below_menu)};
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  QPoint delta;
  // The shift is the origin of from minus the origin of to. With from at (100, 50) and to at (30,
  // 20) it is (70, 30), so the point (5, 5) becomes (75, 35).
  ui::RunOnGuiThread(
      [&] { delta = (from ? Origin(from) : QPoint()) - (to ? Origin(to) : QPoint()); });
  for (UINT i = 0; i < count; ++i) {
    points[i].x += delta.x();
    points[i].y += delta.y();
  }
  // The horizontal shift is in the low word and the vertical in the high word. The masks keep a
  // negative horizontal shift from spilling into the high word.
  return static_cast<int>((delta.x() & 0xFFFF) | ((delta.y() & 0xFFFF) << 16));
}

namespace {

bool Contains(HWND hwnd, POINT screen) {
  RECT rect{};
  // The right and bottom edges are outside, so a point on the border of two adjoining windows
  // belongs to just one of them.
  return GetWindowRect(hwnd, &rect) && screen.x >= rect.left && screen.x < rect.right &&
         screen.y >= rect.top && screen.y < rect.bottom;
}

bool IsTransparentAt(HWND hwnd, POINT screen) {
  return SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT;
}

// Returns a copy, topmost first, so callers can send messages while walking it even if a handler
// changes the real list. A null parent stands for the top-level windows.
std::vector<HWND> ChildrenInZOrder(HWND parent) {
  std::vector<HWND> children;
  ui::RunOnGuiThread([&] {
    if (!parent)
      children = ui::TopLevelWindows();
    else if (ui::WindowState* state = ui::FindWindowState(parent))
      children = state->children;
  });
  return children;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
  HWND found = nullptr;
  for (HWND candidate : ChildrenInZOrder(nullptr)) {
    // A top-level window needs only to be visible and hold the point; the enabled state and the
    // hit test are asked of children alone. A disabled dialog is therefore still found.
    if (IsWindowVisible(candidate) && Contains(candidate, point)) {
      found = candidate;
      break;
    }
  }
  // Each round goes one level down, to the topmost child that qualifies, and starts over with that
  // child's children. It ends when no child qualifies. The hit test comes last because it sends a
  // message.
  for (bool deeper = found != nullptr; deeper;) {
    deeper = false;
    for (HWND child : ChildrenInZOrder(found)) {
      if (IsWindowVisible(child) && IsWindowEnabled(child) && Contains(child, point) &&
          !IsTransparentAt(child, point)) {
        found = child;
        deeper = true;
        break;
      }
    }
  }
  return found;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  RECT client{};
  if (!GetClientRect(parent, &client) || point.x < client.left || point.x >= client.right ||
      point.y < client.top || point.y >= client.bottom)
    return nullptr;
  // The caller's point is relative to the parent's client area, but Contains compares with screen
  // rectangles.
  POINT screen = point;
  ClientToScreen(parent, &screen);
  for (HWND child : ChildrenInZOrder(parent)) {
    // Each flag tests the child's own style. With CWP_ALL, which is 0, no child is skipped. Only
    // direct children are looked at.
    if (((flags & CWP_SKIPINVISIBLE) && !(StyleOf(child) & WS_VISIBLE)) ||
        ((flags & CWP_SKIPDISABLED) && (StyleOf(child) & WS_DISABLED)) ||
        ((flags & CWP_SKIPTRANSPARENT) &&
         (GetWindowLongPtr(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT)))
      continue;
    if (Contains(child, screen))
      return child;
  }
  return parent;
}

BOOL GetCursorPos(POINT* point) {
  if (!point)
    return FALSE;
  ui::RunOnGuiThread([&] { *point = ui::LastCursorPosition(); });
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  // Checked here because MapWindowPoints would take a null window for the screen and return the
  // point unshifted.
  if (!IsWindow(hwnd) || !point)
    return FALSE;
  MapWindowPoints(nullptr, hwnd, point, 1);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  if (!IsWindow(hwnd) || !point)
    return FALSE;
  MapWindowPoints(hwnd, nullptr, point, 1);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // Left empty when rect is null, which means the whole window.
  std::optional<RECT> area;
  if (rect)
    area = *rect;
  return static_cast<BOOL>(ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
      return FALSE;
    if (ui::WindowState* state = ui::FindWindowState(hwnd)) {
      state->invalid = true;
      // Once asked for, the erase stays pending: a later call without it does not take it back.
      state->erase = state->erase || erase;
    }
    if (area)
      widget->update(
          QRect(area->left, area->top, area->right - area->left, area->bottom - area->top));
    else
      widget->update();
    return TRUE;
  }));
}

BOOL UpdateWindow(HWND hwnd) {
  return static_cast<BOOL>(ui::OnWindowThread(hwnd, [=]() -> LRESULT {
    ui::WindowState* state = ui::FindWindowState(hwnd);
    if (!state || !state->widget)
      return FALSE;
    ui::UpdateNow(*state);
    return TRUE;
  }));
}

// Null does not clear the focus here; it only returns the present holder. Focusing the window that
// already has it sends no messages.
HWND SetFocus(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = GetFocus();
  if (!hwnd || previous == hwnd)
    return previous;
  ui::OnWindowThread(hwnd, [=] {
    if (QWidget* widget = WidgetOf(hwnd))
      widget->setFocus(Qt::OtherFocusReason);
    // Set before the messages below, so a handler that calls GetFocus already gets the new window.
    focus_window = hwnd;
    // Each dialog the control is in remembers it, to give the focus back to it later.
    for (HWND at = GetParent(hwnd); at; at = GetParent(at)) {
      ui::WindowState* state = ui::FindWindowState(at);
      if (!state)
        break;
      if (state->kind == ui::WindowKind::kDialog)
        state->focus_child = hwnd;
      // Stops at the first parent that is a window of its own, so a dialog further up does not
      // remember a control of a pop-up.
      if (state->widget && state->widget->isWindow())
        break;
    }
    if (previous)
      SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return 0;
  });
  return previous;
}

HWND GetFocus() {
  HWND focus = nullptr;
  ui::RunOnGuiThread([&] {
    if (focus_window && !ui::FindWindowState(focus_window))
      focus_window = nullptr;
    focus = focus_window;
  });
  return focus;
}

HWND GetActiveWindow() {
  HWND focus = GetFocus();
  // Worked out from the focus: the end of the parent chain above the focused window, or null when
  // nothing has the focus.
  while (focus && GetParent(focus))
    focus = GetParent(focus);
  return focus;
}

HWND GetWindow(HWND hwnd, UINT command) {
  HWND found = nullptr;
  ui::OnWindowThread(hwnd, [&]() -> LRESULT {
    // The owner and the first child come from the window's own state; the remaining commands need
    // the sibling list.
    if (command == GW_OWNER) {
      ui::WindowState* state = ui::FindWindowState(hwnd);
      found = state ? state->owner : nullptr;
      return 0;
    }
    if (command == GW_CHILD) {
      ui::WindowState* state = ui::FindWindowState(hwnd);
      found = state && !state->children.empty() ? state->children.front() : nullptr;
      return 0;
    }
    auto* siblings = ui::SiblingsOf(hwnd);
    if (!siblings || siblings->empty())
      return 0;
    // Next means one further back in z-order and previous one nearer the front. Past either end,
    // or for an unknown command, the result stays null.
    auto at = std::find(siblings->begin(), siblings->end(), hwnd);
    if (command == GW_HWNDFIRST)
      found = siblings->front();
    else if (command == GW_HWNDLAST)
      found = siblings->back();
    else if (command == GW_HWNDNEXT && at != siblings->end() && at + 1 != siblings->end())
      found = *(at + 1);
    else if (command == GW_HWNDPREV && at != siblings->end() && at != siblings->begin())
      found = *(at - 1);
    return 0;
  });
  return found;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children;
  ui::OnWindowThread(dialog, [&]() -> LRESULT {
    if (ui::WindowState* state = ui::FindWindowState(dialog))
      children = state->children;
    return 0;
  });
  if (children.empty())
    return nullptr;
  if (previous)
    std::reverse(children.begin(), children.end());
  auto start = std::find(children.begin(), children.end(), control);
  // Starts just after control, or at the first child when control is null or not a direct child.
  // For A, B, C and control B the order tried is C, A, B; with previous set the list is C, B, A
  // and the order is A, C, B.
  std::size_t first = start == children.end() ? 0 : (start - children.begin()) + 1;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // The modulo wraps past the end. The last one tried is control itself, so it is returned when
    // it is the only tab stop.
    HWND candidate = children[(first + i) % children.size()];
    if (IsTabStop(candidate))
      return candidate;
  }
  return nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  // Starts at the parent, so a window is not its own child; grandchildren and deeper count.
  for (HWND at = GetParent(hwnd); at; at = GetParent(at)) {
    if (at == parent)
      return TRUE;
  }
  return FALSE;
}

namespace {

// False once `proc` asked to stop.
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
  // All children are collected before proc is called, as proc may destroy or reorder windows and a
  // walk from sibling to sibling would lose its place.
  std::vector<HWND> children;
  for (HWND child = FindWindowEx(parent, nullptr, nullptr, nullptr); child;
       child = FindWindowEx(parent, child, nullptr, nullptr))
    children.push_back(child);
  for (HWND child : children) {
    // Skips windows destroyed by an earlier call. Each child's descendants come before its next
    // sibling, and a stop at any depth ends the whole walk.
    if (IsWindow(child) && (!proc(child, lparam) || !EnumDescendants(child, proc, lparam)))
      return false;
  }
  return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
  EnumDescendants(parent, proc, lparam);
  // TRUE even when proc stopped the walk early.
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child = FindWindowEx(dialog, nullptr, nullptr, nullptr); child;
       child = FindWindowEx(dialog, child, nullptr, nullptr)) {
    // Only direct children are searched, and with duplicate ids the first one found wins.
    if (GetWindowLongPtr(child, GWLP_ID) == id)
      return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, char* text, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // A missing control leaves an empty string, so the caller's buffer is always terminated if it
    // has room.
    if (text && size > 0)
      text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowText(item, text, size));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item)
    return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  // TRUE says that the control exists, not that it took the state.
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // A missing control reads as 0, the same as BST_UNCHECKED.
  return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, message, wparam, lparam) : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  const ui::DialogUnits stock = ui::DialogUnitsOf(ui::StockLogFont());
  // The stock font's units serve a dialog that has no units of its own, that is, whose unit_x is
  // not above 0.
  double unit_x = stock.x, unit_y = stock.y;
  if (!rect || !ui::OnWindowThread(dialog, [&]() -> LRESULT {
        ui::WindowState* state = ui::FindWindowState(dialog);
        if (!state)
          return FALSE;
        if (state->unit_x > 0) {
          unit_x = state->unit_x;
          unit_y = state->unit_y;
        }
        return TRUE;
      }))
    return FALSE;
  // A unit is in pixels and may be fractional; lround goes to the nearest pixel, halves away from
  // zero. At 1.75 pixels per unit, 50 units are 87.5 and become 88.
  auto px = [](LONG units, double unit) { return static_cast<LONG>(std::lround(units * unit)); };
  *rect = RECT{px(rect->left, unit_x), px(rect->top, unit_y), px(rect->right, unit_x),
               px(rect->bottom, unit_y)};
  return TRUE;
}

SHORT GetKeyState(int virtual_key) {
  if (virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU) {
    bool held = false;
    ui::RunOnGuiThread([&] { held = ui::ModifierHeld(virtual_key); });
    // 0x8000 sets the sign bit of a SHORT, giving -32768. The toggle bit is not reported, and keys
    // other than these modifiers and the three mouse buttons read as 0.
    return held ? static_cast<SHORT>(0x8000) : 0;
  }
  Qt::MouseButton button = virtual_key == VK_LBUTTON   ? Qt::LeftButton
                           : virtual_key == VK_RBUTTON ? Qt::RightButton
                           : virtual_key == VK_MBUTTON ? Qt::MiddleButton
                                                       : Qt::NoButton;
  if (button == Qt::NoButton)
    return 0;
  bool down = false;
  ui::RunOnGuiThread([&] { down = QGuiApplication::mouseButtons() & button; });
  return down ? static_cast<SHORT>(0x8000) : 0;
}

}  // namespace win

namespace ui {

std::vector<win::HWND> RadioButtonsOfGroup(win::HWND member) {
  std::vector<win::HWND> siblings;
  OnWindowThread(member, [&]() -> win::LRESULT {
    if (std::vector<win::HWND>* all = SiblingsOf(member))
      siblings = *all;
    return 0;
  });
  auto at = std::find(siblings.begin(), siblings.end(), member);
  if (at == siblings.end())
    return {};
  // Goes back to the nearest sibling with WS_GROUP, member included, or to the first sibling when
  // there is none.
  while (at != siblings.begin() && !(win::StyleOf(*at) & win::WS_GROUP))
    --at;
  std::vector<win::HWND> group;
  for (auto it = at; it != siblings.end(); ++it) {
    // The next WS_GROUP starts another group; the first window is exempt because its own bit
    // opened this one. With WS_GROUP on A and D among A, B, C, D, member C gives the span A, B, C.
    if (it != at && (win::StyleOf(*it) & win::WS_GROUP))
      break;
    char class_name[16] = {};
    win::GetClassName(*it, class_name, sizeof class_name);
    // The low four bits hold one number and not separate flags, so the type is compared as a
    // whole. Group boxes and check boxes, also of class Button, are left out this way.
    const win::DWORD type = win::StyleOf(*it) & win::BS_TYPEMASK;
    if (std::string_view(class_name) == "Button" &&
        (type == win::BS_RADIOBUTTON || type == win::BS_AUTORADIOBUTTON))
      group.push_back(*it);
  }
  return group;
}

}  // namespace ui

/*
 * Runs a nested message loop in which the next click picks a help topic. Enter pumps events until
 * a flag changes or the sheet goes. Messages arrive meanwhile through PreTranslate, which hands
 * them to ProcessHelpMessage; that stores the chosen context and ends the mode by returning false,
 * and Enter then sends the context to the sheet. OnCommand is the other way out: it sends the help
 * request itself and leaves the stored context empty.
 */
#include "wizard/app/context_help_mode.h"

#include "platform/res/image.h"
#include "platform/ui/gui.h"
#include "platform/ui/help.h"
#include "platform/ui/input.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/user.h"
#include "platform/ui/wnd.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace {

constexpr win::UINT kContextHelpCommand = 57669;  // ID_CONTEXT_HELP
constexpr win::UINT kDefaultHelpCommand = 57671;  // ID_DEFAULT_HELP
constexpr win::UINT kWmSysCommand = 0x0112;
constexpr win::UINT kWmMouseLast = 0x020D;
constexpr win::UINT kWmNcMouseLast = 0x00A9;
constexpr int kHitMenu = 5;       // HTMENU
constexpr int kHitSysMenu = 3;    // HTSYSMENU
constexpr int kHitLastCode = 21;  // HTHELP
constexpr win::DWORD kHitTestContextBase = 0x40000;
constexpr win::DWORD kPollMs = 10;

bool IsClientMouse(win::UINT message) {
  return message >= win::WM_MOUSEMOVE && message <= kWmMouseLast;
}

bool IsNonClientMouse(win::UINT message) {
  return message >= win::WM_NCMOUSEMOVE && message <= kWmNcMouseLast;
}

bool IsKey(win::UINT message) {
  return message >= win::WM_KEYFIRST && message <= win::WM_KEYLAST;
}

void ShowCursor(const char* cursor) {
  win::SetCursor(win::LoadCursor(nullptr, cursor));
}

win::HWND TopLevelOf(win::HWND window) {
  // For an owned popup GetParent answers the owner, so the climb can pass from a popup to the
  // window that owns it.
  while (win::HWND parent = win::GetParent(window))
    window = parent;
  return window;
}

}  // namespace

ContextHelpMode& ContextHelpMode::Instance() {
  static auto* mode = new ContextHelpMode;
  return *mode;
}

void ContextHelpMode::Enter(mfc::CWnd* sheet) {
  // Enter pumps messages, so it can be reached again from inside its own loop; a second run would
  // reset the state the first one is using.
  if (active_)
    return;
  active_ = true;
  control_hit_ = false;
  finished_ = false;
  context_.reset();
  // The handle is kept, not the object, so that IsWindow can still tell after the loop whether the
  // window is there.
  sheet_ = sheet->m_hWnd;
  ShowCursor(win::IDC_HELP);
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  SetHelpCapture(cursor, nullptr);
  // The user's input comes through the sheet's pre-translation meanwhile. A sheet that was
  // closed ends the mode, so that its own modal run can end.
  const auto* property_sheet = dynamic_cast<const mfc::CPropertySheet*>(sheet);
  while (active_ && !finished_ && win::IsWindow(sheet_) &&
         !(property_sheet && property_sheet->IsEnded())) {
    ui::ProcessPendingEvents();
    win::Sleep(kPollMs);
  }
  active_ = false;
  if (!win::IsWindow(sheet_))
    return;
  // No window keeps the capture the mode took.
  win::SetCapture(sheet_);
  win::ReleaseCapture();
  // Sent only after active_ is cleared, so a command that arises from the help call is no longer
  // caught by OnCommand.
  if (context_)
    win::SendMessage(sheet_, kCommandHelp, 0, static_cast<win::LPARAM>(*context_));
}

bool ContextHelpMode::PreTranslate(win::MSG* message,
                                   const std::function<bool(win::MSG*)>& accelerators) {
  if (!active_ || finished_)
    return false;
  bool deliver = false;
  if (!ProcessHelpMessage(*message, &deliver)) {
    // The message that ends the mode is swallowed too, so the click that chose a control does not
    // also press it.
    finished_ = true;
    return true;
  }
  if (!IsKey(message->message) && message->message != kWmSysCommand)
    return !deliver;
  // A key: the capture is let go while it is translated, then taken again where the mouse is.
  if (win::GetCapture() == sheet_)
    win::ReleaseCapture();
  const bool translated = accelerators(message);
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  // An accelerator's command may have ended the mode through OnCommand; the capture must not be
  // taken back then.
  if (active_)
    SetHelpCapture(cursor, nullptr);
  const bool system = message->message == win::WM_SYSKEYDOWN ||
                      message->message == win::WM_SYSKEYUP || message->message == win::WM_SYSCHAR ||
                      message->message == kWmSysCommand;
  // A plain key is swallowed even when it matches no accelerator, while an untranslated
  // WM_SYSKEYDOWN returns false and goes on.
  return translated || !system;
}

bool ContextHelpMode::ProcessHelpMessage(const win::MSG& message, bool* deliver) {
  const win::UINT id = message.message;
  if (id == kExitHelpMode || (id == win::WM_KEYDOWN && message.wParam == win::VK_ESCAPE))
    return false;
  if (IsKey(id) || id == kWmSysCommand)
    return true;
  // Anything but mouse and key input, such as painting and timers, must go on or the windows would
  // freeze during the mode.
  if (!IsClientMouse(id) && !IsNonClientMouse(id)) {
    *deliver = true;
    return true;
  }
  // Non-client messages already carry screen coordinates; client ones are converted below. The
  // macros keep the sign, which matters on a monitor left of or above the primary one.
  win::POINT point{win::GET_X_LPARAM(message.lParam), win::GET_Y_LPARAM(message.lParam)};
  if (IsClientMouse(id))
    win::ClientToScreen(message.hwnd, &point);
  win::HWND window = nullptr;
  const Place place = SetHelpCapture(point, &window);
  if (place == Place::kOutside)
    *deliver = true;
  if (place != Place::kInside || id != win::WM_LBUTTONDOWN)
    return true;
  // With the capture held, a press on the caption also arrives as a client message, so the window
  // under the mouse is asked which of its parts was hit.
  const auto hit = static_cast<int>(
      win::SendMessage(window, win::WM_NCHITTEST, 0, win::MAKELPARAM(point.x, point.y)));
  if (hit == win::HTCLIENT) {
    context_ = ContextAt(window, point);
  } else if (hit == kHitMenu || hit == kHitSysMenu) {
    // The menu opens as it would outside the mode; the mode goes on.
    win::ReleaseCapture();
    *deliver = true;
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    SetHelpCapture(cursor, nullptr);
    return true;
  } else {
    // A press on the caption, hit code 2, gives 0x40002. Codes outside 0 to 21 give 0xFFFFFFFF.
    context_ = hit >= 0 && hit <= kHitLastCode ? kHitTestContextBase + static_cast<win::DWORD>(hit)
                                               : static_cast<win::DWORD>(-1);
  }
  return false;
}

ContextHelpMode::Place ContextHelpMode::SetHelpCapture(win::POINT point, win::HWND* window) {
  const win::HWND hit = win::WindowFromPoint(point);
  const win::HWND active = win::GetActiveWindow();
  // Gives up the capture only when the sheet holds it, so one held by another window is left
  // alone.
  auto release = [this] {
    if (win::GetCapture() == sheet_)
      win::ReleaseCapture();
  };
  if (window)
    *window = hit;
  if (!active || !hit) {
    release();
    ShowCursor(win::IDC_ARROW);
    return Place::kOutside;
  }
  // kNone neither delivers the message nor picks a topic, and the cursor is left as it is.
  if (win::GetWindowThreadProcessId(hit, nullptr) != win::GetCurrentThreadId()) {
    release();
    return Place::kNone;
  }
  if (!IsDescendant(sheet_, hit)) {
    release();
    return Place::kOutside;
  }
  if (TopLevelOf(hit) != active)
    return Place::kNone;
  if (win::GetCapture() != sheet_)
    win::SetCapture(sheet_);
  ShowCursor(win::IDC_HELP);
  return Place::kInside;
}

bool ContextHelpMode::IsDescendant(win::HWND ancestor, win::HWND window) {
  for (win::HWND at = window; at;) {
    if (at == ancestor)
      return true;
    win::HWND parent = win::GetParent(at);
    // At a top-level window the walk goes on to the owner, so dialogs and popups owned by the
    // ancestor count as its descendants.
    at = parent ? parent : win::GetWindow(at, win::GW_OWNER);
  }
  return false;
}

std::optional<win::DWORD> ContextHelpMode::ContextAt(win::HWND window, win::POINT point) {
  win::POINT client = point;
  win::ScreenToClient(window, &client);
  win::HWND child = win::ChildWindowFromPointEx(window, client, win::CWP_SKIPINVISIBLE);
  // The call answers null for a point outside the window, and the window itself when no child lies
  // there.
  if (!child)
    child = window;
  // No window here gives a tool hit-test; its help id stands, else its control id.
  const auto control_id = static_cast<win::DWORD>(win::GetDlgCtrlID(child));
  const win::DWORD help_id = win::GetWindowContextHelpId(child);
  control_hit_ = control_id != 0;
  return help_id ? help_id : control_id;
}

bool ContextHelpMode::OnSetCursor() {
  if (!active_)
    return false;
  ShowCursor(win::IDC_HELP);
  return true;
}

bool ContextHelpMode::OnCommand(win::UINT id, win::HWND control) {
  // The help commands themselves, 57669 to 57671, and notifications from a control are left to run
  // as usual.
  if (!active_ || control || (id >= kContextHelpCommand && id <= kDefaultHelpCommand))
    return false;
  active_ = false;
  finished_ = true;
  // A zero result means the sheet had no help for this command, so the default help is asked for
  // instead.
  if (id != 0 && win::IsWindow(sheet_) && !win::SendMessage(sheet_, kCommandHelp, 0, id))
    win::SendMessage(sheet_, win::WM_COMMAND, kDefaultHelpCommand, 0);
  return true;
}

void ContextHelpMode::AdjustWinHelp(win::ULONG_PTR* data, win::UINT* command) {
  // Only the low word of a context is kept: 0x40002 would become 2.
  if (*data != 0) {
    *data &= 0xFFFF;
    if (control_hit_)
      *command = win::HELP_CONTEXTPOPUP;
  }
  // The flag serves one help call; left set, it would turn a later, unrelated call into a popup.
  control_hit_ = false;
}

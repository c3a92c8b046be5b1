/*
 * Ties C++ window objects to window handles and runs messages through them. A handle map names the
 * object that currently answers for each window. AfxWndProc looks it up and calls its WindowProc,
 * which tries the handlers and then DefWindowProc, down to an object attached earlier, the
 * replaced procedure or the system default. SubclassWindow enters an object into this path,
 * CreateEx does so while the window is being made, and WM_NCDESTROY takes it out again. Controls
 * placed by CreateControl stay outside the map. The DDX and DDV functions at the end move dialog
 * data during UpdateData and report failure by throwing.
 */
#include "platform/ui/wnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/stream.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/ui/app.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/control_site.h"
#include "platform/ui/gui.h"
#include "platform/ui/help.h"
#include "platform/ui/input.h"
#include "platform/ui/radio_button.h"
#include "platform/ui/window_host.h"
#include "platform/win/display.h"
#include "platform/win/error.h"

namespace mfc {
namespace {

// `permanent` points to objects that others own and that were attached to their window;
// `temporary` owns the plain wrappers FromHandle makes for the remaining handles. A handle is in
// one map at most, because Attach drops the temporary entry. `lock` guards both maps and is not
// recursive, so no CWnd that still has a handle may be destroyed while it is held.
struct HandleMaps {
  std::mutex lock;
  std::map<win::HWND, CWnd*> permanent;
  std::map<win::HWND, std::unique_ptr<CWnd>> temporary;
};

// Allocated once and not freed, so that window objects destroyed during static destruction can
// still reach the maps.
HandleMaps& Maps() {
  static auto* maps = new HandleMaps;
  return *maps;
}

// Removes the entry if it still names `object`. A temporary object, or one that a later object has
// covered, must not remove the entry of the object now in charge.
void Unmap(win::HWND hwnd, const CWnd* object) {
  HandleMaps& maps = Maps();
  std::lock_guard guard(maps.lock);
  auto found = maps.permanent.find(hwnd);
  if (found != maps.permanent.end() && found->second == object)
    maps.permanent.erase(found);
}

// MFC's pre-translation of a person's input: the window's object and its parents' up to the
// top-level window.
bool PreTranslateThroughWindows(win::MSG* message) {
  // The walk needs its last window beforehand, so the topmost parent is found first and passed as
  // `stop`.
  win::HWND top = message->hwnd;
  while (win::HWND parent = win::GetParent(top))
    top = parent;
  return CWnd::WalkPreTranslateTree(top, message);
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CObject)

CWnd::CWnd() {
  // Each constructor sets the same function, so repeating it changes nothing. FromHandle
  // constructs temporaries with the map lock held, so nothing called here may take that lock.
  ui::SetPreTranslateHook(&PreTranslateThroughWindows);
}

// Destroys the window if this object is a placed control's or is the one the map names for it; a
// temporary or covered object merely lets go. The steps follow from each other: closing a control
// clears m_hWnd, and destroying a mapped window normally clears it through WM_NCDESTROY, so the
// later tests then find nothing to do. Overrides in a derived class no longer run at this point.
CWnd::~CWnd() {
  if (control_)
    DestroyWindow();
  if (m_hWnd && win::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
    DestroyWindow();
  if (m_hWnd)
    Detach();
}

// Returns the attached object if there is one, else a temporary wrapper, made on first request. A
// call that gets past the permanent map also discards wrappers of windows that no longer exist, so
// callers should not keep the pointer: a later FromHandle or an Attach to the same window can end
// its life.
CWnd* CWnd::FromHandle(win::HWND hwnd) {
  if (!hwnd)
    return nullptr;
  HandleMaps& maps = Maps();
  // Declared before the guard, hence destroyed after it. The CWnd destructor can take the same
  // lock, which would deadlock inside this scope.
  std::vector<std::unique_ptr<CWnd>> gone;  // destroyed once the lock is left
  std::lock_guard guard(maps.lock);
  if (auto found = maps.permanent.find(hwnd); found != maps.permanent.end())
    return found->second;
  for (auto it = maps.temporary.begin(); it != maps.temporary.end();) {
    if (win::IsWindow(it->first)) {
      ++it;
      continue;
    }
    // Without a handle the wrapper's destructor has nothing to destroy or detach.
    it->second->m_hWnd = nullptr;
    gone.push_back(std::move(it->second));
    it = maps.temporary.erase(it);
  }
  // The index operator inserts an empty pointer for an unknown handle, which the next test fills.
  auto& temporary = maps.temporary[hwnd];
  if (!temporary) {
    temporary = std::make_unique<CWnd>();
    temporary->m_hWnd = hwnd;
  }
  return temporary.get();
}

CWnd* CWnd::FromHandlePermanent(win::HWND hwnd) {
  HandleMaps& maps = Maps();
  std::lock_guard guard(maps.lock);
  auto found = maps.permanent.find(hwnd);
  return found == maps.permanent.end() ? nullptr : found->second;
}

// Records the object as the window's permanent one without touching the window procedure. Fails
// for a null handle or when this object already has a window. An existing permanent entry is
// overwritten, so a caller that wants to chain to the previous object must look it up first, as
// SubclassWindow does.
bool CWnd::Attach(win::HWND hwnd) {
  if (!hwnd || m_hWnd)
    return false;
  HandleMaps& maps = Maps();
  std::unique_ptr<CWnd>
      temporary;  // the window's temporary object, destroyed once the lock is left
  std::lock_guard guard(maps.lock);
  if (auto found = maps.temporary.find(hwnd); found != maps.temporary.end()) {
    temporary = std::move(found->second);
    temporary->m_hWnd = nullptr;
    maps.temporary.erase(found);
  }
  maps.permanent[hwnd] = this;
  m_hWnd = hwnd;
  return true;
}

// Gives up the handle without destroying the window or restoring its procedure. If this object was
// attached over another, the map entry goes back to that one: with B over A, detaching B makes A
// answer for the window again. Returns null if there was no window.
win::HWND CWnd::Detach() {
  win::HWND hwnd = m_hWnd;
  if (hwnd) {
    Unmap(hwnd, this);
    if (super_object_) {
      HandleMaps& maps = Maps();
      std::lock_guard guard(maps.lock);
      maps.permanent[hwnd] = super_object_;
    }
  }
  super_object_ = nullptr;
  m_hWnd = nullptr;
  return hwnd;
}

// Attaches the object and places it in front of the window's present handling. There are two ways
// to chain: over an existing object through super_object_, leaving the procedure as it is, or over
// a plain window by replacing its procedure and keeping the old one in m_pfnSuper.
bool CWnd::SubclassWindow(win::HWND hwnd) {
  // A window that already has an object (an ActiveX control's own window) keeps it: the new
  // object's default processing is the old object's.
  CWnd* previous = hwnd ? FromHandlePermanent(hwnd) : nullptr;
  if (previous == this || !Attach(hwnd))
    return false;
  // Runs with m_hWnd set but before either link of the chain exists, so default processing called
  // from an override goes to the system's DefWindowProc.
  PreSubclassWindow();
  if (previous) {
    super_object_ = previous;
    return true;
  }
  m_pfnSuper = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(AfxWndProc)));
  return true;
}

bool CWnd::SubclassDlgItem(win::UINT id, CWnd* parent) {
  win::HWND item = parent ? win::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return item && SubclassWindow(item);
}

// The procedure is put back first because Detach clears m_hWnd. An object attached over another
// has no m_pfnSuper, so for it just the map entry changes hands.
win::HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper)
    win::SetWindowLongPtr(m_hWnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

bool CWnd::CreateEx(win::DWORD ex_style,
                    const char* class_name,
                    const char* window_name,
                    win::DWORD style,
                    const win::RECT& rect,
                    CWnd* parent,
                    win::UINT id) {
  win::HWND hwnd = nullptr;
  ui::RunOnGuiThread([&] {
    ui::RegisterWindowClasses();
    // Attaches this object at WM_NCCREATE, so that messages sent later during creation already
    // reach its WindowProc. The hook belongs to the calling thread and must therefore be set
    // inside this lambda, on the thread that creates the window.
    ui::SetCreationHook([this](win::HWND created) { SubclassWindow(created); });
    // The rectangle holds edges while the call takes a size: left 10 and right 110 give a width of
    // 100. For a child window the menu argument carries the control id.
    hwnd = win::CreateWindowEx(
        ex_style, class_name ? class_name : ui::kPlainWindowClass, window_name, style, rect.left,
        rect.top, rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
        reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr, nullptr);
    // Cleared even when creation failed, or the hook would attach this object to the next window
    // the thread makes.
    ui::SetCreationHook(nullptr);
  });
  return hwnd != nullptr;
}

// Returns false if there is no window. The handle is copied because m_hWnd may be cleared while
// the window goes down.
bool CWnd::DestroyWindow() {
  win::HWND hwnd = m_hWnd;
  if (!hwnd)
    return false;
  if (control_) {
    // The window is the control's: closing the control takes it down.
    control_ = false;
    // Cleared by hand, since a placed control's object is not in the map and WM_NCDESTROY would
    // not detach it.
    m_hWnd = nullptr;
    return ui::OnWindowThread(hwnd, [hwnd] { return ui::ClosePlacedControl(hwnd) ? 1 : 0; }) != 0;
  }
  // WM_NCDESTROY detaches the object during this call, and an override of PostNcDestroy may delete
  // it, so no member is touched afterwards.
  return ui::OnWindowThread(hwnd, [hwnd] { return win::DestroyWindow(hwnd); }) != 0;
}

bool CWnd::CreateControl(const win::GUID& clsid,
                         const char* window_name,
                         win::DWORD style,
                         const win::RECT& rect,
                         CWnd* parent,
                         win::UINT id) {
  // No saved state and no licence key: the control starts out fresh.
  return CreateControl(clsid, window_name, style, rect, parent, id, nullptr, false, nullptr);
}

bool CWnd::CreateControl(const win::GUID& clsid,
                         const char* window_name,
                         win::DWORD style,
                         const win::RECT& rect,
                         CWnd* parent,
                         win::UINT id,
                         CFile* persist,
                         bool storage,
                         const char16_t* licence_key) {
  // The object must not have a window yet, and the parent must have one.
  if (m_hWnd || !parent || !parent->m_hWnd) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  // The control reads its state from a stream of the rest of the file; the file then moves past
  // what the control read.
  win::ComPtr<win::IStream> saved_state;
  win::ULONGLONG start = 0;
  if (persist) {
    start = persist->GetPosition();
    const win::ULONGLONG length = persist->GetLength();
    // A position at or past the end gives an empty buffer instead of a wrapped-around difference.
    std::vector<win::BYTE> bytes(length > start ? static_cast<std::size_t>(length - start) : 0);
    // Shrinks the buffer to what was really read, so that no zero padding reaches the control.
    bytes.resize(persist->Read(bytes.data(), static_cast<win::UINT>(bytes.size())));
    win::CreateStreamOnHGlobal(nullptr, win::TRUE, saved_state.ReleaseAndGetAddressOf());
    saved_state->Write(bytes.data(), static_cast<win::ULONG>(bytes.size()), nullptr);
    // Writing left the position at the end; the control has to read from the start.
    saved_state->Seek(win::LARGE_INTEGER{}, win::STREAM_SEEK_SET, nullptr);
  }
  const ui::ControlOrigin origin{saved_state.Get(), storage, licence_key};
  win::HWND hwnd = nullptr;
  win::DWORD error = 0;
  ui::RunOnGuiThread([&] {
    hwnd = ui::CreateControlInWindow(parent->m_hWnd, clsid, style, rect, id, origin);
    // Saved at once, because the calls that follow, or a change of thread, could hide the reason
    // for a failure. It is set again for the caller below.
    error = win::GetLastError();
    if (hwnd && window_name && *window_name)
      win::SetWindowText(hwnd, window_name);
  });
  if (persist) {
    win::ULARGE_INTEGER read{};
    // Seeking by zero from the current position reports how far the control read. With a start of
    // 100 and 24 bytes read, the file goes on at 124; if creation failed it returns to 100.
    saved_state->Seek(win::LARGE_INTEGER{}, win::STREAM_SEEK_CUR, &read);
    persist->Seek(static_cast<win::LONGLONG>(start + (hwnd ? read.QuadPart : 0)), CFile::begin);
  }
  if (!hwnd) {
    win::SetLastError(error);
    return false;
  }
  // Set directly and not through Attach: this object does not see the window's messages, and
  // FromHandlePermanent does not find it by this handle. control_ tells DestroyWindow to close the
  // control instead.
  m_hWnd = hwnd;
  control_ = true;
  return true;
}

win::IUnknown* CWnd::GetControlUnknown() const {
  return m_hWnd ? ui::PlacedControlOfWindow(m_hWnd) : nullptr;
}

win::LRESULT CWnd::SendMessage(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  return win::SendMessage(m_hWnd, message, wparam, lparam);
}

bool CWnd::PostMessage(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  return win::PostMessage(m_hWnd, message, wparam, lparam) != 0;
}

bool CWnd::ShowWindow(int command) {
  return win::ShowWindow(m_hWnd, command) != 0;
}

bool CWnd::IsWindowVisible() const {
  return win::IsWindowVisible(m_hWnd) != 0;
}

bool CWnd::EnableWindow(bool enable) {
  return win::EnableWindow(m_hWnd, enable) != 0;
}

bool CWnd::IsWindowEnabled() const {
  return win::IsWindowEnabled(m_hWnd) != 0;
}

win::DWORD CWnd::GetStyle() const {
  return static_cast<win::DWORD>(win::GetWindowLongPtr(m_hWnd, win::GWL_STYLE));
}

win::DWORD CWnd::GetExStyle() const {
  return static_cast<win::DWORD>(win::GetWindowLongPtr(m_hWnd, win::GWL_EXSTYLE));
}

// Bits are removed before others are added, so a bit in both sets ends up set: style 5, remove 4,
// add 2 gives 3. Returns false when nothing changes, and then `flags` has no effect either.
// Nonzero flags lead to a SetWindowPos that keeps size, place, z-order and activation.
bool CWnd::ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags) {
  win::DWORD style = GetStyle();
  win::DWORD changed = (style & ~remove) | add;
  if (changed == style)
    return false;
  win::SetWindowLongPtr(m_hWnd, win::GWL_STYLE, static_cast<win::LONG_PTR>(changed));
  if (flags)
    win::SetWindowPos(
        m_hWnd, nullptr, 0, 0, 0, 0,
        win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | flags);
  return true;
}

// A null `insert_after` becomes a null handle, which Win32 reads as the top of the z-order unless
// SWP_NOZORDER is given.
bool CWnd::SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, win::UINT flags) {
  return win::SetWindowPos(m_hWnd, insert_after ? insert_after->m_hWnd : nullptr, x, y, cx, cy,
                           flags) != 0;
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
  win::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(const win::RECT& rect, bool repaint) {
  MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

void CWnd::GetWindowRect(win::RECT* rect) const {
  win::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetClientRect(win::RECT* rect) const {
  win::GetClientRect(m_hWnd, rect);
}

// Treats the rectangle as two points, its top left and bottom right corners, which works because
// RECT is four consecutive LONGs. The null window stands for the screen.
void CWnd::ScreenToClient(win::RECT* rect) const {
  win::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<win::POINT*>(rect), 2);
}

void CWnd::ClientToScreen(win::RECT* rect) const {
  win::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<win::POINT*>(rect), 2);
}

// Centers over the given owner, else the window's own owner; if neither exists or the chosen one
// is hidden, over the screen. A 400 by 300 window on a 1920 by 1080 screen goes to 760, 390. A
// window larger than its owner extends past it equally on both sides.
void CWnd::CenterWindow(CWnd* alternate_owner) {
  win::RECT area{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN),
                 win::GetSystemMetrics(win::SM_CYSCREEN)};
  win::HWND around = alternate_owner ? alternate_owner->m_hWnd : nullptr;
  if (!around)
    around = win::GetWindow(m_hWnd, win::GW_OWNER);
  if (around && win::IsWindowVisible(around))
    win::GetWindowRect(around, &area);
  win::RECT own{};
  GetWindowRect(&own);
  int width = own.right - own.left, height = own.bottom - own.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  // The position was worked out in screen coordinates, but a child window is placed in its
  // parent's client coordinates.
  if (win::HWND parent = win::GetParent(m_hWnd)) {
    win::POINT point{x, y};
    win::ScreenToClient(parent, &point);
    x = point.x;
    y = point.y;
  }
  SetWindowPos(nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CWnd::SetWindowText(const char* text) {
  win::SetWindowText(m_hWnd, text);
}

std::string CWnd::GetWindowText() const {
  // One extra character leaves room for the terminator; the resize then cuts the string to the
  // count copied. For a text of 5 the buffer is 6 and the result 5.
  std::string text(static_cast<std::size_t>(win::GetWindowTextLength(m_hWnd)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      win::GetWindowText(m_hWnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

CWnd* CWnd::GetDlgItem(int id) const {
  return FromHandle(win::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const {
  return win::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetDlgItemText(int id, const char* text) {
  win::SetDlgItemText(m_hWnd, id, text);
}

std::string CWnd::GetDlgItemText(int id) const {
  CWnd* item = GetDlgItem(id);
  return item ? item->GetWindowText() : std::string();
}

void CWnd::CheckDlgButton(int id, win::UINT check) {
  win::CheckDlgButton(m_hWnd, id, check);
}

win::UINT CWnd::IsDlgButtonChecked(int id) const {
  return win::IsDlgButtonChecked(m_hWnd, id);
}

CWnd* CWnd::GetParent() const {
  return FromHandle(win::GetParent(m_hWnd));
}

// Records a handle in this object alone; the window's real owner stays unchanged. GetOwner prefers
// this handle, then the window's owner, then its parent.
void CWnd::SetOwner(CWnd* owner) {
  m_hWndOwner = owner ? owner->m_hWnd : nullptr;
}

CWnd* CWnd::GetOwner() const {
  if (m_hWndOwner)
    return FromHandle(m_hWndOwner);
  win::HWND owner = win::GetWindow(m_hWnd, win::GW_OWNER);
  return FromHandle(owner ? owner : win::GetParent(m_hWnd));
}

CWnd* CWnd::SetFocus() {
  return FromHandle(win::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
  return FromHandle(win::GetFocus());
}

win::HICON CWnd::SetIcon(win::HICON icon, bool big) {
  return reinterpret_cast<win::HICON>(SendMessage(
      win::WM_SETICON, big ? win::ICON_BIG : win::ICON_SMALL, reinterpret_cast<win::LPARAM>(icon)));
}

win::HICON CWnd::GetIcon(bool big) const {
  return reinterpret_cast<win::HICON>(
      win::SendMessage(m_hWnd, win::WM_GETICON, big ? win::ICON_BIG : win::ICON_SMALL, 0));
}

void CWnd::Invalidate(bool erase) {
  win::InvalidateRect(m_hWnd, nullptr, erase);
}

bool CWnd::RedrawWindow(const win::RECT* rect, void* region, win::UINT flags) {
  return win::RedrawWindow(m_hWnd, rect, region, flags);
}

void CWnd::InvalidateRect(const win::RECT* rect, bool erase) {
  win::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::UpdateWindow() {
  win::UpdateWindow(m_hWnd);
}

win::UINT_PTR CWnd::SetTimer(win::UINT_PTR id, win::UINT elapse) {
  return win::SetTimer(m_hWnd, id, elapse, nullptr);
}

bool CWnd::KillTimer(win::UINT_PTR id) {
  return win::KillTimer(m_hWnd, id) != 0;
}

// Runs DoDataExchange in the chosen direction and turns a CUserException, as thrown by
// CDataExchange::Fail, into false. Other exceptions pass through. Values transferred before the
// failure keep their new contents.
bool CWnd::UpdateData(bool save_and_validate) {
  CDataExchange exchange(this, save_and_validate);
  try {
    DoDataExchange(&exchange);
  } catch (const CUserException&) {
    return false;
  }
  return true;
}

// Offers known messages to their handlers. A case that breaks goes on to default processing; one
// that returns has dealt with the message.
win::LRESULT CWnd::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_COMMAND:
      if (OnCommand(wparam, lparam))
        return 0;
      break;
    case win::WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(reinterpret_cast<win::WINDOWPOS*>(lparam));
      break;
    case win::WM_TIMER:
      OnTimer(wparam);
      // Returns here because OnTimer does the default processing itself; breaking would run it
      // twice.
      return 0;
    case win::WM_NOTIFY: {
      win::LRESULT result = 0;
      // OnNotify reads the header behind `lparam`, so a null one goes straight to default
      // processing.
      if (lparam && OnNotify(wparam, lparam, &result))
        return result;
      break;
    }
    case win::WM_DESTROY:
      OnDestroy();
      break;
    case WM_REFLECT_BASE + win::WM_NOTIFY:
    case WM_REFLECT_BASE + win::WM_COMMAND: {
      // A notification of this window's own, reflected back to it by the window it went to.
      win::LRESULT result = 0;
      // A reflected WM_NOTIFY needs its header, while WM_COMMAND carries a handle that may be
      // null. Subtracting the base restores the original message number.
      if (lparam || message == WM_REFLECT_BASE + win::WM_COMMAND)
        OnChildNotify(message - WM_REFLECT_BASE, wparam, lparam, &result);
      return result;
    }
    default:
      break;
  }
  return DefWindowProc(message, wparam, lparam);
}

// Takes one step down the chain. With B over A, B's default is A's whole WindowProc, whose own
// default is the procedure A replaced. An object with neither link uses the system default.
win::LRESULT CWnd::DefWindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (super_object_)
    return super_object_->WindowProc(message, wparam, lparam);
  if (m_pfnSuper)
    return win::CallWindowProc(m_pfnSuper, m_hWnd, message, wparam, lparam);
  return win::DefWindowProc(m_hWnd, message, wparam, lparam);
}

bool CWnd::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  // A control's notification is first reflected to the control's object.
  const auto control = reinterpret_cast<win::HWND>(lparam);
  // Looks for attached objects alone: a temporary one is a plain CWnd, whose OnChildNotify
  // declines. A null handle, as a menu command has, is left unhandled here.
  CWnd* child = control ? FromHandlePermanent(control) : nullptr;
  win::LRESULT result = 0;
  return child && child != this && child->OnChildNotify(win::WM_COMMAND, wparam, lparam, &result);
}

// The control's own object gets the first chance, then OnCmdMsg. Its code argument packs the
// notification code in the low word and WM_NOTIFY (0x4E) in the high word: code -2 becomes
// 0x004EFFFE.
bool CWnd::OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  if (CWnd* child = FromHandlePermanent(header->hwndFrom);
      child && child != this && child->OnChildNotify(win::WM_NOTIFY, wparam, lparam, result))
    return true;
  return OnCmdMsg(static_cast<win::UINT>(header->idFrom),
                  static_cast<int>(win::MAKEWPARAM(static_cast<win::WORD>(header->code),
                                                   static_cast<win::WORD>(win::WM_NOTIFY))),
                  const_cast<win::NMHDR*>(header));
}

bool CWnd::OnChildNotify(win::UINT, win::WPARAM, win::LPARAM, win::LRESULT*) {
  return false;
}

bool CWnd::OnCmdMsg(win::UINT, int, void*) {
  return false;
}

void CWnd::SetRedraw(bool redraw) {
  SendMessage(win::WM_SETREDRAW, redraw ? 1 : 0, 0);
}

CWnd* CWnd::SetCapture() {
  return FromHandle(win::SetCapture(m_hWnd));
}

int CWnd::GetScrollPos(int bar) const {
  return win::GetScrollPos(m_hWnd, bar);
}

int CWnd::SetScrollPos(int bar, int position, bool redraw) {
  return win::SetScrollPos(m_hWnd, bar, position, redraw);
}

void CWnd::ShowScrollBar(win::UINT bar, bool show) {
  win::ShowScrollBar(m_hWnd, static_cast<int>(bar), show);
}

void CWnd::BeginWaitCursor() {
  ui::BeginWaitCursor();
}

void CWnd::EndWaitCursor() {
  ui::EndWaitCursor();
}

void CWnd::OnWindowPosChanging(win::WINDOWPOS*) {}

// As the system's default: a subclassed control's own procedure still runs its timers.
void CWnd::OnTimer(win::UINT_PTR id) {
  // Must not be WindowProc, which would call OnTimer again without end.
  DefWindowProc(win::WM_TIMER, id, 0);
}

void CWnd::PreSubclassWindow() {}

void CWnd::WinHelp(win::ULONG_PTR data, win::UINT command) {
  win::WinHelp(m_hWnd, AfxGetHelpFilePath().c_str(), command, data);
}

bool CWnd::PreTranslateMessage(win::MSG*) {
  return false;
}

// Offers the message to each attached object from the message's window upward until one takes it.
// `stop` is tested after its object was asked, so it is included.
bool CWnd::WalkPreTranslateTree(win::HWND stop, win::MSG* message) {
  for (win::HWND hwnd = message->hwnd; hwnd; hwnd = win::GetParent(hwnd)) {
    CWnd* object = FromHandlePermanent(hwnd);
    if (object && object->PreTranslateMessage(message))
      return true;
    if (hwnd == stop)
      break;
  }
  return false;
}

void CWnd::OnDestroy() {}

// Called when the object is already detached and AfxWndProc has finished with it, so an override
// may delete the object.
void CWnd::PostNcDestroy() {}

void CWnd::DoDataExchange(CDataExchange*) {}

// The procedure SubclassWindow installs. A window without an attached object gets the system
// default. The object is used again after WindowProc just for WM_NCDESTROY, so it must live
// through that message.
win::LRESULT AfxWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  CWnd* window = CWnd::FromHandlePermanent(hwnd);
  if (!window)
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  win::LRESULT result = window->WindowProc(message, wparam, lparam);
  if (message == win::WM_NCDESTROY) {
    // Every object of the window lets go of it, the last attached first.
    while (window) {
      // The next object is read before PostNcDestroy, which may delete this one. Clearing the link
      // makes Detach drop the map entry rather than hand the dying window to the object below.
      CWnd* below = std::exchange(window->super_object_, nullptr);
      window->Detach();
      window->m_pfnSuper = nullptr;
      window->PostNcDestroy();
      window = below;
    }
  }
  return result;
}

// Finds the control or throws through Fail, so callers can rely on a handle. It is remembered for
// a DDV function called next.
win::HWND CDataExchange::PrepareCtrl(int id) {
  win::HWND control = win::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!control)
    Fail();
  m_hWndLastControl = control;
  return control;
}

void CDataExchange::Fail() {
  AfxThrowUserException();
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  CWnd* control = CWnd::FromHandle(exchange->PrepareCtrl(id));
  if (exchange->m_bSaveAndValidate)
    value = control->GetWindowText();
  else
    control->SetWindowText(value.c_str());
}

// Attaches once, whichever the direction; later exchanges find m_hWnd set and do nothing.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd)
    return;
  if (!control.SubclassWindow(exchange->PrepareCtrl(id)))
    exchange->Fail();
}

// Call it right after the control's DDX function, whose control it limits when loading. When
// saving it checks bytes, not characters, and the value is already stored: with a count of 8, a
// text of 9 bytes fails but stays in `value`.
void DDV_MaxChars(CDataExchange* exchange, const std::string& value, int count) {
  if (exchange->m_bSaveAndValidate) {
    if (static_cast<int>(value.size()) > count)
      exchange->Fail();
    return;
  }
  if (exchange->m_hWndLastControl)
    win::SendMessage(exchange->m_hWndLastControl, win::EM_LIMITTEXT,
                     static_cast<win::WPARAM>(count), 0);
}

// The button's check state passes through as a number, so an indeterminate state (2) survives both
// ways.
void DDX_Check(CDataExchange* exchange, int id, int& value) {
  win::HWND control = exchange->PrepareCtrl(id);
  if (exchange->m_bSaveAndValidate)
    value = static_cast<int>(win::SendMessage(control, win::BM_GETCHECK, 0, 0));
  else
    win::SendMessage(control, win::BM_SETCHECK, static_cast<win::WPARAM>(value), 0);
}

// `value` is the zero-based place in the group, or -1 for none: with the second of three buttons
// checked, saving gives 1. When loading, a value outside the group unchecks every button.
void DDX_Radio(CDataExchange* exchange, int id, int& value) {
  const std::vector<win::HWND> group = ui::RadioButtonsOfGroup(exchange->PrepareCtrl(id));
  if (exchange->m_bSaveAndValidate)
    value = -1;
  for (std::size_t index = 0; index < group.size(); ++index) {
    if (!exchange->m_bSaveAndValidate)
      win::SendMessage(group[index], win::BM_SETCHECK,
                       static_cast<int>(index) == value ? win::BST_CHECKED : win::BST_UNCHECKED, 0);
    else if (win::SendMessage(group[index], win::BM_GETCHECK, 0, 0) == win::BST_CHECKED)
      value = static_cast<int>(index);
  }
}

}  // namespace mfc

#include "platform/win/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/message_internal.h"
#include "platform/win/sync_lock.h"
#include "platform/win/thread.h"

namespace win {
namespace {

struct WindowClass {
  ATOM atom = 0;
  std::string name;
  WNDPROC proc = nullptr;
  int window_extra = 0;
  HINSTANCE instance = nullptr;
  UINT style = 0;
};

std::map<std::string, WindowClass>& Classes() {
  static auto* classes = new std::map<std::string, WindowClass>;
  return *classes;
}

std::map<HWND, std::shared_ptr<WindowObject>>& Windows() {
  static auto* windows = new std::map<HWND, std::shared_ptr<WindowObject>>;
  return *windows;
}

bool IsAtom(const char* name) {
  return reinterpret_cast<ULONG_PTR>(name) < 0x10000;
}

WindowClass* FindClass(const char* name) {
  if (!name)
    return nullptr;
  if (IsAtom(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [key, window_class] : Classes()) {
      if (window_class.atom == atom)
        return &window_class;
    }
    return nullptr;
  }
  auto it = Classes().find(FoldName(name));
  return it == Classes().end() ? nullptr : &it->second;
}

bool TextMatches(const char* wanted, const char* text) {
  return !wanted || NamesEqual(wanted, text);
}

SharedWindow* SharedEntry(SharedSegment& segment, HWND hwnd) {
  auto value = reinterpret_cast<std::uint64_t>(hwnd);
  for (auto& entry : segment.windows) {
    if (entry.hwnd == value)
      return &entry;
  }
  return nullptr;
}

// The machine's window entries whose processes still run (stale ones are dropped).
std::vector<SharedWindow> LiveSharedWindows(bool message_only) {
  ObjectNamespaceLock lock;
  std::vector<SharedWindow> windows;
  for (auto& entry : lock.segment().windows) {
    if (entry.hwnd == 0)
      continue;
    if (!IsProcessAlive(entry.process)) {
      entry = SharedWindow{};
      continue;
    }
    if (static_cast<bool>(entry.message_only) == message_only)
      windows.push_back(entry);
  }
  return windows;
}

void UpdateSharedTitle(HWND hwnd, const std::string& title) {
  ObjectNamespaceLock lock;
  if (SharedWindow* entry = SharedEntry(lock.segment(), hwnd))
    CopyText(entry->title, kTextCapacity, title);
}

void Forget(HWND hwnd) {
  Windows().erase(hwnd);
  ObjectNamespaceLock lock;
  SharedWindow* entry = SharedEntry(lock.segment(), hwnd);
  if (entry && entry->process == CurrentProcessKey())
    *entry = SharedWindow{};
}

std::shared_ptr<WindowObject> OwnWindow(HWND hwnd) {
  std::lock_guard lock(SyncMutex());
  auto window = LocalWindow(hwnd);
  if (!window)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

LONG_PTR* Field(WindowObject& window, int index) {
  switch (index) {
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR*>(&window.instance);
    case GWLP_ID:
      return &window.id;
    case GWL_STYLE:
      return &window.style;
    case GWL_EXSTYLE:
      return &window.ex_style;
    case GWLP_USERDATA:
      return &window.user_data;
    default:
      return nullptr;
  }
}

// Reads or writes `size` bytes at `index` of the window's extra bytes (index >= 0) or one of its
// fields; false for an index that is not there.
bool AccessLong(HWND hwnd, int index, std::size_t size, const LONG_PTR* value, LONG_PTR* old) {
  std::lock_guard lock(SyncMutex());
  auto window = LocalWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *old = 0;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) + size > window->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return false;
    }
    std::memcpy(old, window->extra.data() + index, size);
    if (value)
      std::memcpy(window->extra.data() + index, value, size);
    return true;
  }
  if (index == GWLP_WNDPROC) {
    *old = reinterpret_cast<LONG_PTR>(window->proc);
    if (value)
      window->proc = reinterpret_cast<WNDPROC>(*value);
    return true;
  }
  if (index == GWLP_HWNDPARENT) {
    *old = reinterpret_cast<LONG_PTR>(window->parent);
    return true;
  }
  LONG_PTR* field = Field(*window, index);
  if (!field) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  *old = *field;
  if (value)
    *field = *value;
  return true;
}

}  // namespace

std::shared_ptr<WindowObject> LocalWindow(HWND hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}

void DropThreadWindows(DWORD thread_id) {
  std::vector<HWND> gone;
  for (const auto& [hwnd, window] : Windows()) {
    if (window->thread_id == thread_id)
      gone.push_back(hwnd);
  }
  for (HWND hwnd : gone)
    Forget(hwnd);
}

std::optional<SharedWindow> RemoteWindow(HWND hwnd) {
  if (!hwnd)
    return std::nullopt;
  ObjectNamespaceLock lock;
  SharedWindow* entry = SharedEntry(lock.segment(), hwnd);
  if (!entry || entry->process == CurrentProcessKey() || !IsProcessAlive(entry->process))
    return std::nullopt;
  return *entry;
}

ATOM RegisterClassEx(const WNDCLASSEX* info) {
  if (!info || !info->lpszClassName || IsAtom(info->lpszClassName) || !info->lpfnWndProc ||
      info->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static ATOM next_atom = 0xC000;
  std::lock_guard lock(SyncMutex());
  auto key = FoldName(info->lpszClassName);
  if (Classes().count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  WindowClass& window_class = Classes()[key];
  window_class.atom = next_atom++;
  window_class.name = info->lpszClassName;
  window_class.proc = info->lpfnWndProc;
  window_class.window_extra = info->cbWndExtra;
  window_class.instance = info->hInstance;
  window_class.style = info->style;
  return window_class.atom;
}

ATOM RegisterClass(const WNDCLASS* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEX ex{sizeof(WNDCLASSEX),  info->style,        info->lpfnWndProc,   info->cbClsExtra,
                info->cbWndExtra,    info->hInstance,    info->hIcon,         info->hCursor,
                info->hbrBackground, info->lpszMenuName, info->lpszClassName, nullptr};
  return RegisterClassEx(&ex);
}

BOOL UnregisterClass(const char* class_name, HINSTANCE) {
  std::lock_guard lock(SyncMutex());
  WindowClass* window_class = FindClass(class_name);
  if (!window_class) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (const auto& [hwnd, window] : Windows()) {
    if (NamesEqual(window->class_name, window_class->name)) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  Classes().erase(FoldName(window_class->name));
  return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, const char* class_name, WNDCLASSEX* info) {
  std::lock_guard lock(SyncMutex());
  WindowClass* window_class = FindClass(class_name);
  if (!window_class || !info) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *info = WNDCLASSEX{};
  info->cbSize = sizeof(WNDCLASSEX);
  info->style = window_class->style;
  info->lpfnWndProc = window_class->proc;
  info->cbWndExtra = window_class->window_extra;
  info->hInstance = window_class->instance;
  info->lpszClassName = window_class->name.c_str();
  return TRUE;
}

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
                    void* param) {
  EnsureMessageQueue();
  auto window = std::make_shared<WindowObject>();
  {
    std::lock_guard lock(SyncMutex());
    WindowClass* window_class = FindClass(class_name);
    if (!window_class) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (parent && parent != HWND_MESSAGE && !LocalWindow(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    window->thread_id = GetCurrentThreadId();
    window->proc = window_class->proc;
    window->class_name = window_class->name;
    window->parent = parent;
    window->message_only = parent == HWND_MESSAGE;
    window->instance = instance;
    window->id = reinterpret_cast<LONG_PTR>(menu);
    window->style = style;
    window->ex_style = ex_style;
    window->extra.resize(static_cast<std::size_t>(window_class->window_extra));

    ObjectNamespaceLock namespace_lock;
    SharedSegment& segment = namespace_lock.segment();
    // The machine's count is shared by its processes; a window this process made while it used
    // another machine root may hold the next handle already.
    do {
      window->hwnd =
          reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10000) + 4 * segment.next_window++);
    } while (Windows().contains(window->hwnd));
    if (!parent || parent == HWND_MESSAGE) {
      auto free = std::find_if(std::begin(segment.windows), std::end(segment.windows),
                               [](const SharedWindow& entry) {
                                 return entry.hwnd == 0 || !IsProcessAlive(entry.process);
                               });
      if (free == std::end(segment.windows)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      *free = SharedWindow{};
      free->hwnd = reinterpret_cast<std::uint64_t>(window->hwnd);
      free->process = CurrentProcessKey();
      free->thread = window->thread_id;
      free->message_only = window->message_only;
      CopyText(free->class_name, kTextCapacity, window->class_name);
    }
    Windows()[window->hwnd] = window;
  }
  HWND hwnd = window->hwnd;
  CREATESTRUCT create{
      param,       instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
      window_name, class_name, ex_style};
  auto create_param = reinterpret_cast<LPARAM>(&create);
  if (!CallWindowProc(window->proc, hwnd, WM_NCCREATE, 0, create_param)) {
    std::lock_guard lock(SyncMutex());
    Forget(hwnd);
    return nullptr;
  }
  if (CallWindowProc(window->proc, hwnd, WM_CREATE, 0, create_param) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  auto window = OwnWindow(hwnd);
  if (!window)
    return FALSE;
  if (window->thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<HWND> children;
  {
    std::lock_guard lock(SyncMutex());
    if (window->destroying)
      return TRUE;
    window->destroying = true;
    for (const auto& [child, object] : Windows()) {
      if (object->parent == hwnd)
        children.push_back(child);
    }
  }
  CallWindowProc(window->proc, hwnd, WM_DESTROY, 0, 0);
  for (HWND child : children)
    DestroyWindow(child);
  CallWindowProc(window->proc, hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard lock(SyncMutex());
  Forget(hwnd);
  DropWindowTimers(window->thread_id, hwnd);
  return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      // The initial text is the window's own, set without a WM_SETTEXT (as Windows does), so a
      // procedure that keeps its text apart from the window's does not take it.
      auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
      if (create && create->lpszName)
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(create->lpszName));
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SETTEXT: {
      std::string text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      std::lock_guard lock(SyncMutex());
      auto window = LocalWindow(hwnd);
      if (!window)
        return FALSE;
      window->title = text;
      UpdateSharedTitle(hwnd, text);
      return TRUE;
    }
    case WM_GETTEXT:
      return GetWindowText(hwnd, reinterpret_cast<char*>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(hwnd);
    default:
      return 0;
  }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(SyncMutex());
  return LocalWindow(hwnd) || RemoteWindow(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  std::lock_guard lock(SyncMutex());
  DWORD thread = 0;
  DWORD process = 0;
  if (auto window = LocalWindow(hwnd)) {
    thread = window->thread_id;
    process = static_cast<DWORD>(getpid());
  } else if (auto remote = RemoteWindow(hwnd)) {
    thread = remote->thread;
    process = static_cast<DWORD>(remote->process.pid);
  } else {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  if (process_id)
    *process_id = process;
  return thread;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard lock(SyncMutex());
  auto window = LocalWindow(hwnd);
  if (!window || window->parent == HWND_MESSAGE)
    return nullptr;
  return window->parent;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam) {
  std::vector<SharedWindow> windows;
  {
    std::lock_guard lock(SyncMutex());
    windows = LiveSharedWindows(false);
  }
  for (const auto& window : windows) {
    if (!proc(reinterpret_cast<HWND>(window.hwnd), lparam))
      break;
  }
  return TRUE;
}

HWND FindWindow(const char* class_name, const char* window_name) {
  return FindWindowEx(nullptr, nullptr, class_name, window_name);
}

HWND FindWindowEx(HWND parent, HWND child_after, const char* class_name, const char* window_name) {
  std::lock_guard lock(SyncMutex());
  std::vector<std::pair<HWND, std::pair<std::string, std::string>>> candidates;
  if (!parent || parent == HWND_MESSAGE) {
    for (const auto& window : LiveSharedWindows(parent == HWND_MESSAGE))
      candidates.push_back(
          {reinterpret_cast<HWND>(window.hwnd), {window.class_name, window.title}});
  } else {
    for (const auto& [hwnd, window] : Windows()) {
      if (window->parent == parent)
        candidates.push_back({hwnd, {window->class_name, window->title}});
    }
  }
  bool started = child_after == nullptr;
  for (const auto& [hwnd, names] : candidates) {
    if (!started) {
      started = hwnd == child_after;
      continue;
    }
    if (TextMatches(class_name, names.first.c_str()) &&
        TextMatches(window_name, names.second.c_str()))
      return hwnd;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

int GetClassName(HWND hwnd, char* class_name, int size) {
  std::string name;
  {
    std::lock_guard lock(SyncMutex());
    if (auto window = LocalWindow(hwnd)) {
      name = window->class_name;
    } else if (auto remote = RemoteWindow(hwnd)) {
      name = remote->class_name;
    } else {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  if (!class_name || size <= 0)
    return 0;
  auto length = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(class_name, name.data(), length);
  class_name[length] = '\0';
  return static_cast<int>(length);
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                      : FALSE;
}

namespace {

std::optional<std::string> WindowTitle(HWND hwnd) {
  std::lock_guard lock(SyncMutex());
  if (auto window = LocalWindow(hwnd))
    return window->title;
  if (auto remote = RemoteWindow(hwnd))
    return std::string(remote->title);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return std::nullopt;
}

}  // namespace

int GetWindowText(HWND hwnd, char* text, int size) {
  auto title = WindowTitle(hwnd);
  if (!title || !text || size <= 0)
    return 0;
  auto length = std::min<std::size_t>(title->size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(text, title->data(), length);
  text[length] = '\0';
  return static_cast<int>(length);
}

int GetWindowTextLength(HWND hwnd) {
  auto title = WindowTitle(hwnd);
  return title ? static_cast<int>(title->size()) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  LONG_PTR old = 0;
  if (AccessLong(hwnd, index, sizeof(LONG_PTR), nullptr, &old))
    return old;
  // Another process's window is read by the process that owns it.
  const DWORD error = GetLastError();
  if (auto remote = CallRemoteWindow(hwnd, kRemoteGetLong, index))
    return *remote;
  SetLastError(error);
  return 0;
}

namespace {

// Lets the window follow a change of its styles (the GUI layer shows, hides or disables it).
void AnnounceStyleChange(HWND hwnd, int index, LONG_PTR old, LONG_PTR value) {
  if ((index != GWL_STYLE && index != GWL_EXSTYLE) || old == value)
    return;
  STYLESTRUCT change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
  SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
}

}  // namespace

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  if (AccessLong(hwnd, index, sizeof(LONG_PTR), &value, &old))
    AnnounceStyleChange(hwnd, index, old, value);
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  if (index < 0)
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
  LONG_PTR old = 0;
  AccessLong(hwnd, index, index >= 0 ? sizeof(LONG) : sizeof(LONG_PTR), nullptr, &old);
  return static_cast<LONG>(old);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  LONG_PTR old = 0;
  LONG_PTR wide = value;
  SetLastError(ERROR_SUCCESS);
  if (AccessLong(hwnd, index, index >= 0 ? sizeof(LONG) : sizeof(LONG_PTR), &wide, &old) &&
      index < 0)
    AnnounceStyleChange(hwnd, index, old, wide);
  return static_cast<LONG>(old);
}

}  // namespace win

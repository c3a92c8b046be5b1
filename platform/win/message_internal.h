// What the thread message queues, the windows and the messages between processes share.
// Internal to the platform layer; everything here is called with the sync lock held.
#ifndef PLATFORM_WIN_MESSAGE_INTERNAL_H_
#define PLATFORM_WIN_MESSAGE_INTERNAL_H_

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/object_namespace.h"

namespace win {

struct WindowObject {
  HWND hwnd = nullptr;
  DWORD thread_id = 0;
  WNDPROC proc = nullptr;
  std::string class_name;
  std::string title;
  HWND parent = nullptr;
  bool message_only = false;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR style = 0;
  LONG_PTR ex_style = 0;
  LONG_PTR user_data = 0;
  std::vector<BYTE> extra;  // the class's cbWndExtra bytes
  bool destroying = false;
};

// A window of this process, or null.
std::shared_ptr<WindowObject> LocalWindow(HWND hwnd);
// Forgets the windows of a thread that has ended.
void DropThreadWindows(DWORD thread_id);

// A window of another process of the machine, or nothing.
std::optional<SharedWindow> RemoteWindow(HWND hwnd);
// Hands a message to the process that owns `window`.
bool PostRemote(const SharedWindow& window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendRemote(std::unique_lock<std::mutex>& lock,
                   const SharedWindow& window,
                   UINT message,
                   WPARAM wparam,
                   LPARAM lparam);

// Calls on a window of another process (reading its styles, showing, raising and activating it)
// travel as this message, in the system's range, with the call in wParam and its argument in
// lParam; the process that owns the window carries them out instead of sending it on.
inline constexpr UINT WM_REMOTE_WINDOW_CALL = 0x03FD;
inline constexpr WPARAM kRemoteGetLong = 0;  // lParam: the GWL_* index
// The window layer carries out the other calls on its windows.
using RemoteWindowCallHandler = LRESULT (*)(HWND hwnd, WPARAM call, LPARAM argument);
void SetRemoteWindowCallHandler(RemoteWindowCallHandler handler);
// Carries out the call in the process that owns `hwnd`; nothing when no other process does.
// Called without the sync lock.
std::optional<LRESULT> CallRemoteWindow(HWND hwnd, WPARAM call, LPARAM argument);
// The machine's foreground window: read, and set (call without the sync lock).
HWND SharedForegroundWindow();
void SetSharedForegroundWindow(HWND hwnd);

// Posts to the queue of a thread of this process; false when it has none.
bool PostToThread(std::unique_lock<std::mutex>& lock, DWORD thread_id, const MSG& msg);
// Sends to a window of this process from any thread and waits for the result.
LRESULT SendLocal(std::unique_lock<std::mutex>& lock,
                  const std::shared_ptr<WindowObject>& window,
                  UINT message,
                  WPARAM wparam,
                  LPARAM lparam);
// Waits until `done` answers true, handling the messages other threads send to the calling
// thread meanwhile; looks again at least every `poll` milliseconds.
void WaitHandlingSentMessages(std::unique_lock<std::mutex>& lock,
                              const std::function<bool()>& done,
                              DWORD poll);
// Makes sure the calling thread has a queue.
void EnsureMessageQueue();
// Drops the timers of a window being destroyed.
void DropWindowTimers(DWORD thread_id, HWND hwnd);

}  // namespace win

#endif  // PLATFORM_WIN_MESSAGE_INTERNAL_H_

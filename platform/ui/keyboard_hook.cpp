// The thread keyboard hooks, and the application's event filter that offers them each key before
// the widget that has the focus gets it.
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/gui_internal.h"
#include "platform/ui/hooks.h"
#include "platform/ui/native_control.h"
#include "platform/win/error.h"
#include "platform/win/thread.h"

struct win::HHOOK__ {
  win::HOOKPROC procedure;
  win::DWORD thread;
};

namespace ui {
namespace {

constexpr win::LPARAM kAltHeld = 1 << 29;
constexpr win::LPARAM kWasDown = 1 << 30;
constexpr win::LPARAM kReleasing = static_cast<win::LPARAM>(1u << 31);

struct HookChains {
  std::mutex lock;
  // Newest first.
  std::vector<win::HHOOK> hooks;
};

HookChains& Chains() {
  static auto* chains = new HookChains;
  return *chains;
}

// The hook whose procedure runs on this thread, for CallNextHookEx.
thread_local win::HHOOK running = nullptr;

// The hook after `hook` on the thread (the first one for null), or null; `hook` is only compared,
// as it may be gone.
win::HHOOK NextHook(win::HHOOK hook, win::DWORD thread) {
  HookChains& chains = Chains();
  std::lock_guard guard(chains.lock);
  auto at = chains.hooks.begin();
  if (hook) {
    at = std::find(chains.hooks.begin(), chains.hooks.end(), hook);
    if (at == chains.hooks.end())
      return nullptr;
    ++at;
  }
  at = std::find_if(at, chains.hooks.end(), [thread](win::HHOOK h) { return h->thread == thread; });
  return at == chains.hooks.end() ? nullptr : *at;
}

win::LRESULT RunHook(win::HHOOK hook, int code, win::WPARAM wparam, win::LPARAM lparam) {
  const win::HHOOK outer = std::exchange(running, hook);
  const win::LRESULT result = hook->procedure(code, wparam, lparam);
  running = outer;
  return result;
}

class KeyHookFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
      return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int virtual_key = VirtualKeyOfEvent(*key);
    if (!virtual_key)
      return false;
    win::LPARAM data = 1;
    if (key->modifiers() & Qt::AltModifier)
      data |= kAltHeld;
    if (event->type() == QEvent::KeyRelease)
      data |= kWasDown | kReleasing;
    else if (key->isAutoRepeat())
      data |= kWasDown;
    return OfferKeyToHooks(virtual_key, data);
  }
};

}  // namespace

bool OfferKeyToHooks(int virtual_key, win::LPARAM key_data) {
  win::HHOOK first = NextHook(nullptr, win::GetCurrentThreadId());
  return first &&
         RunHook(first, win::HC_ACTION, static_cast<win::WPARAM>(virtual_key), key_data) != 0;
}

void InstallKeyboardHookFilter() {
  static KeyHookFilter* filter = [] {
    auto* made = new KeyHookFilter;
    QCoreApplication::instance()->installEventFilter(made);
    return made;
  }();
  (void)filter;
}

}  // namespace ui

namespace win {

HHOOK SetWindowsHookEx(int id, HOOKPROC procedure, HINSTANCE, DWORD thread_id) {
  if (id != WH_KEYBOARD || !procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* hook = new HHOOK__{procedure, thread_id ? thread_id : GetCurrentThreadId()};
  ui::HookChains& chains = ui::Chains();
  std::lock_guard guard(chains.lock);
  chains.hooks.insert(chains.hooks.begin(), hook);
  return hook;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  // As on Windows, the hook handle may be null: the chain goes on from the running hook.
  HHOOK from = hook ? hook : ui::running;
  if (!from)
    return 0;
  HHOOK next = ui::NextHook(from, GetCurrentThreadId());
  return next ? ui::RunHook(next, code, wparam, lparam) : 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  ui::HookChains& chains = ui::Chains();
  std::lock_guard guard(chains.lock);
  auto at = std::find(chains.hooks.begin(), chains.hooks.end(), hook);
  if (at == chains.hooks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  chains.hooks.erase(at);
  delete hook;
  return TRUE;
}

}  // namespace win

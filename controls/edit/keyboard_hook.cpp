/*
 * Keeps the registry behind KeyboardHook: constructors and destructors edit it under the lock, and
 * the platform's callback reads it. The callback copies counted pointers while it holds the lock
 * and calls OnKey after releasing it, so a handler may create or drop hooks without changing the
 * list being walked.
 */
#include "controls/edit/keyboard_hook.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/hooks.h"

namespace {

struct LiveHooks {
  VirtualExclusiveAccess<CriticalSection> lock;
  // In creation order.
  std::vector<KeyboardHook*> hooks;
  win::HHOOK platform_hook = nullptr;
};

LiveHooks& Live() {
  // Allocated once and not deleted, so a hook destroyed during static teardown still finds the
  // lock and the list.
  static auto* live = new LiveHooks;
  return *live;
}

win::LRESULT HookProcedure(int code, win::WPARAM wparam, win::LPARAM lparam) {
  LiveHooks& live = Live();
  std::vector<ReferenceCounterPtr<KeyboardHook>> asked;
  win::HHOOK platform_hook = nullptr;
  {
    AutoExclusiveAccess guard(live.lock);
    platform_hook = live.platform_hook;
    if (code >= 0) {
      for (auto at = live.hooks.rbegin(); at != live.hooks.rend(); ++at) {
        // A count of zero means nobody owns the hook yet or its destruction has begun; a new
        // reference must not revive it.
        if ((*at)->GetReferenceCount() > 0)
          asked.emplace_back(*at);
      }
    }
  }
  for (const auto& hook : asked) {
    if (hook->OnKey(code, wparam, lparam))
      return 1;
  }
  return win::CallNextHookEx(platform_hook, code, wparam, lparam);
}

}  // namespace

KeyboardHook::KeyboardHook() {
  LiveHooks& live = Live();
  AutoExclusiveAccess guard(live.lock);
  if (live.hooks.empty())
    live.platform_hook = win::SetWindowsHookEx(win::WH_KEYBOARD, HookProcedure, nullptr, 0);
  live.hooks.push_back(this);
}

KeyboardHook::~KeyboardHook() {
  LiveHooks& live = Live();
  AutoExclusiveAccess guard(live.lock);
  std::erase(live.hooks, this);
  if (live.hooks.empty() && live.platform_hook)
    win::UnhookWindowsHookEx(std::exchange(live.platform_hook, nullptr));
}

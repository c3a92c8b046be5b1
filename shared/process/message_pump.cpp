#include "shared/process/message_pump.h"

#include <mutex>
#include <utility>

#include "platform/win/message.h"

namespace {

// The message MFC posts to kick idle processing; it carries nothing to dispatch.
constexpr win::UINT kIdleKickMessage = 0x036A;

std::mutex& HooksMutex() {
  static std::mutex mutex;
  return mutex;
}

ApplicationHooks& Hooks() {
  static ApplicationHooks hooks;
  return hooks;
}

}  // namespace

void SetApplicationHooks(ApplicationHooks hooks) {
  std::lock_guard<std::mutex> guard(HooksMutex());
  Hooks() = std::move(hooks);
}

ApplicationHooks GetApplicationHooks() {
  std::lock_guard<std::mutex> guard(HooksMutex());
  return Hooks();
}

bool PumpWaitingMessages() {
  const ApplicationHooks hooks = GetApplicationHooks();
  win::MSG message{};
  long idle_count = 0;
  while (!win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE)) {
    if (!hooks.on_idle || !hooks.on_idle(idle_count++))
      break;
  }
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE)) {
    if (!win::GetMessage(&message, nullptr, 0, 0)) {
      win::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (message.message == kIdleKickMessage)
      continue;
    if (hooks.pre_translate && hooks.pre_translate(&message))
      continue;
    win::TranslateMessage(&message);
    win::DispatchMessage(&message);
  }
  return true;
}

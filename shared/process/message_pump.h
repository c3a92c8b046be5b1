// Keeping a waiting thread's window messages flowing, with the application's idle processing and
// message pre-translation.
#ifndef SHARED_PROCESS_MESSAGE_PUMP_H_
#define SHARED_PROCESS_MESSAGE_PUMP_H_

#include <functional>

#include "platform/win/types.h"

namespace win {
struct MSG;
}

// What the application object contributes to message pumping. Without an application every
// part is absent: no idle work, no pre-translation, no main thread.
struct ApplicationHooks {
  // Idle work with a growing count; false when there is nothing more to do.
  std::function<bool(long count)> on_idle;
  // True when the message was consumed.
  std::function<bool(win::MSG* message)> pre_translate;
  win::DWORD main_thread_id = 0;
};

void SetApplicationHooks(ApplicationHooks hooks);
ApplicationHooks GetApplicationHooks();

// One round of pumping: idle work while no message waits, then every waiting message is
// pre-translated or translated and dispatched. False when WM_QUIT arrived; it is posted again so
// that the thread's own loop still sees it.
bool PumpWaitingMessages();

#endif  // SHARED_PROCESS_MESSAGE_PUMP_H_

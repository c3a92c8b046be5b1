/*
 * Wraps a Win32 event as a Signal; with a null event Notify does nothing and Wait returns false at
 * once.
 */
#include "wizard/driver/event_signal.h"

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace Talvora {

EventSignal::EventSignal()
    : event_(win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr)), owns_(true) {}

EventSignal::EventSignal(win::HANDLE event, bool owns) : event_(event), owns_(owns) {
  if (event_)
    win::ResetEvent(event_);
}

// An original that owns the event must outlive this copy, because its destructor closes the handle
// both of them use.
EventSignal::EventSignal(const EventSignal& other) : event_(other.event_), owns_(false) {}

EventSignal::~EventSignal() {
  if (owns_ && event_)
    win::CloseHandle(event_);
}

void EventSignal::Notify(std::int32_t) {
  if (event_)
    win::SetEvent(event_);
}

bool EventSignal::Wait() {
  return event_ && win::WaitForSingleObject(event_, win::INFINITE) == win::WAIT_OBJECT_0;
}

}  // namespace Talvora

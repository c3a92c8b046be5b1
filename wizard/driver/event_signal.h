// A signal over an event: Notify sets the event, Wait waits for it. Kept with the driver classes
// for whoever waits on a request by an event.
#ifndef WIZARD_DRIVER_EVENT_SIGNAL_H_
#define WIZARD_DRIVER_EVENT_SIGNAL_H_

#include <cstdint>

#include "platform/win/types.h"
#include "shared/process/process_interfaces.h"

namespace Talvora {

class EventSignal : public Signal {
 public:
  // Its own automatic-reset event, not signalled.
  EventSignal();
  // Takes `event` (reset now), owning it when `owns` says so.
  EventSignal(win::HANDLE event, bool owns);
  // Shares the other's event without owning it.
  EventSignal(const EventSignal& other);
  EventSignal& operator=(const EventSignal&) = delete;
  // Closes the event only when it owns it.
  ~EventSignal() override;

  // Sets the event; the value is not used.
  void Notify(std::int32_t value) override;
  // Waits for the event without time-out; true when it was signalled.
  bool Wait() override;

 private:
  win::HANDLE event_;
  bool owns_;
};

}  // namespace Talvora

#endif  // WIZARD_DRIVER_EVENT_SIGNAL_H_

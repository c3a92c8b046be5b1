// The driver's sink for the events of the engine's status object: it follows one operation at a
// time, handing cancel, finish and reset to a replaceable handler, and lets go of the status as
// soon as the status reports the end. Events arrive on the engine's threads while the driver's
// threads advise, detach and release the sink.
#ifndef WIZARD_DRIVER_DRIVER_STATUS_EVENT_HANDLER_H_
#define WIZARD_DRIVER_DRIVER_STATUS_EVENT_HANDLER_H_

#include <memory>

#include "shared/memory/reference_counter.h"
#include "shared/process/status.h"
#include "wizard/driver/status_handlers.h"

class DriverStatusEventHandler : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // A local status with the range 0 to 0 and a handler that does nothing.
  DriverStatusEventHandler();
  DriverStatusEventHandler(const DriverStatusEventHandler&) = delete;
  DriverStatusEventHandler& operator=(const DriverStatusEventHandler&) = delete;
  // Detaches.
  ~DriverStatusEventHandler() override;

  void SetStatus(const StatusPtr& status);
  StatusPtr GetStatus() const;
  void SetHandler(const GenericStatusHandlerPtr& handler);
  GenericStatusHandlerPtr GetHandler() const;
  // Advises the sink on the status's object; false when the status has none or advising failed.
  bool Advise();
  // When advised: unadvises, and goes back to a local status and a handler that does nothing.
  // Of two threads detaching at once, one unadvises.
  void Detach();
  bool IsAdvised() const;

 private:
  // What the events reach: shared with the sink, so that an event under way on another thread
  // never reaches a freed handler object.
  struct Link;

  std::shared_ptr<Link> link_;
};

#endif  // WIZARD_DRIVER_DRIVER_STATUS_EVENT_HANDLER_H_

// The driver's sink for the events of the engine's status object: it follows one operation at a
// time, handing cancel, finish and reset to a replaceable handler, and lets go of the status as
// soon as the status reports the end.
#ifndef WIZARD_DRIVER_DRIVER_STATUS_EVENT_HANDLER_H_
#define WIZARD_DRIVER_DRIVER_STATUS_EVENT_HANDLER_H_

#include "platform/com/com_ptr.h"
#include "platform/win/types.h"
#include "shared/memory/reference_counter.h"
#include "shared/process/status.h"
#include "wizard/driver/status_handlers.h"

namespace win {
class EventSink;
struct DISPPARAMS;
}  // namespace win

class DriverStatusEventHandler : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // A local status with the range 0 to 0 and a handler that does nothing.
  DriverStatusEventHandler();
  DriverStatusEventHandler(const DriverStatusEventHandler&) = delete;
  DriverStatusEventHandler& operator=(const DriverStatusEventHandler&) = delete;
  // Detaches.
  ~DriverStatusEventHandler() override;

  void SetStatus(const StatusPtr& status);
  StatusPtr GetStatus() const { return status_; }
  void SetHandler(const GenericStatusHandlerPtr& handler);
  GenericStatusHandlerPtr GetHandler() const { return handler_; }
  // Advises the sink on the status's object; false when the status has none or advising failed.
  bool Advise();
  // When advised: unadvises, and goes back to a local status and a handler that does nothing.
  void Detach();
  bool IsAdvised() const { return advised_; }

 private:
  void OnEvent(win::LONG id, win::DISPPARAMS* params);

  win::DWORD cookie_ = 0;
  GenericStatusHandlerPtr handler_;
  StatusPtr status_;
  bool advised_ = false;
  win::ComPtr<win::EventSink> sink_;
  win::ComPtr<win::IUnknown> source_;
};

#endif  // WIZARD_DRIVER_DRIVER_STATUS_EVENT_HANDLER_H_

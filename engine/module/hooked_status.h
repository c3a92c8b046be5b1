// The engine's status: a Status hooked to a status object of the status server, which a client
// watches and cancels through.
#ifndef ENGINE_MODULE_HOOKED_STATUS_H_
#define ENGINE_MODULE_HOOKED_STATUS_H_

#include "shared/process/status.h"

class HookedStatus : public Status {
 public:
  // Range 0 to 100, hooked to a new status object (unhooked when none can be made).
  HookedStatus();
  // Range 0 to 100, hooked to the object when it is a status object; else left unhooked.
  explicit HookedStatus(win::IUnknown* unknown);
  // Unhooks, copying the object's values back.
  ~HookedStatus() override;

  // A new HookedStatus hooked to `status`, or to a new object when none is given.
  StatusPtr Create(ITalvoraStatus* status) const override;
};

#endif  // ENGINE_MODULE_HOOKED_STATUS_H_

// Driver commands: how a wizard task issues one engine request without knowing the package
// classes. A command holds a reference to the driver and the request's arguments; each Execute
// builds a new package from the current arguments and hands it to the driver, synchronously
// (Send: the outcome of the request) or queued (Post: whether the driver queued it). Execute is
// false when the driver does not accept the method or the package is incomplete; the reason of a
// failed request is left in the driver's property bag as an "Error".
#ifndef WIZARD_DRIVER_COMMANDS_KYV_ENGINE_DRIVER_COMMAND_H_
#define WIZARD_DRIVER_COMMANDS_KYV_ENGINE_DRIVER_COMMAND_H_

#include "wizard/driver/kyv_engine_driver.h"

class KYVEngineDriverCommand {
 public:
  virtual ~KYVEngineDriverCommand() = default;

  virtual bool Execute(bool synchronous) = 0;
};

// The commands of the driver that applies a KYV file.
class ApplyKYVFileDriverCommand : public KYVEngineDriverCommand {};

// The commands of the Real-Time destination's driver.
class ClientEngineDriverCommand : public KYVEngineDriverCommand {};

// Send when `synchronous`, else Post; false without a driver.
bool DeliverToDriver(const KYVEngineDriverPtr& driver,
                     const KYVEngineRequestPackagePtr& package,
                     bool synchronous);

#endif  // WIZARD_DRIVER_COMMANDS_KYV_ENGINE_DRIVER_COMMAND_H_

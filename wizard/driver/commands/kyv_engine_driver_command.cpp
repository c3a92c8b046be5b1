/*
 * The step the commands share: without a driver the delivery fails before the package is used.
 */
#include "wizard/driver/commands/kyv_engine_driver_command.h"

bool DeliverToDriver(const KYVEngineDriverPtr& driver,
                     const KYVEngineRequestPackagePtr& package,
                     bool synchronous) {
  if (!driver)
    return false;
  return synchronous ? driver->Send(package) : driver->Post(package);
}

// The drivers of the destination side of a migration: applying a KYV file (Deferred) and the
// connection to the source (Real-Time). Both can load and save templates.
#ifndef WIZARD_DRIVER_KYV_DESTINATION_DRIVER_H_
#define WIZARD_DRIVER_KYV_DESTINATION_DRIVER_H_

#include <string>

#include "wizard/driver/kyv_engine_driver.h"

class KYVDestinationDriver : public KYVEngineDriver {
 public:
  explicit KYVDestinationDriver(const std::string& name);

  bool IsDestinationDriver() const override { return true; }
};

// "LoadKYVFile" and "CheckStorageSecurity".
class ApplyKYVFileDriver : public KYVDestinationDriver {
 public:
  static constexpr char kName[] = "ApplyKYVFileDriver";

  ApplyKYVFileDriver();
};

// "CreateClient".
class ClientEngineDriver : public KYVDestinationDriver {
 public:
  static constexpr char kName[] = "ClientEngineDriver";

  ClientEngineDriver();
};

#endif  // WIZARD_DRIVER_KYV_DESTINATION_DRIVER_H_

// The drivers of the source side of a migration: creating a KYV file (Deferred) and the server
// the destination connects to (Real-Time).
#ifndef WIZARD_DRIVER_KYV_SOURCE_DRIVER_H_
#define WIZARD_DRIVER_KYV_SOURCE_DRIVER_H_

#include <string>

#include "wizard/driver/kyv_engine_driver.h"

class KYVSourceDriver : public KYVEngineDriver {
 public:
  explicit KYVSourceDriver(const std::string& name) : KYVEngineDriver(name) {}

  bool IsSourceDriver() const override { return true; }
};

// "CreateKYVFile", "LoadTemplate" and "SaveTemplate".
class CreateKYVFileDriver : public KYVSourceDriver {
 public:
  static constexpr char kName[] = "CreateKYVFileDriver";

  CreateKYVFileDriver();
};

// "CreateServer".
class ServerEngineDriver : public KYVSourceDriver {
 public:
  static constexpr char kName[] = "ServerEngineDriver";

  ServerEngineDriver();
};

#endif  // WIZARD_DRIVER_KYV_SOURCE_DRIVER_H_

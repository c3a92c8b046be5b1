/*
 * Both constructors register a dispatch process under each request name the driver adds. Requests
 * it takes without an entry here, such as StartMigrating, come from a base class.
 */
#include "wizard/driver/kyv_source_driver.h"

#include "engine/dispatch/request_names.h"
#include "wizard/driver/driver_dispatch_processes.h"

using namespace request_names;

CreateKYVFileDriver::CreateKYVFileDriver() : KYVSourceDriver(kName) {
  AddRequest(kCreateKYVFile, MakeDispatchCaller<DriverCreateKYVFileProcess>());
  AddRequest(kLoadTemplate, MakeDispatchCaller<DriverLoadTemplateProcess>());
  AddRequest(kSaveTemplate, MakeDispatchCaller<DriverSaveTemplateProcess>());
}

ServerEngineDriver::ServerEngineDriver() : KYVSourceDriver(kName) {
  AddRequest(kCreateServer, MakeDispatchCaller<DriverCreateServerProcess>());
}

/*
 * Registers the requests of the destination drivers in their constructors, tying each request name
 * to the process class that serves it. The shared base adds the two template requests first, so
 * ApplyKYVFileDriver ends up with four from here and ClientEngineDriver with three.
 */
#include "wizard/driver/kyv_destination_driver.h"

#include "engine/dispatch/request_names.h"
#include "wizard/driver/driver_dispatch_processes.h"

using namespace request_names;

KYVDestinationDriver::KYVDestinationDriver(const std::string& name) : KYVEngineDriver(name) {
  AddRequest(kLoadTemplate, MakeDispatchCaller<DriverLoadTemplateProcess>());
  AddRequest(kSaveTemplate, MakeDispatchCaller<DriverSaveTemplateProcess>());
}

ApplyKYVFileDriver::ApplyKYVFileDriver() : KYVDestinationDriver(kName) {
  AddRequest(kLoadKYVFile, MakeDispatchCaller<DriverLoadKYVFileProcess>());
  AddRequest(kCheckStorageSecurity, MakeDispatchCaller<DriverCheckStorageSecurityProcess>());
}

ClientEngineDriver::ClientEngineDriver() : KYVDestinationDriver(kName) {
  AddRequest(kCreateClient, MakeDispatchCaller<DriverCreateClientProcess>());
}

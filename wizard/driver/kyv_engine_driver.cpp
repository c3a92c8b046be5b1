/*
 * Turns request packages into processes and runs them, on the queue thread for Post and on the
 * caller's thread for Send. Both go through CreateDispatchProcess, which looks the method name up
 * in the table, equips the process and initializes it. Finished requests leave results in the
 * property bag, which the error and state queries read without asking the engine again. The
 * connection test and the path expansion send requests of their own.
 */
#include "wizard/driver/kyv_engine_driver.h"

#include "engine/dispatch/request_names.h"
#include "shared/request/talvora_xml_interface.h"
#include "wizard/driver/driver_dispatch_processes.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/kyv_driver_error.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/driver/requests/connection_requests.h"
#include "wizard/driver/requests/path_requests.h"

namespace {

// The translated "Error" of a path that was not expanded.
constexpr std::int32_t kPathNotExpanded = 11;

}  // namespace

KYVEngineDriver::KYVEngineDriver(const std::string& name)
    : queue_(std::make_unique<TQueueController<KYVEngineDispatchProcess>>()),
      properties_(std::make_unique<ValuePropertyManager>()),
      engine_(std::make_unique<KYVEngineWrapper>()),
      name_(name),
      status_handler_(new DriverStatusEventHandler) {
  // Starting the thread before the table is filled is harmless, because the table is read when a
  // package is posted or sent, not when its process runs.
  queue_->Start();
  using namespace request_names;
  AddRequest(kStartMigrating, MakeDispatchCaller<DriverStartMigratingProcess>());
  AddRequest(kGetMultiUser, MakeDispatchCaller<DriverGetMultiUserProcess>());
  AddRequest(kSetMultiUser, MakeDispatchCaller<DriverSetMultiUserProcess>());
  AddRequest(kCancel, MakeDispatchCaller<DriverCancelProcess>());
  AddRequest(kIsConnectionAlive, MakeDispatchCaller<DriverIsConnectionAliveProcess>());
  AddRequest(kGetExpandEnvironmentPath,
             MakeDispatchCaller<DriverGetExpandEnvironmentPathProcess>());
  AddRequest(kGetInstallPath, MakeDispatchCaller<DriverGetInstallPathProcess>());
  AddRequest(kSetInstallPath, MakeDispatchCaller<DriverSetInstallPathProcess>());
  AddRequest(kValidate, MakeDispatchCaller<DriverValidateProcess>());
  AddRequest(kGetOption, MakeDispatchCaller<DriverGetOptionProcess>());
  AddRequest(kSetOption, MakeDispatchCaller<DriverSetOptionProcess>());
  AddRequest(kUndo, MakeDispatchCaller<DriverUndoProcess>());
  AddRequest(kSetOptionsFile, MakeDispatchCaller<DriverSetOptionsFileProcess>());
  AddRequest(kGetCurrentLogPaths, MakeDispatchCaller<DriverGetCurrentLogPathsProcess>());
  AddRequest(kSetCurrentLogPaths, MakeDispatchCaller<DriverSetCurrentLogPathsProcess>());
  AddRequest(kGetManifest, MakeDispatchCaller<DriverGetFileSummaryProcess>());
}

KYVEngineDriver::~KYVEngineDriver() {
  // Stops the thread (a running process completes first) and sets idle; then the queued processes
  // are deleted unrun, before the bag and the engine they refer to go.
  queue_->Stop();
  queue_.reset();
  properties_.reset();
  engine_.reset();
  requests_.clear();
}

// Initialize runs here on the posting thread and only Execute is left to the queue, so true means
// queued, not succeeded; the outcome has to be read later.
bool KYVEngineDriver::Post(const KYVEngineRequestPackagePtr& package) {
  std::unique_ptr<KYVEngineDispatchProcess> process(CreateDispatchProcess(package));
  if (!process)
    return false;
  return queue_->Enqueue(process);
}

bool KYVEngineDriver::Send(const KYVEngineRequestPackagePtr& package) {
  // Waiting comes before the process is created, so its Initialize already sees the results that
  // earlier queued requests left in the bag.
  WaitUntilIdle();
  std::unique_ptr<KYVEngineDispatchProcess> process(CreateDispatchProcess(package));
  if (!process)
    return false;
  // Execute also finishes the process, so deleting it on return does not finish it a second time.
  return process->Execute();
}

bool KYVEngineDriver::WaitUntilIdle() {
  queue_->WaitForIdle();
  return true;
}

void KYVEngineDriver::AddRequest(const std::string& name,
                                 std::unique_ptr<KYVEngineDispatchCaller> caller) {
  requests_[name] = std::move(caller);
}

KYVEngineDispatchProcess* KYVEngineDriver::CreateDispatchProcess(
    const KYVEngineRequestPackagePtr& package) {
  if (!package)
    return nullptr;
  const auto entry = requests_.find(package->MethodName());
  if (entry == requests_.end() || !entry->second)
    return nullptr;
  std::unique_ptr<KYVEngineDispatchProcess> process(entry->second->Create(package));
  if (!process)
    return nullptr;
  // Engine, bag and sink are set before Initialize, so that a process can already use them there.
  process->SetEngine(*engine_);
  // The bag stays the driver's and is passed as a plain pointer, so no process may outlive the
  // driver.
  process->SetProperties(properties_.get());
  process->SetStatusHandler(status_handler_);
  if (!process->Initialize())
    return nullptr;
  // Ownership passes to the caller, which has to delete the process; Post and Send put it into a
  // unique_ptr at once.
  return process.release();
}

bool KYVEngineDriver::HasError() const {
  return properties_->Find("Error") != nullptr;
}

std::int32_t KYVEngineDriver::GetError(const ErrorTranslator& translator) const {
  const ValueProperty* error = properties_->Find("Error");
  // A missing "Error" is translated as code 0, so the result alone cannot tell no error from a
  // stored 0; HasError can.
  return translator.Translate(KYVDriverError(error ? error->GetInteger() : 0));
}

bool KYVEngineDriver::HasTrue(const char* name) const {
  // Asks the bag for a boolean property of this name with the value true; without a match the
  // answer is false.
  return properties_->Contains(ValueProperty(name, true, true, true));
}

bool KYVEngineDriver::IsMigrating() const {
  return HasTrue("IsMigrating");
}

bool KYVEngineDriver::IsMigrated() const {
  return HasTrue("IsMigrated");
}

bool KYVEngineDriver::IsMigratable() const {
  return HasTrue("IsMigratable");
}

bool KYVEngineDriver::IsMultiUser() const {
  return HasTrue("IsMultiUser");
}

bool KYVEngineDriver::IsConnectionAlive() {
  ShareableReferenceCounterPtr<IsConnectionAliveRequest> request(new IsConnectionAliveRequest);
  // The result of Send is not used; the answer is what the request reports afterwards. The counted
  // pointer keeps the request alive for that.
  Send(request);
  return request->GetAlive();
}

std::string KYVEngineDriver::ExpandEnvironmentPath(const std::string& path) {
  std::string expanded;
  // A path without "%" skips the engine and the wait for the queue: "C:\Temp" comes straight back.
  if (path.find('%') != std::string::npos) {
    ShareableReferenceCounterPtr<GetExpandEnvironmentPathRequest> request(
        new GetExpandEnvironmentPathRequest);
    request->SetPath(path);
    Send(request);
    // With an error that translates to 11 the engine's text is ignored and expanded stays empty,
    // so "%X%\a" is returned as "%X%\a". Other errors do not stop the reply from being used.
    if (!(HasError() && GetError(ErrorTranslator()) == kPathNotExpanded))
      expanded = request->GetPath();
  }
  return expanded.empty() ? path : expanded;
}

win::ComPtr<ITalvoraXML> KYVEngineDriver::GetXMLInterface() const {
  return engine_->GetXMLInterface();
}

StatusPtr KYVEngineDriver::GetStatus() const {
  return engine_->GetStatus();
}

void KYVEngineDriver::SetStatus(const StatusPtr& status) {
  engine_->PutStatus(status);
}

DriverStatusEventHandlerPtr KYVEngineDriver::GetStatusHandler() const {
  return status_handler_;
}

void KYVEngineDriver::ClearProperties() {
  // Errors and state flags share this bag, so HasError, IsMigrating and the other bag queries all
  // lose their answers together.
  properties_->Clear();
}

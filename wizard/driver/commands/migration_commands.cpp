/*
 * Each Execute wraps its command as a new request and hands it to DeliverToDriver, whose answer it
 * returns unchanged, so a command can be executed again.
 */
#include "wizard/driver/commands/migration_commands.h"

#include "wizard/driver/requests/migration_requests.h"
#include "wizard/driver/requests/template_requests.h"

LoadTemplateCommand::LoadTemplateCommand(const KYVEngineDriverPtr& driver, const std::string& path)
    : driver_(driver), path_(path) {}

LoadTemplateCommand::~LoadTemplateCommand() = default;

bool LoadTemplateCommand::Execute(bool synchronous) {
  LoadTemplateRequestPtr request(new LoadTemplateRequest);
  request->SetPath(path_);
  // Stored before delivery, so GetRequest returns this package even when the delivery fails;
  // another Execute replaces it with a new one.
  request_ = request;
  return DeliverToDriver(driver_, request, synchronous);
}

LoadTemplateRequestPtr LoadTemplateCommand::GetRequest() const {
  return request_;
}

bool CancelCommand::Execute(bool synchronous) {
  return DeliverToDriver(driver_, KYVEngineRequestPackagePtr(new CancelRequest(0)), synchronous);
}

bool UndoKYVDriverCommand::Execute(bool synchronous) {
  ShareableReferenceCounterPtr<UndoKYVDriverRequest> request(new UndoKYVDriverRequest);
  request->SetPath(path_);
  return DeliverToDriver(driver_, request, synchronous);
}

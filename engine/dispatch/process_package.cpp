#include "engine/dispatch/process_package.h"

#include <utility>

#include "engine/dispatch/error_transaction.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/parameter_info.h"
#include "platform/win/error.h"

ProcessPackage::ProcessPackage(ExecutorThread* executor,
                               const StatusPtr& status,
                               std::unique_ptr<Transaction> transaction)
    : executor_(executor), status_(status) {
  if (transaction)
    transaction_ = std::make_unique<ErrorTransaction>(std::move(transaction), status);
}

ProcessPackage::~ProcessPackage() = default;

bool ProcessPackage::ReadParameters(ParameterInfo& parameters) {
  return transaction_ && transaction_->ReadParameters(parameters);
}

bool ProcessPackage::Respond(ParameterInfo& parameters) {
  if (!transaction_ || !transaction_->SendResponse(parameters))
    return false;
  transaction_.reset();
  return true;
}

void ProcessPackage::NoteEarlierStatusError() {
  if (transaction_)
    transaction_->NoteEarlierError();
}

void ProcessPackage::Fail(std::uint16_t code) {
  if (IsAnswered())
    return;
  // While a migration runs, the engine's status is the migration's: a refused request must not
  // cancel it, so its fault carries the code without the status.
  if (executor_ && executor_->GetFlag(ExecutorThread::kMigrating)) {
    EmptyParameterInfo refused;
    refused.SetErrorInfo(ParameterErrorInfo(SystemError(code)));
    Respond(refused);
    return;
  }
  transaction_->ForgetEarlierError();
  status_->SetCancelled(true);
  // The status keeps the first error it is given; the fault must carry this one, not an error
  // left from an earlier request.
  status_->SetErrorCode(0);
  status_->SetErrorCode(code);
  EmptyParameterInfo empty;
  Respond(empty);
}

bool ReadParametersOrFail(ProcessPackage& package, ParameterInfo& parameters) {
  if (package.ReadParameters(parameters))
    return true;
  package.Fail(win::ERROR_INVALID_PARAMETER);
  return false;
}

/*
 * Turns a response into a fault when the status was cancelled with a new error during the request.
 */
#include "engine/dispatch/error_transaction.h"

#include <utility>

#include "engine/request/parameter_info.h"

ErrorTransaction::ErrorTransaction(std::unique_ptr<Transaction> wrapped, const StatusPtr& status)
    : wrapped_(std::move(wrapped)), status_(status) {
  NoteEarlierError();
}

void ErrorTransaction::NoteEarlierError() {
  earlier_error_ = status_ && status_->IsCancelled() ? status_->GetErrorCode() : 0;
}

bool ErrorTransaction::ReadParameters(ParameterInfo& parameters) {
  return wrapped_->ReadParameters(parameters);
}

bool ErrorTransaction::SendResponse(ParameterInfo& parameters) {
  // A fault already in the parameters wins. With 170 noted on arrival, a status still at 170
  // leaves the response plain, while 87 makes it a fault.
  if (status_ && status_->IsCancelled() && status_->HasError() &&
      status_->GetErrorCode() != earlier_error_ && !parameters.GetErrorInfo().IsFault())
    parameters.SetErrorInfo(ParameterErrorInfo(SystemError(status_->GetErrorCode())));
  return wrapped_->SendResponse(parameters);
}

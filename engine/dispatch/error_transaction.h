// Wraps a request's transaction so that a response sent while the request's status is cancelled
// with an error becomes a fault of that error.
//
// The engine's status outlives requests: an error that an earlier request left on it (a refusal,
// a failed step) is no failure of this one. The error the status held when the request arrived
// is noted, and only another error makes the response a fault.
#ifndef ENGINE_DISPATCH_ERROR_TRANSACTION_H_
#define ENGINE_DISPATCH_ERROR_TRANSACTION_H_

#include <memory>

#include "engine/dispatch/transaction.h"
#include "shared/process/status.h"

class ErrorTransaction : public Transaction {
 public:
  ErrorTransaction(std::unique_ptr<Transaction> wrapped, const StatusPtr& status);

  bool ReadParameters(ParameterInfo& parameters) override;
  // Parameters without a fault of their own take the status's error (its system text and
  // number) when the status is cancelled and holds one that is not the noted earlier error.
  bool SendResponse(ParameterInfo& parameters) override;

  // Notes the error that the status now holds as an earlier one (none unless it is cancelled).
  void NoteEarlierError();
  // Every error of the status counts as this request's.
  void ForgetEarlierError() { earlier_error_ = 0; }

 private:
  std::unique_ptr<Transaction> wrapped_;
  StatusPtr status_;
  win::DWORD earlier_error_ = 0;
};

#endif  // ENGINE_DISPATCH_ERROR_TRANSACTION_H_

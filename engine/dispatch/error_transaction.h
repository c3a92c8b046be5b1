// Wraps a request's transaction so that a response sent while the request's status is cancelled
// with an error becomes a fault of that error.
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
  // number) when the status is cancelled and holds one.
  bool SendResponse(ParameterInfo& parameters) override;

 private:
  std::unique_ptr<Transaction> wrapped_;
  StatusPtr status_;
};

#endif  // ENGINE_DISPATCH_ERROR_TRANSACTION_H_

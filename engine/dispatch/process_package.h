// One request being processed: the engine's executor as the request found it (a handler may
// replace it), the engine's status, and the request's transaction until it has been answered.
// Shared by counted pointers between the dispatcher and the handler.
#ifndef ENGINE_DISPATCH_PROCESS_PACKAGE_H_
#define ENGINE_DISPATCH_PROCESS_PACKAGE_H_

#include <cstdint>
#include <memory>

#include "shared/memory/reference_counter.h"
#include "shared/process/status.h"

class ErrorTransaction;
class ExecutorThread;
class ParameterInfo;
class Transaction;

class ProcessPackage : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // The transaction (may be null) is wrapped in an ErrorTransaction on the same status.
  ProcessPackage(ExecutorThread* executor,
                 const StatusPtr& status,
                 std::unique_ptr<Transaction> transaction);
  ProcessPackage(const ProcessPackage&) = delete;
  ProcessPackage& operator=(const ProcessPackage&) = delete;
  ~ProcessPackage() override;

  // False without a transaction or when the request does not hold the parameters.
  bool ReadParameters(ParameterInfo& parameters);
  // Answers the request; false when it was answered already or the answer could not be sent
  // (the request then stays open).
  bool Respond(ParameterInfo& parameters);
  // Only while the request is unanswered: the request is answered with the fault of `code`. The
  // status is cancelled with `code` as its error unless a migration runs on it.
  void Fail(std::uint16_t code);
  bool IsAnswered() const { return !transaction_; }
  // After the status was treated for this request (reset or not): an error it still holds is
  // left from an earlier request and does not make this request's response a fault.
  void NoteEarlierStatusError();

  // Not owned: the engine owns its executor. A handler that deletes it sets another (or null).
  ExecutorThread* GetExecutor() const { return executor_; }
  void SetExecutor(ExecutorThread* executor) { executor_ = executor; }
  const StatusPtr& GetStatus() const { return status_; }

 private:
  ExecutorThread* executor_;
  StatusPtr status_;
  std::unique_ptr<ErrorTransaction> transaction_;
};

using ProcessPackagePtr = ShareableReferenceCounterPtr<ProcessPackage>;

// Reads the request's parameters; a request that does not hold them is answered with fault 87.
bool ReadParametersOrFail(ProcessPackage& package, ParameterInfo& parameters);

#endif  // ENGINE_DISPATCH_PROCESS_PACKAGE_H_

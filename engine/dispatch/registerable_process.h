// The base of every request handler: what the registry of handlers by method name holds, clones
// for each request and runs. A handler carries the package of the request it handles; a
// prototype carries none.
#ifndef ENGINE_DISPATCH_REGISTERABLE_PROCESS_H_
#define ENGINE_DISPATCH_REGISTERABLE_PROCESS_H_

#include <memory>
#include <string>

#include "engine/dispatch/decision_process.h"
#include "engine/dispatch/process_package.h"
#include "shared/request/prototype_creator.h"

class RunningOperationScope;

class RegisterableProcess : public DecisionProcess {
 public:
  // A prototype: mode 0, no package.
  RegisterableProcess();
  // A handler of the given mode for the package.
  RegisterableProcess(int mode, const ProcessPackagePtr& package);
  ~RegisterableProcess() override;

  bool Initialize() override = 0;
  bool Execute() override = 0;
  void Finish() override = 0;

  // A new handler of the same class, with the class's own mode, bound to the package.
  virtual RegisterableProcess* Create(const ProcessPackagePtr& package) = 0;

  // A queued handler counts as a running operation until it is deleted.
  bool RunOn(TalvoraProcessRunner& runner) override;

  ProcessPackagePtr GetProcessPackage() const { return package_; }
  StatusPtr GetPackageStatus() const;

 protected:
  // The early answer of the handlers that work on after their request returned: the empty
  // response is sent, then the handler is queued on the runner without waiting. When the answer
  // cannot be sent or the runner refuses, the handler is deleted unrun and the result is false.
  bool RespondAndEnqueue(TalvoraProcessRunner& runner);

 private:
  void CountAsRunning();

  ProcessPackagePtr package_;
  std::unique_ptr<RunningOperationScope> running_;
};

// The engine's handlers by method name (compared with case).
using RequestRegistry = TPrototypeCreator<std::string, ProcessPackagePtr, RegisterableProcess>;

// Registers a prototype of `Handler` under each name, keeping a handler already registered under
// a name. Used in static initializers: `const bool registered = RegisterRequestHandler<H>({...});`
template <class Handler>
bool RegisterRequestHandler(std::initializer_list<const char*> names) {
  bool all = true;
  for (const char* name : names)
    all = RequestRegistry::GetInstance().Register(name, new Handler, false) && all;
  return all;
}

#endif  // ENGINE_DISPATCH_REGISTERABLE_PROCESS_H_

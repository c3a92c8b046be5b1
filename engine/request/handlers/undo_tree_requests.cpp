// "GetUndoTree": the options recorded in an undo file (the one named, else the last one written),
// for the wizard to pick what to undo. It runs beside anything, a migration included.
#include <memory>

#include "engine/dispatch/request_names.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/request/tree/undo_tree_parameter_info.h"

namespace {

using namespace request_names;

class HandleGetUndoTreeProcess : public StatusResettingHandler {
 public:
  HandleGetUndoTreeProcess() = default;
  explicit HandleGetUndoTreeProcess(const ProcessPackagePtr& package)
      : StatusResettingHandler(kTreeRequestMode, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetUndoTreeProcess(package);
  }

  // Reading the parameters opens the undo file.
  bool Initialize() override {
    parameters_ = std::make_unique<UndoTreeParameterInfo>();
    return ReadParametersAndInitialize(*parameters_);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    return GetProcessPackage()->Respond(*parameters_);
  }

 private:
  std::unique_ptr<UndoTreeParameterInfo> parameters_;
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetUndoTreeProcess>({kGetUndoTree});

}  // namespace

// "GetExpandEnvironmentPath", "GetInstallPath" and "SetInstallPath": the %-variables of paths
// and the engine's install folder.
#include <string>

#include "engine/dispatch/request_names.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/parameter_info.h"
#include "platform/win/error.h"
#include "shared/paths/install_path.h"
#include "shared/process/variable_str_translation_process.h"

namespace {

using namespace request_names;

class HandleGetExpandEnvironmentPath : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetExpandEnvironmentPath(3, package);
  }

  // A request whose parameters cannot be read stops here: && keeps the base Initialize from
  // running and false is returned, so paths_ is filled before the base class starts its own work.
  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), paths_) && StatusKeepingHandler::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    // Each path is bound by reference and translated in place, so the object that was read from
    // the request is also the one sent back by Respond.
    for (std::string& path : paths_.GetValues())
      VariableStrTranslationProcess::Translate(path);
    GetProcessPackage()->Respond(paths_);
    return true;
  }

 private:
  MultiParameterInfo<> paths_{kPath};
};

class HandleGetInstallPathProcess : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetInstallPathProcess(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    PathParameterInfo path(InstallPath::GetInstance().GetPath());
    GetProcessPackage()->Respond(path);
    return true;
  }
};

class HandleSetInstallPathProcess : public StatusResettingHandler {
 public:
  using StatusResettingHandler::StatusResettingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetInstallPathProcess(3, package);
  }

  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), path_) &&
           StatusResettingHandler::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    // The result of SetPath picks the answer: an empty response when the path was taken, otherwise
    // a fault with ERROR_PATH_NOT_FOUND. Execute returns true both ways, so its result does not
    // tell a caller which answer was given.
    if (InstallPath::GetInstance().SetPath(path_.GetPath())) {
      EmptyParameterInfo empty;
      GetProcessPackage()->Respond(empty);
    } else {
      GetProcessPackage()->Fail(win::ERROR_PATH_NOT_FOUND);
    }
    return true;
  }

 private:
  PathParameterInfo path_;
};

// Runs during static initialization. The && chain registers from left to right and stops at the
// first registration that yields false, so the order matters when one fails.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetExpandEnvironmentPath>({kGetExpandEnvironmentPath}) &&
    RegisterRequestHandler<HandleGetInstallPathProcess>({kGetInstallPath}) &&
    RegisterRequestHandler<HandleSetInstallPathProcess>({kSetInstallPath});

}  // namespace

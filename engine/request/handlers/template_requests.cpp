// "SaveTemplate" and "LoadTemplate": the user's selections of the migration written to a template
// file, and laid over the migration from one. Both run on the process runner.
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/request/parameter_info.h"
#include "engine/request/templates/load_template_process.h"
#include "engine/request/templates/save_template_process.h"
#include "engine/settings/settings_tree_merger_process.h"
#include "platform/win/error.h"

namespace {

using namespace request_names;

// Reads the "Path" of the request; a request without one is answered with fault 87.
template <class CheckPolicy>
class TemplateRequestHandler
    : public ExecutorStateProcess<CheckPolicy, ResetStatusPolicy, SettingFinishedPolicy> {
 public:
  using Base = ExecutorStateProcess<CheckPolicy, ResetStatusPolicy, SettingFinishedPolicy>;
  using Base::Base;

  bool Initialize() override {
    // this-> is needed because the base class depends on CheckPolicy, so an unqualified
    // GetProcessPackage would not be looked up there.
    ProcessPackage& package = *this->GetProcessPackage();
    // Fails when the read reports failure and path_ is still empty. If ReadParameters returns
    // false but path_ was filled, the request goes on with that path.
    if (!package.ReadParameters(path_) && path_.GetPath().empty()) {
      package.Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    return Base::Initialize();
  }

 protected:
  const std::string& GetPath() const { return path_.GetPath(); }

  void Reply() {
    EmptyParameterInfo empty;
    this->GetProcessPackage()->Respond(empty);
  }

 private:
  PathParameterInfo path_;
};

class HandleSaveTemplateProcess : public TemplateRequestHandler<ValidAndNotMigratingPolicy> {
 public:
  using TemplateRequestHandler::TemplateRequestHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSaveTemplateProcess(4, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    SaveTemplateProcess save(package.GetExecutor(), GetPath(), package.GetStatus());
    // Execute runs only after a successful Initialize, while Finish runs in both cases. The empty
    // reply follows either way, so it says that the request was handled, not that a file was
    // written.
    if (save.Initialize())
      save.Execute();
    save.Finish();
    Reply();
    return true;
  }
};

class HandleLoadTemplateProcess : public TemplateRequestHandler<MigratableNotServerPolicy> {
 public:
  using TemplateRequestHandler::TemplateRequestHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleLoadTemplateProcess(4, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    LoadTemplateProcess load(package.GetExecutor(), GetPath(), package.GetStatus());
    // loaded needs both steps to succeed, and && skips Execute after a failed Initialize. Finish
    // is called before the merge and regardless of loaded.
    const bool loaded = load.Initialize() && load.Execute();
    load.Finish();
    // Without a loaded template there is nothing to lay over the trees, so the merge is skipped
    // and the empty reply still goes out.
    if (loaded) {
      // The template's trees over the trees that were not built yet.
      SettingsTreeMergerProcess merger(*package.GetExecutor(),
                                       package.GetStatus()->CreateChildStatus(false));
      merger.Merge();
    }
    Reply();
    return true;
  }
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleSaveTemplateProcess>({kSaveTemplate}) &&
    RegisterRequestHandler<HandleLoadTemplateProcess>({kLoadTemplate});

}  // namespace

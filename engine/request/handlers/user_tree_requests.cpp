// "GetUserTree" lists the executor's account-profile tree (the users whose settings a multi-user
// migration moves, under their groups and domains); "SetUserTree" sends the wizard's selection
// back, also under the name of the Get's response, whose body has the same form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_manager.h"
#include "engine/dispatch/request_names.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/request/tree/user_profile_tree_parameter_info.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/user_image_list.h"

namespace {

using namespace request_names;

constexpr std::int32_t kUserTreeIcons = 1;

std::unique_ptr<UserProfileTreeParameterInfo> MakeParameters() {
  return std::make_unique<UserProfileTreeParameterInfo>(
      AccountProfileTreePtr(new AccountProfileTree()));
}

AccountProfileTreePtr TreeOf(ExecutorThread& executor, const StatusPtr& status) {
  return executor.GetAccountProfileManager().GetAccountProfileTree(status, true);
}

// The names of the selected items, depth first.
std::vector<std::string> SelectedNames(AccountProfileTree& tree) {
  std::vector<std::string> names;
  for (AccountProfileTree::Walker walk(&tree.GetRoot()); !walk.AtEnd(); walk.Advance()) {
    if (walk.Get()->value.GetState() == AccountProfileObject::Selected)
      names.push_back(walk.Get()->value.GetName());
  }
  return names;
}

class HandleGetUserTreeProcess : public HandleGetTreeProcess {
 public:
  HandleGetUserTreeProcess() = default;
  explicit HandleGetUserTreeProcess(const ProcessPackagePtr& package)
      : HandleGetTreeProcess(kTreeRequestMode, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetUserTreeProcess(package);
  }

  bool Initialize() override {
    parameters_ = MakeParameters();
    return ReadParametersAndInitialize(*parameters_);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ExecutorThread& executor = *package.GetExecutor();
    parameters_->SetTree(TreeOf(executor, GetPackageStatus()));
    if (parameters_->GetFormat() != IconFormatParameterInfo::kNone) {
      KYVImageList& images = executor.GetUserImageList();
      parameters_->SetImageList(&images);
      parameters_->SetIconKind(kUserTreeIcons);
      images.ResetSentIcons();
    }
    return package.Respond(*parameters_);
  }

 private:
  std::unique_ptr<UserProfileTreeParameterInfo> parameters_;
};

class HandleSetUserTreeProcess : public HandleSetTreeProcess {
 public:
  HandleSetUserTreeProcess() = default;
  explicit HandleSetUserTreeProcess(const ProcessPackagePtr& package)
      : HandleSetTreeProcess(kTreeRequestMode, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetUserTreeProcess(package);
  }

  bool Initialize() override {
    parameters_ = MakeParameters();
    return ReadParametersAndInitialize(*parameters_);
  }

  // The tree takes the request's selection in place of its own; when that selects other
  // profiles than before, the settings trees are detected again for them.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ExecutorThread& executor = *package.GetExecutor();
    AccountProfileTreePtr tree = TreeOf(executor, GetPackageStatus());
    const std::vector<std::string> before = SelectedNames(*tree);
    tree->SetAllSelected(false);
    tree->Merge(*parameters_->GetTree(), true, false);
    if (SelectedNames(*tree) != before)
      executor.GetSettingsTreeManager().OnAccountProfilesChanged();
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }

 private:
  std::unique_ptr<UserProfileTreeParameterInfo> parameters_;
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetUserTreeProcess>({kGetUserTree}) &&
    RegisterRequestHandler<HandleSetUserTreeProcess>({kSetUserTree, kGetUserTreeResponse});

}  // namespace

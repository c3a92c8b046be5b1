// "Validate", "GetValidation" and "FixValidated": after an apply, the validating pass over the
// migrated settings, the validation messages it left as a tree, and the user's choice among them,
// which selects the settings concerned for the next apply.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/validation_process.h"
#include "engine/kyvfile/log_image_list.h"
#include "engine/request/message_tree.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/request/validation/validated_settings_selection.h"
#include "engine/request/validation/validation_parameter_infos.h"
#include "engine/request/validation/validation_tree_parameter_info.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/settings_tree_merger_process.h"
#include "platform/win/error.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"

namespace {

using namespace request_names;

constexpr char kGetValidation[] = "GetValidation";
constexpr char kFixValidated[] = "FixValidated";
// Run at once on the requesting thread.
constexpr int kAtOnceMode = 3;

// The engine's validation message tree: the one its tree log collects.
MessageTree* EngineMessageTree() {
  // Null when there is no log manager; otherwise whatever OfTreeLog gives for the tree log.
  // WriteMessages and HandleFixValidatedProcess::Initialize test for null before they use the
  // tree.
  LogManager* logs = LogManager::GetInstance();
  return logs ? MessageTree::OfTreeLog(logs->GetTreeLog()) : nullptr;
}

class HandleValidateProcess : public ExecutorStateProcess<MigratableNotServerPolicy,
                                                          ResetStatusPolicy,
                                                          SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleValidateProcess(kAtOnceMode, package);
  }

  bool Initialize() override {
    parameters_ = std::make_unique<ValidateParameterInfo>();
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           ExecutorStateProcess::Initialize();
  }

  // Merges the template's selections, runs the validating pass on a worker thread while this one
  // keeps its messages flowing, and writes the messages to the file asked for.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ExecutorThread& executor = *package.GetExecutor();
    // The merge comes first so that the validating pass works on trees that already hold the
    // template's selections. It gets an empty status pointer, while the pass itself uses the
    // package's status.
    SettingsTreeMergerProcess(executor, StatusPtr()).Merge();
    ValidationProcess validation(executor, GetPackageStatus());
    // Finish pairs with a successful Initialize, even when StartThread fails; the wait is entered
    // only for a thread that started, since otherwise there would be nothing to wait for.
    if (validation.Initialize()) {
      if (validation.StartThread())
        validation.WaitPumpingMessages();
      validation.Finish();
    }
    // An empty path means that no file was asked for. Writing comes after the wait and Finish,
    // when the worker has added its messages to the tree.
    if (!parameters_->GetPath().empty())
      WriteMessages(parameters_->GetPath());
    EmptyParameterInfo response;
    return package.Respond(response);
  }

 private:
  // The file holds the messages alone, as indented lines.
  static void WriteMessages(const std::string& path) {
    MessageTree* tree = EngineMessageTree();
    if (!tree)
      return;
    FileLog log;
    // The path must be set before Delete and Write, which act on it. Delete removes an earlier
    // file first, so that old messages do not stay beside the new ones.
    log.SetPath(path);
    log.Delete();
    log.Write(tree->GetText(), 0);
    log.Close();
  }

  // Created in Initialize and dereferenced without a test in Execute, so Execute must follow a
  // successful Initialize.
  std::unique_ptr<ValidateParameterInfo> parameters_;
};

class HandleGetValidationProcess : public HandleGetTreeProcess {
 public:
  using HandleGetTreeProcess::HandleGetTreeProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetValidationProcess(kTreeRequestMode, package);
  }

  bool Initialize() override {
    parameters_ = std::make_unique<ValidationTreeParameterInfo>();
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           HandleGetTreeProcess::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    parameters_->SetTree(EngineMessageTree());
    // With the format kNone no image list is touched. For the other formats the list, the icon
    // kind and the reset must be in place before Respond, which is given parameters_.
    if (parameters_->GetFormat() != IconFormatParameterInfo::kNone) {
      LogImageList& images = package.GetExecutor()->GetLogImageList();
      parameters_->SetImageList(&images);
      parameters_->SetIconKind(ValidationTreeParameterInfo::kIconKind);
      images.ResetSentIcons();
    }
    return package.Respond(*parameters_);
  }

 private:
  std::unique_ptr<ValidationTreeParameterInfo> parameters_;
};

class HandleFixValidatedProcess : public ExecutorStateProcess<MigratableClientPolicy,
                                                              ResetStatusPolicy,
                                                              SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleFixValidatedProcess(kAtOnceMode, package);
  }

  // Reading the parameters takes the user's choice into the engine's message tree.
  bool Initialize() override {
    // The tree is fetched before the parameters are made, because FixValidatedParameterInfo is
    // built on a reference to it; without a tree the request fails with ERROR_INVALID_PARAMETER
    // and nothing is read.
    tree_ = EngineMessageTree();
    if (!tree_) {
      GetProcessPackage()->Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    parameters_ = std::make_unique<FixValidatedParameterInfo>(*tree_);
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           ExecutorStateProcess::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    SettingsTreeManager& trees = package.GetExecutor()->GetSettingsTreeManager();
    // One choice is applied to all three kinds of tree. A kind with no current tree, or whose root
    // has no children, is skipped, and the empty response is sent even when every kind was
    // skipped.
    for (std::int32_t kind : {SettingsTreeManager::kSystem, SettingsTreeManager::kApplication,
                              SettingsTreeManager::kFavrik}) {
      const ShareableReferenceCounterPtr<SettingsTree> tree = trees.GetCurrentTree(kind);
      if (tree && !tree->GetRoot().children.empty())
        SelectValidatedSettings(*tree_, *tree);
    }
    EmptyParameterInfo response;
    return package.Respond(response);
  }

 private:
  // Borrowed from the engine's tree log and not deleted here; set in Initialize, so Execute may
  // use it only after that succeeded.
  MessageTree* tree_ = nullptr;
  std::unique_ptr<FixValidatedParameterInfo> parameters_;
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleValidateProcess>({kValidate}) &&
    RegisterRequestHandler<HandleGetValidationProcess>({kGetValidation}) &&
    RegisterRequestHandler<HandleFixValidatedProcess>({kFixValidated});

}  // namespace

// Test handlers of the settings trees: an item added to a tree, the file-tree filters that the
// document-extension items keep in step, and a new engine run for the undo options.
#include <cstdint>
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_filter.h"
#include "engine/files/file_tree_manager.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "engine/request/parameter_info.h"
#include "engine/settings/option_command.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/undo_log.h"
#include "engine/storage/undo_recorder.h"

namespace {

using CheckedHandler = ExecutorStateProcess<ValidAndNotMigratingPolicy,
                                            NoResetStatusPolicy,
                                            DoNothingSettingFinishedPolicy>;

// The request body of the add-setting handler. One Serialize names the three elements, so the
// reading code and the element names stay in one place; the fields start with defaults: kind 0, an
// empty path, enabled.
class AddSettingParameters : public ParameterInfo {
 public:
  AddSettingParameters() : ParameterInfo(0) {}
  void Serialize(XMLArchive& archive) override {
    archive >> XMLArchive::Tag("Kind") >> kind;
    archive >> XMLArchive::Tag("Path") >> path;
    archive >> XMLArchive::Tag("Enabled") >> enabled;
  }

  int kind = 0;
  std::string path;
  bool enabled = true;
};

// Puts one item into a settings tree of the current executor. Execute uses GetExecutor() without a
// test of its own, so it relies on the check policy of CheckedHandler having let the request
// through first.
class AddSettingHandler : public CheckedHandler {
 public:
  using CheckedHandler::CheckedHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new AddSettingHandler(3, package);
  }
  bool Initialize() override {
    // The parameters are read first and the && stops on failure, so a request with bad parameters
    // is failed before the state check of the base gets a say.
    return ReadParametersOrFail(*GetProcessPackage(), parameters_) && CheckedHandler::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    SettingsTreePtr tree =
        package.GetExecutor()->GetSettingsTreeManager().GetCurrentTree(parameters_.kind);
    // A kind without a current tree is answered as error 87, invalid parameter, and returning
    // false ends the request before anything is inserted.
    if (!tree) {
      package.Fail(87);
      return false;
    }
    // The last backslash splits the path into parent and name: "Desktop\Mouse" gives the item
    // "Mouse" at "Desktop". "Mouse" alone has no backslash, so the whole text is the name and the
    // parent path stays empty, which means directly below the root.
    const std::size_t last = parameters_.path.rfind('\\');
    SettingsObject item(last == std::string::npos ? parameters_.path
                                                  : parameters_.path.substr(last + 1));
    item.SetEnabled(parameters_.enabled);
    // The state has to agree with the enabled flag: an enabled item starts unselected, a disabled
    // one unavailable.
    item.SetState(parameters_.enabled ? SettingsObject::Unselected : SettingsObject::Unavailable);
    tree->InsertAtPath(
        item, last == std::string::npos ? std::string() : parameters_.path.substr(0, last));
    // Comes after the insertion, so that the new item is already in the tree when the states are
    // brought up to date.
    tree->UpdateStates();
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }

 private:
  AddSettingParameters parameters_;
};

// Adds filters and then reports the selection in the same request. Without an "Add" element the
// first loop does nothing and the request is a plain query, which lets a client look at the list
// without changing it.
class SelectedFiltersHandler : public CheckedHandler {
 public:
  using CheckedHandler::CheckedHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new SelectedFiltersHandler(3, package);
  }
  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), added_) && CheckedHandler::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    FileTreeFilterList& filters = package.GetExecutor()->GetFileTreeManager().GetFilterList();
    for (const std::string& match : added_.GetValues()) {
      ShareableReferenceCounterPtr<FileTreeFilter> filter(new FileTreeFilter());
      filter->SetMatch(match);
      filter->SetIncludeSubfolders(true);
      // The selection is set on what AddUnique returns and not on the local filter, because the
      // list's entry need not be the object just made.
      filters.AddUnique(filter)->SetSelected(true);
    }
    MultiParameterInfo<> selected("Filter");
    // Walks the whole list and not just the matches added above, so filters that other code
    // selected are answered too, in list order.
    for (const auto& filter : filters.GetFilters()) {
      if (filter->IsSelected())
        selected.GetValues().push_back(filter->GetMatch());
    }
    return package.Respond(selected);
  }

 private:
  MultiParameterInfo<> added_{"Add"};
};

using UncheckedHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;

// Reads no parameters and uses the policy without a check, so it can be sent whether or not the
// engine has an executor.
class NewEngineRunHandler : public UncheckedHandler {
 public:
  using UncheckedHandler::UncheckedHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new NewEngineRunHandler(3, package);
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    ResetUndoLogState();
    EmptyParameterInfo empty;
    return GetProcessPackage()->Respond(empty);
  }
};

class RecordUndoParameters : public ParameterInfo {
 public:
  RecordUndoParameters() : ParameterInfo(0) {}
  void Serialize(XMLArchive& archive) override {
    archive >> XMLArchive::Tag("Path") >> path;
    // The options read from the same archive as the path, so the "Option" elements stand beside
    // "Path" and not inside an element of their own.
    options.Serialize(archive);
  }

  std::string path;
  MultiParameterInfo<> options{"Option"};
};

// Writes an undo file with an executor made for this one request. The engine's own executor is not
// touched, which is why no check of its state is needed.
class RecordUndoHandler : public UncheckedHandler {
 public:
  using UncheckedHandler::UncheckedHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new RecordUndoHandler(3, package);
  }
  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), parameters_) &&
           UncheckedHandler::Initialize();
  }
  bool Execute() override {
    RegisterableProcess::Execute();
    // Declared before the recorder, which is given its address. Locals are destroyed in reverse
    // order, so the recorder is gone before the executor it points to.
    ExecutorThread executor(ExecutorThread::NextNumber());
    UndoRecorder recorder(parameters_.path);
    recorder.SetExecutor(&executor);
    bool recorded = true;
    // AddOption stands left of the &&, so later options are still tried after one has failed. If
    // the second of three fails, the third is recorded all the same and the result stays false.
    for (const std::string& path : parameters_.options.GetValues())
      recorded = recorder.AddOption(OptionCommand(&executor, path)) && recorded;
    // The recorder is closed before the result is looked at, so both the success and the failure
    // path answer with the file finished. An empty option list leaves the result true.
    recorder.Close();
    if (!recorded) {
      GetProcessPackage()->Fail(87);
      return false;
    }
    EmptyParameterInfo empty;
    return GetProcessPackage()->Respond(empty);
  }

 private:
  RecordUndoParameters parameters_;
};

// Initialised for its side effect: registration happens when the module's static objects are set
// up, before a request can arrive. The && runs left to right, so a registration that returns false
// keeps the ones after it from running.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<AddSettingHandler>({test_requests::kAddSetting}) &&
    RegisterRequestHandler<SelectedFiltersHandler>({test_requests::kSelectedFilters}) &&
    RegisterRequestHandler<NewEngineRunHandler>({test_requests::kNewEngineRun}) &&
    RegisterRequestHandler<RecordUndoHandler>({test_requests::kRecordUndo});

}  // namespace

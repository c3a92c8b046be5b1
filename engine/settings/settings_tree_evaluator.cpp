/*
 * Walks a settings tree depth first and runs one script function for each chosen item, a parent
 * before its children. Evaluate fixes the scripts folder for the length of the walk, and
 * EvaluateNode recurses from the root. For each child, ShouldEvaluate filters the item and
 * RunFunction prepares the script object, calls the subclass's function with the event sink
 * advised and ends with ProcessNode. One script object serves all items, so SetupScript must set
 * its folders and names again before each call. A ComException from set-up or call stops at
 * RunFunction, and ReportFailure marks the script so that later items using it are passed over.
 */
#include "engine/settings/settings_tree_evaluator.h"

#include <algorithm>
#include <list>
#include <utility>

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_event_handler.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "shared/process/kyv_security_clients.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/scripts_directory_scope.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "script/server/script_interfaces.h"
#include "shared/errors/com_exception.h"
#include "shared/logs/log.h"
#include "shared/paths/confined_path.h"
#include "shared/paths/file_path.h"
#include "shared/process/status_scopes.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kScriptMismatchString = 9870;
constexpr win::UINT kScriptFailedString = 9871;
constexpr win::UINT kScriptOutsideFolderString = 9872;

// The code of the exception thrown when the script object cannot be made.
constexpr std::int32_t kCreateScriptFailed = 1;
// Also serves as a marker: ReportFailure compares the exception's name with this text to tell a
// function that returned an error from a failed set-up. Thrower and comparison must therefore
// share the constant.
constexpr char kEvaluateFailed[] = "Evaluate failed.";

// Without an options manager every option reads as false.
bool BoolOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

void WriteBothLogs(const std::string& text, int level) {
  ExecutorLogs::WriteEvent(text, level);
  ExecutorLogs::WriteDebug(text, level);
}

std::string FormatEngineString(win::UINT id,
                               const std::string& first,
                               const std::string& second = std::string()) {
  return FormatString(LoadEngineString(id).c_str(), first.c_str(), second.c_str());
}

// Any result other than S_OK counts as a failure, success codes such as S_FALSE included. The
// exception carries code 0, so ReportFailure does not take it for a failure to create the script
// object.
void SetText(kyvscript::IScript& script,
             win::HRESULT (kyvscript::IScript::*setter)(win::BSTR),
             const std::string& text) {
  win::UniqueBstr value(win::AnsiToBstr(text));
  if ((script.*setter)(value.Get()) != win::S_OK)
    throw ComException(0, "Failed to set up IScript folder paths.", win::E_FAIL);
}

// A partly selected item counts as chosen, so its own function runs too, although it takes no
// progress step of its own.
bool IsChosen(const SettingsObject& item) {
  return item.GetState() == SettingsObject::Selected ||
         item.GetState() == SettingsObject::PartlySelected;
}

}  // namespace

// The item path and the status text name the item for the length of its visit.
class SettingsTreeEvaluator::ItemPathScope {
 public:
  // The old length is taken before the name is appended. With the path "A" and the name "B",
  // length_ is 1, the path becomes "A\B", and the status shows the progress text followed by "A\B"
  // in quotes.
  ItemPathScope(SettingsTreeEvaluator& evaluator, const StatusPtr& status, const std::string& name)
      : evaluator_(evaluator), length_(evaluator.item_path_.size()) {
    std::string& path = evaluator_.item_path_;
    path += path.empty() ? name : "\\" + name;
    status->SetStatusText(evaluator_.progress_text_ + " \"" + path + "\"");
  }
  ItemPathScope(const ItemPathScope&) = delete;
  ItemPathScope& operator=(const ItemPathScope&) = delete;
  // Cutting back to the old length undoes this scope's name and whatever was added after it, so
  // nested scopes must end in reverse order. The status text is not restored; the next item
  // overwrites it or Evaluate empties it.
  ~ItemPathScope() { evaluator_.item_path_.resize(length_); }

 private:
  SettingsTreeEvaluator& evaluator_;
  std::size_t length_;
};

SettingsTreeEvaluator::SettingsTreeEvaluator(ExecutorScriptState& script_state,
                                             const ShareableReferenceCounterPtr<SettingsTree>& tree,
                                             const StatusPtr& status,
                                             std::string progress_text)
    : script_state_(script_state),
      tree_(tree),
      progress_text_(std::move(progress_text)),
      checksum_(std::make_unique<SecurityScriptChecksum>()) {
  SetStatus(status);
}

SettingsTreeEvaluator::~SettingsTreeEvaluator() = default;

// A null argument is replaced by a fresh status, so status_ is set from construction on and
// Evaluate can fall back to it.
void SettingsTreeEvaluator::SetStatus(const StatusPtr& status) {
  status_ = status ? status : StatusPtr(new Status(0, 100));
  status_->RemoveChildStatus();
}

bool SettingsTreeEvaluator::IsSkippedOption(const SettingsObject& item) {
  const std::string& name = item.GetName();
  if (SettingsObject::NameEquals(name, GetDocumentsItemName()) &&
      BoolOption(option_names::kIgnoreDocumentExtensions)) {
    return true;
  }
  // The two options work in opposite directions: the documents item is skipped while its option is
  // on, the application item while its option is off. With no options manager, the application
  // item is therefore skipped and the documents item is not.
  return SettingsObject::NameEquals(name, GetApplicationItemName()) &&
         !BoolOption(option_names::kShowApplicationsForMigration);
}

// The folder of a running walk takes precedence over the one set by the caller, which in turn
// takes precedence over the scripts root.
std::string SettingsTreeEvaluator::GetScriptsFolder() const {
  if (!walk_scripts_folder_.empty())
    return walk_scripts_folder_;
  return scripts_folder_.empty() ? script_state_.GetScriptsRoot() : scripts_folder_;
}

std::string SettingsTreeEvaluator::GetScriptFile(const SettingsObject& item) const {
  return FilePath(FilePath(GetScriptsFolder()), item.GetScriptPath()).GetString();
}

void SettingsTreeEvaluator::Evaluate(const StatusPtr& status) {
  const StatusPtr walk = status ? status : status_;
  {
    // The scope has to stay alive for the whole recursion, because every script path in the walk
    // is built on the folder it returns. The member is emptied before the scope ends, so that
    // GetScriptsFolder does not go on returning the scope's folder.
    const ScriptsDirectoryScope scope(tree_->GetKind(), scripts_folder_.empty()
                                                            ? script_state_.GetScriptsRoot()
                                                            : scripts_folder_);
    walk_scripts_folder_ = scope.GetFolder();
    // The root itself is never evaluated, as EvaluateNode handles only the children of the node it
    // is given.
    EvaluateNode(walk, tree_->GetRoot());
    walk_scripts_folder_.clear();
  }
  walk->SetStatusText(std::string());
  walk->RemoveChildStatus();
}

std::int32_t SettingsTreeEvaluator::CountItems() const {
  return CountSteps(tree_->GetRoot());
}

// One step for each child the walk finds Selected once skipped options are unselected; the
// children of every other child are counted in the same status, as the walk visits them.
std::int32_t SettingsTreeEvaluator::CountSteps(const SettingsTree::Node& node) const {
  std::int32_t count = 0;
  for (const auto& child : node.children) {
    const SettingsObject& item = child->item;
    // Counting must not change the tree, so this predicts the unselecting that ShouldEvaluate will
    // do. The two conditions have to stay in step, or the total no longer matches the steps the
    // walk makes.
    const bool unselected_by_walk = item.IsEnabled() && IsChosen(item) && IsSkippedOption(item);
    // A Selected child with three Selected children counts 1, since those three advance a child
    // status. A PartlySelected child with the same three counts 3.
    if (item.GetState() == SettingsObject::Selected && !unselected_by_walk)
      ++count;
    else
      count += CountSteps(*child);
  }
  return count;
}

void SettingsTreeEvaluator::EvaluateNode(const StatusPtr& status, SettingsTree::Node& node) {
  if (status->IsCancelled())
    return;
  const AutoCounter level(&depth_);
  // Children are visited even if their parent is unselected, disabled or has a failed script; each
  // is judged by its own state. Cancelling takes effect before the next child.
  for (std::size_t i = 0; i < node.children.size() && !status->IsCancelled(); ++i) {
    SettingsTree::Node& child = *node.children[i];
    const ItemPathScope path(*this, status, child.item.GetName());
    // Set before the checks and the call, because ReportFailure names the current script in its
    // log texts.
    script_state_.SetCurrentScript(child.item.GetScriptPath());
    if (ShouldEvaluate(child, status))
      RunFunction(status, child);
    // The state is read only now because ShouldEvaluate may just have unselected the item. A
    // Selected item gets a child status with one step per child and then advances this status by
    // one; otherwise the children report straight to this status.
    if (child.item.GetState() == SettingsObject::Selected) {
      StatusPtr child_status = status->CreateChildStatus(true);
      child_status->SetRange(0, static_cast<std::int32_t>(child.children.size()));
      EvaluateNode(child_status, child);
      status->IncrementStatus();
    } else {
      EvaluateNode(status, child);
    }
  }
}

bool SettingsTreeEvaluator::HasScriptFailed(const SettingsObject& item) const {
  const std::list<std::string>& failed = script_state_.GetFailedScripts();
  // The walk marks a script by its name, a run-time error of the script engine by its path.
  return std::any_of(failed.begin(), failed.end(), [&](const std::string& script) {
    return SettingsObject::NameEquals(script, item.GetScriptName()) ||
           SettingsObject::NameEquals(script, item.GetScriptPath());
  });
}

// Returning false skips both the function and ProcessNode, but not the item's children. The cheap
// tests come first, and BeginNode runs only for an item that has a usable function and a confined
// script path.
bool SettingsTreeEvaluator::ShouldEvaluate(SettingsTree::Node& node, const StatusPtr& status) {
  SettingsObject& item = node.item;
  if (!item.IsEnabled() || status->IsCancelled() || !IsChosen(item))
    return false;
  if (IsSkippedOption(item)) {
    // Changing the state, not just returning false, makes EvaluateNode and CountSteps treat the
    // item as unselected.
    item.SetState(SettingsObject::Unselected);
    return false;
  }
  if (HasScriptFailed(item) || GetFunctionName(item).empty())
    return false;
  // Script paths come from KYV files and peers: they must stay below the scripts folder.
  if (!IsConfinedRelativePath(item.GetScriptPath())) {
    WriteBothLogs(FormatEngineString(kScriptOutsideFolderString, item.GetScriptPath()), 3);
    // Marking the script makes HasScriptFailed stop later items with the same script name, so the
    // message is not repeated for them.
    script_state_.MarkScript(true, item.GetScriptName());
    return false;
  }
  const std::string script =
      FilePath(FilePath(GetScriptsFolder()), item.GetScriptPath()).GetString();
  // BeginNode works on a child status of its own, which is removed again before RunFunction
  // creates the one for the call.
  BeginNode(status->CreateChildStatus(true), node);
  status->RemoveChildStatus();
  // Approval is tested last, so an item whose script is refused has had its BeginNode but gets no
  // ProcessNode.
  return ExecutorScriptState::IsScriptApproved(*checksum_, script);
}

void SettingsTreeEvaluator::RunFunction(const StatusPtr& status, SettingsTree::Node& node) {
  const SettingsObject& item = node.item;
  try {
    StatusPtr child = status->CreateChildStatus(true);
    const StatusHookScope hook(child, nullptr);
    if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
      log->SetContext(item_path_);
    ExecutorLogs::WriteDebug(GetStartedMessage(item), 3);
    SetupScript(item, child);
    if (item.GetState() == SettingsObject::PartlySelected || !node.children.empty())
      status->SetChildEnabled(false);
    CallWithSink(child, item);
    ExecutorLogs::WriteDebug(GetStoppedMessage(item), 3);
  } catch (const ComException& error) {
    ReportFailure(error, item);
  }
  // Placed after the handler so that it runs whether the function succeeded or failed. Only
  // ComException is caught; any other exception leaves before this step.
  ProcessNode(status, node);
}

void SettingsTreeEvaluator::CallWithSink(const StatusPtr& child, const SettingsObject& item) {
  ExecutorThread* executor = script_state_.GetExecutor();
  ExecutorEventHandler handler(executor);
  // Declared after the handler, so it is destroyed first and the handler outlives the connection
  // to the script object.
  const EventSinkAdviseScope sink(handler, script_.Get());
  win::ComPtr<kyvscript::IScriptEvaluator> evaluator;
  if (script_->QueryInterface(kyvscript::IScriptEvaluator::kIid,
                              evaluator.ReleaseAndGetVoidAddressOf()) != win::S_OK) {
    throw ComException(0, "Failed to QueryInterface for ScriptEvalutor", win::E_FAIL);
  }
  // Cancelling here is not a failure: the function is not called, yet the stopped message is still
  // written and ProcessNode still runs.
  if (child->IsCancelled())
    return;
  win::HRESULT result;
  {
    const CommandCountingScope counting(child, true, executor ? executor->GetStorage() : nullptr);
    result = CallFunction(evaluator.Get(), item);
  }
  // Only negative results are errors, so a function returning S_FALSE (1) passes, unlike the S_OK
  // comparisons used in set-up.
  if (result < 0)
    throw ComException(0, kEvaluateFailed, win::E_FAIL);
  if (executor)
    executor->FlushStorers();
}

void SettingsTreeEvaluator::SetupScript(const SettingsObject& item, const StatusPtr& status) {
  // The object is created once and kept for later items. After a failed creation the pointer is
  // reset, so the next item tries again.
  if (!script_ && win::CoCreateInstance(kyvscript::kScriptClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                        kyvscript::IScript::kIid,
                                        script_.ReleaseAndGetVoidAddressOf()) != win::S_OK) {
    script_.Reset();
    throw ComException(kCreateScriptFailed, "Failed to Create IScript", win::E_FAIL);
  }
  win::ComPtr<win::IUnknown> status_object;
  if (status->GetCOMUnknown(status_object.ReleaseAndGetAddressOf()) &&
      script_->SetStatus(status_object.Get()) != win::S_OK) {
    throw ComException(0, "Failed to set status for IScript", win::E_FAIL);
  }
  const FilePath scripts_folder(GetScriptsFolder());
  const FilePath script(scripts_folder, item.GetScriptPath());
  // The compiled name is kept; its folder is this machine's choice unless it is given below the
  // scripts folder: a folder named by a KYV file or a peer is never written to.
  const FilePath compiled(item.GetCompiledScriptPath());
  const std::string compiled_name = compiled.GetLastComponent();
  const std::string compiled_folder = compiled.GetParent().GetString();
  std::string compiler_folder;
  // For "out\a.bin" the name is "a.bin" and the folder "out" is placed below the scripts folder.
  // For "C:\x\a.bin" only the name is kept and the script state picks the folder, as it does when
  // no folder is given.
  if (!compiled_folder.empty() && IsConfinedRelativePath(compiled_folder)) {
    FilePath folder(scripts_folder, compiled_folder);
    folder.SetKind(FilePath::kDriveAbsolute);
    compiler_folder = folder.GetString();
  } else {
    compiler_folder = script_state_.GetCompilerFolder(script.GetString(), true);
  }
  SetText(*script_, &kyvscript::IScript::SetScriptFolder, script.GetParent().GetString());
  SetText(*script_, &kyvscript::IScript::SetScriptName, item.GetScriptName());
  SetText(*script_, &kyvscript::IScript::SetCompiledName, compiled_name);
  SetText(*script_, &kyvscript::IScript::SetCompilerFolder, compiler_folder);
}

// The failure's own cause is logged: only a function that fails on the destination can mean
// that the destination's script differs from the one that stored the item.
void SettingsTreeEvaluator::ReportFailure(const ComException& error, const SettingsObject& item) {
  ExecutorThread* executor = script_state_.GetExecutor();
  if (error.GetCode() == kCreateScriptFailed)
    script_state_.ReportScriptError();
  // The success path flushes in CallWithSink, which an exception leaves early, so the storers are
  // flushed here instead.
  if (executor)
    executor->FlushStorers();
  ExecutorLogs::WriteDebug(error.GetName(), 3);
  script_state_.MarkScript(true, item.GetScriptName());
  const std::string& script = script_state_.GetCurrentScript();
  // A missing script object is reported through ReportScriptError and the debug log only; the two
  // messages below would wrongly blame the item's script.
  if (error.GetCode() == kCreateScriptFailed)
    return;
  if (error.GetName() == kEvaluateFailed && executor &&
      executor->GetFlag(ExecutorThread::kDestinationSide)) {
    WriteBothLogs(FormatEngineString(kScriptMismatchString, script), 3);
  } else {
    WriteBothLogs(FormatEngineString(kScriptFailedString, script, error.GetName()), 3);
  }
}

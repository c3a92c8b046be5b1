/*
 * Runs each item's validate function during a settings-tree walk driven by the base evaluator. For
 * a node, the log context and the item's script are set up first, then the function is called by
 * name through the script evaluator. The script state is shared with the base class and also
 * supplies the script path shown in the started and stopped messages.
 */
#include "engine/executor/validating_evaluator.h"

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/script_change_notice.h"
#include "engine/storage/engine_strings.h"
#include "platform/com/bstr.h"
#include "script/server/script_interfaces.h"
#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kValidatingString = 9803;

constexpr char kStartedText[] = "Started validating \"%s\", (\"%s\")";
constexpr char kStoppedText[] = "Stopped validating \"%s\", (\"%s\")";

}  // namespace

ValidatingEvaluator::ValidatingEvaluator(ExecutorScriptState& script_state,
                                         const ShareableReferenceCounterPtr<SettingsTree>& tree,
                                         const StatusPtr& status)
    : SettingsTreeEvaluator(script_state, tree, status, LoadEngineString(kValidatingString)) {}

std::string ValidatingEvaluator::GetFunctionName(const SettingsObject& item) {
  return item.GetValidateFunction();
}

void ValidatingEvaluator::BeginNode(const StatusPtr& status, SettingsTree::Node& node) {
  // The context is set before the script is applied, so that messages from loading it are already
  // filed under this item.
  if (Log* tree_log = ExecutorLogs::GetLog(ExecutorLogs::kTreeLog))
    tree_log->SetContext(GetItemPath());
  ExecutorScriptState& state = GetScriptState();
  // The script runs under a child of the node's status. A walk without a tree passes kind 0.
  state.ApplyScriptFile(status->CreateChildStatus(false), node.item, GetScriptFile(node.item),
                        GetTree() ? GetTree()->GetKind() : 0);
  // This compares against the script just applied, so it must come after ApplyScriptFile.
  // `previous_script_` carries over from node to node.
  NoteScriptChange(state, previous_script_);
}

win::HRESULT ValidatingEvaluator::CallFunction(kyvscript::IScriptEvaluator* evaluator,
                                               const SettingsObject& item) {
  // The BSTR is owned here and must outlive the call; it is freed when the function returns.
  win::UniqueBstr name(win::AnsiToBstr(GetFunctionName(item)));
  return evaluator->Validate(name.Get());
}

std::string ValidatingEvaluator::GetStartedMessage(const SettingsObject& item) {
  // The path is read from the script state when the message is built, so it names the script in
  // place at that time.
  return FormatString(kStartedText, item.GetName().c_str(),
                      GetScriptState().GetScriptPath().c_str());
}

std::string ValidatingEvaluator::GetStoppedMessage(const SettingsObject& item) {
  return FormatString(kStoppedText, item.GetName().c_str(),
                      GetScriptState().GetScriptPath().c_str());
}

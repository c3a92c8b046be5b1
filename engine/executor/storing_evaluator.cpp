/*
 * Walks a settings tree to store what its items stand for. For a node it has the item's script
 * file stored, and for a selected application item also the shortcuts and menu folders that belong
 * to the script. CallFunction runs the item's own store function in the script. The remaining
 * methods supply the function name and the log lines to the base evaluator.
 */
#include "engine/executor/storing_evaluator.h"

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/script_shortcuts.h"
#include "engine/executor/store_command.h"
#include "engine/settings/shortcut_map.h"
#include "engine/settings/shortcut_mapping.h"
#include "engine/storage/engine_strings.h"
#include "platform/com/bstr.h"
#include "script/server/script_interfaces.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kApplicationString = 9669;

constexpr char kStartedText[] = "Started storing \"%s\", (\"%s\")";
constexpr char kStoppedText[] = "Stopped storing \"%s\", (\"%s\")";

// The engine's name of an application's own item, upper-cased; loaded once.
const std::string& UpperApplicationName() {
  static const std::string name = StringUtility::ToUpper(LoadEngineString(kApplicationString));
  return name;
}

}  // namespace

StoringEvaluator::StoringEvaluator(ExecutorScriptState& script_state,
                                   const ShareableReferenceCounterPtr<SettingsTree>& tree,
                                   const StatusPtr& status)
    : SettingsTreeEvaluator(script_state, tree, status, LoadEngineString(kStoringString)) {}

std::string StoringEvaluator::GetFunctionName(const SettingsObject& item) {
  return item.GetStoreFunction();
}

// Storing needs no step of its own before a node.
void StoringEvaluator::BeginNode(const StatusPtr&, SettingsTree::Node&) {}

win::HRESULT StoringEvaluator::CallFunction(kyvscript::IScriptEvaluator* evaluator,
                                            const SettingsObject& item) {
  // The string is owned here and freed on return, after the script call has ended.
  win::UniqueBstr name(win::AnsiToBstr(GetFunctionName(item)));
  return evaluator->Store(name.Get());
}

void StoringEvaluator::ProcessNode(const StatusPtr& status, SettingsTree::Node& node) {
  const SettingsObject& item = node.item;
  StatusPtr child = status->CreateChildStatus(true);
  // Comes first and does not depend on the item's state; the selection matters just for the
  // shortcuts below.
  GetScriptState().StoreScriptFile(child, GetScriptFile(item));
  const SettingsObject::State state = item.GetState();
  // Cancelling during the script file's storing skips the shortcuts. Both names are upper-cased,
  // so case makes no difference, and a partly selected item counts like a selected one.
  if (!child->IsCancelled() && StringUtility::ToUpper(item.GetName()) == UpperApplicationName() &&
      (state == SettingsObject::Selected || state == SettingsObject::PartlySelected)) {
    StoreApplicationShortcuts(child);
  }
}

void StoringEvaluator::StoreApplicationShortcuts(const StatusPtr& status) {
  ExecutorScriptState& state = GetScriptState();
  ShortcutMapPtr map = state.GetShortcutMap(status, true);
  StatusPtr child = status->CreateChildStatus(true);
  ExecutorThread* executor = state.GetExecutor();
  // The scope lives until the function returns and so spans all store commands run in the loop
  // below. It takes a null storage when there is no executor.
  const CommandCountingScope scope(child, true, executor ? executor->GetStorage() : nullptr);
  if (!map)
    return;
  // The script path picks the mappings out of the map. For each, the shortcut is stored as a file
  // and then its menu folder as a folder. The results are not looked at, so one failure does not
  // stop the rest; each command reports its own.
  ForEachScriptShortcut(*map, FilePath(state.GetScriptPath()), child,
                        [executor](const ShortcutMapping& mapping) {
                          // An empty path is skipped here because a command made with one would be
                          // disabled and report a failure for a shortcut or folder that the
                          // mapping does not have.
                          const std::string shortcut = mapping.GetShortcutPath().GetString();
                          if (!shortcut.empty())
                            StoreFileCommand(executor, shortcut).Execute();
                          const std::string folder = mapping.GetMenuFolderPath().GetString();
                          if (!folder.empty())
                            StoreDirectoryCommand(executor, folder, false).Execute();
                        });
}

// An item "Mail" from the script C:\a.kyv gives: Started storing "Mail", ("C:\a.kyv").
std::string StoringEvaluator::GetStartedMessage(const SettingsObject& item) {
  return FormatString(kStartedText, item.GetName().c_str(),
                      GetScriptState().GetScriptPath().c_str());
}

std::string StoringEvaluator::GetStoppedMessage(const SettingsObject& item) {
  return FormatString(kStoppedText, item.GetName().c_str(),
                      GetScriptState().GetScriptPath().c_str());
}

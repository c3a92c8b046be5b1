/*
 * Supplies the apply steps for a walk over a settings tree. Entering a node runs its script file
 * under a child status and records the node's path as an applied option; the script function
 * called for an item is the one the item names for applying. The node that stands for the
 * application itself gets extra work: its shortcuts and menu folders are applied through file and
 * folder commands. Script path, account name, shortcut map and executor all come from the shared
 * script state, and the executor may be null.
 */
#include "engine/executor/applying_evaluator.h"

#include "engine/executor/apply_command.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/script_change_notice.h"
#include "engine/executor/script_shortcuts.h"
#include "engine/files/skip_bad_shortcuts_scope.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/shortcut_map.h"
#include "engine/settings/shortcut_mapping.h"
#include "engine/storage/engine_strings.h"
#include "platform/com/bstr.h"
#include "script/server/script_interfaces.h"
#include "shared/errors/string_utility.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kApplicationString = 9669;
// The file storer's overwrite level taken from the options.
constexpr std::int32_t kOptionOverwriteLevel = 4;

constexpr char kStartedText[] = "Started applying \"%s\", (\"%s\")";
constexpr char kStoppedText[] = "Stopped applying \"%s\", (\"%s\")";

// The name is loaded and upper-cased once, on the first call, and kept for the life of the
// process, so it can be compared with each node cheaply.
const std::string& UpperApplicationName() {
  static const std::string name = StringUtility::ToUpper(LoadEngineString(kApplicationString));
  return name;
}

// The option that skips broken shortcuts of a shortcut map's kind; none for other kinds.
const char* SkipOptionOf(std::int32_t kind) {
  switch (kind) {
    case 1:
      return option_names::kSkipBadDesktopShortcuts;
    case 2:
      return option_names::kSkipBadQuickLaunchShortcuts;
    case 3:
      return option_names::kSkipBadStartMenuShortcuts;
    case 4:
      return option_names::kSkipBadStartupShortcuts;
    // A null option reads as off in `IsOptionOn`, so shortcuts of other kinds are applied without
    // skipping broken ones.
    default:
      return nullptr;
  }
}

// A missing options manager also counts as off.
bool IsOptionOn(const char* option) {
  OptionsManager* options = option ? OptionsManager::GetInstance() : nullptr;
  return options && options->GetBoolOption(option);
}

}  // namespace

ApplyingEvaluator::ApplyingEvaluator(ExecutorScriptState& script_state,
                                     const ShareableReferenceCounterPtr<SettingsTree>& tree,
                                     const StatusPtr& status)
    : SettingsTreeEvaluator(script_state, tree, status, LoadEngineString(kMigratingString)) {}

std::string ApplyingEvaluator::GetFunctionName(const SettingsObject& item) {
  return item.GetApplyFunction();
}

void ApplyingEvaluator::BeginNode(const StatusPtr& status, SettingsTree::Node& node) {
  ExecutorScriptState& state = GetScriptState();
  ExecutorThread* executor = state.GetExecutor();
  StatusPtr child = status->CreateChildStatus(false);
  state.ApplyScriptFile(child, node.item, GetScriptFile(node.item),
                        GetTree() ? GetTree()->GetKind() : 0);
  // Another account's options are recorded below its account.
  const std::string& account = state.GetProfileAccountName();
  // For account `User2` and item path `Office` the option is recorded as `User2\Office`; with an
  // empty account it is just `Office`.
  if (executor)
    executor->ApplyOption(account.empty() ? GetItemPath() : account + "\\" + GetItemPath());
  NoteScriptChange(state, previous_script_);
}

win::HRESULT ApplyingEvaluator::CallFunction(kyvscript::IScriptEvaluator* evaluator,
                                             const SettingsObject& item) {
  // The wrapper owns the BSTR and has to stay alive until the call returns, as the evaluator
  // receives only the raw pointer.
  win::UniqueBstr name(win::AnsiToBstr(GetFunctionName(item)));
  return evaluator->Apply(name.Get());
}

void ApplyingEvaluator::ProcessNode(const StatusPtr& status, SettingsTree::Node& node) {
  const SettingsObject& item = node.item;
  const SettingsObject::State state = item.GetState();
  // Both sides are upper-cased, so the match ignores case. A partly selected application node
  // counts too, while any other state leaves the shortcuts alone.
  if (status->IsCancelled() || StringUtility::ToUpper(item.GetName()) != UpperApplicationName() ||
      (state != SettingsObject::Selected && state != SettingsObject::PartlySelected)) {
    return;
  }
  ApplyApplicationShortcuts(status);
}

void ApplyingEvaluator::ApplyApplicationShortcuts(const StatusPtr& status) {
  ExecutorScriptState& state = GetScriptState();
  ExecutorThread* executor = state.GetExecutor();
  // The map is fetched under a child status of its own, before the one that tracks the applying is
  // created.
  ShortcutMapPtr map = state.GetShortcutMap(status->CreateChildStatus(false), true);
  StatusPtr child = status->CreateChildStatus(true);
  status->SetChildEnabled(false);
  // Without a map, or after a cancel, no shortcut is touched.
  if (!map || child->IsCancelled())
    return;
  const CommandCountingScope scope(child, true, executor ? executor->GetStorage() : nullptr);
  ForEachScriptShortcut(
      *map, FilePath(state.GetScriptPath()), child, [executor](const ShortcutMapping& mapping) {
        const std::string shortcut = mapping.GetShortcutPath().GetString();
        if (!shortcut.empty()) {
          // The scope lives only to the end of this block, so the skip setting covers this one
          // shortcut and is chosen afresh for each mapping.
          const SkipBadShortcutsScope skip(IsOptionOn(SkipOptionOf(mapping.GetOrigin())));
          // The empty new path means the shortcut is applied in place, at its own path as mapped
          // for the client, and not redirected.
          ApplyFileCommand(executor, shortcut, std::string(), kOptionOverwriteLevel).Execute();
        }
        const std::string folder = mapping.GetMenuFolderPath().GetString();
        // A mapping can carry a shortcut, a menu folder or both, and each is handled separately.
        // The folder always follows the Start menu option, whatever the mapping's origin.
        if (!folder.empty()) {
          const SkipBadShortcutsScope skip(IsOptionOn(option_names::kSkipBadStartMenuShortcuts));
          ApplyDirectoryCommand(executor, folder, std::string(), kOptionOverwriteLevel).Execute();
        }
      });
}

std::string ApplyingEvaluator::GetStartedMessage(const SettingsObject& item) {
  return FormatString(kStartedText, item.GetName().c_str(),
                      GetScriptState().GetScriptPath().c_str());
}

std::string ApplyingEvaluator::GetStoppedMessage(const SettingsObject& item) {
  return FormatString(kStoppedText, item.GetName().c_str(),
                      GetScriptState().GetScriptPath().c_str());
}

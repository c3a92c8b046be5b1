// The storing run of the script state and the script files it keeps.
#include "engine/executor/executor_script_state.h"

#include <algorithm>
#include <array>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/script_strings.h"
#include "engine/executor/store_command.h"
#include "engine/executor/storing_evaluator.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "platform/win/paths.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"

namespace {

// A tree counts when its root is selected, wholly or in part.
bool IsSelected(SettingsTree& tree) {
  const SettingsObject::State state = tree.GetRoot().item.GetState();
  return state == SettingsObject::Selected || state == SettingsObject::PartlySelected;
}

}  // namespace

// Gives the short form of the current script's path, or the path unchanged when there is none to
// be had.
std::string ExecutorScriptState::GetScriptPath() const {
  std::array<char, win::MAX_PATH> buffer{};
  const win::DWORD length = win::GetShortPathName(current_script_.c_str(), buffer.data(),
                                                  static_cast<win::DWORD>(buffer.size()));
  // GetShortPathName returns 0 on failure and, when the buffer is too small, the size it needs
  // including the terminator. With a buffer of 260, a result of 300 means nothing usable was
  // written, while a successful result is at most 259 and excludes the terminator.
  if (length == 0 || length >= buffer.size())
    return current_script_;
  return std::string(buffer.data(), length);
}

std::vector<ShareableReferenceCounterPtr<SettingsTree>> ExecutorScriptState::GetStoredTrees()
    const {
  std::vector<ShareableReferenceCounterPtr<SettingsTree>> trees;
  if (!executor_)
    return trees;
  // This order is the order in which the storing, applying and validating runs walk the trees, and
  // in which the items are counted. A kind without a current tree, or with an unselected root, is
  // left out, so the result may be empty.
  for (std::int32_t kind : {SettingsTreeManager::kSystem, SettingsTreeManager::kApplication,
                            SettingsTreeManager::kFavrik}) {
    ShareableReferenceCounterPtr<SettingsTree> tree =
        executor_->GetSettingsTreeManager().GetCurrentTree(kind);
    if (tree && IsSelected(*tree))
      trees.push_back(tree);
  }
  return trees;
}

std::string ExecutorScriptState::GetTreeScriptsFolder(const SettingsTree& tree) const {
  return tree.GetKind() == SettingsTreeManager::kSystem ? GetSystemScriptsFolder()
                                                        : GetApplicationScriptsFolder();
}

void ExecutorScriptState::RunStoring(const StatusPtr& status) {
  BeginRun(status);
  for (const ShareableReferenceCounterPtr<SettingsTree>& tree : GetStoredTrees()) {
    if (status_->IsCancelled())
      break;
    // The scripts must exist before the evaluator below looks for them. MakeGuidedScripts acts on
    // one kind of tree and only once for this object, so calling it for each tree costs nothing
    // more.
    MakeGuidedScripts(*tree);
    tree_scripts_ = tree->IsGuidedMigration();
    StoringEvaluator evaluator(*this, tree, status_);
    evaluator.SetScriptsFolder(GetTreeScriptsFolder(*tree));
    evaluator.Evaluate(status_);
  }
  tree_scripts_ = false;
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog)) {
    log->SetContext(LoadEngineString(kGeneralErrorsString));
    log->SetContext(LoadEngineString(kGeneralExceptionsString));
  }
}

// Adds up the items of the selected trees without starting a run: there is no BeginRun, and the
// temporary evaluators get a null status. Trees of 40 and 12 items give 52.
std::int32_t ExecutorScriptState::CountStoreItems() {
  std::int32_t count = 0;
  for (const ShareableReferenceCounterPtr<SettingsTree>& tree : GetStoredTrees())
    count += StoringEvaluator(*this, tree, nullptr).CountItems();
  return count;
}

void ExecutorScriptState::StoreScriptFile(const StatusPtr& status, const std::string& script_file) {
  if (!tree_scripts_ || script_file.empty())
    return;
  const std::string key = StringUtility::ToUpper(script_file);
  if (std::find(handled_scripts_.begin(), handled_scripts_.end(), key) != handled_scripts_.end())
    return;
  // Recorded before the command runs, so a script that several items share is stored once, and a
  // failed store is not tried again for the next item that names it.
  handled_scripts_.push_back(key);
  StoreFileCommand command(executor_, script_file);
  command.SetStatus(status);
  command.Execute();
}

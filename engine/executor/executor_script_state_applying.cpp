// The applying run of the script state, its preparation, and the script files a tree carries.
#include <algorithm>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/apply_command.h"
#include "engine/executor/applying_evaluator.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "shared/process/kyv_security_clients.h"
#include "engine/executor/script_strings.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/storage.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"
#include "shared/paths/confined_path.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

// The file storer's level that always writes.
constexpr std::int32_t kAlwaysOverwrite = 2;

constexpr char kRefusedScriptPath[] = "The carried script path \"%s\" leaves the scripts folder.";

}  // namespace

// Walks the selected trees one after another, and a cancellation is noticed here only between two
// trees. MakeGuidedScripts has to come before the evaluator walks, because the walk looks for the
// script files it makes. tree_scripts_ is set anew for each tree and cleared after the loop, so
// ApplyScriptFile does nothing outside a guided tree's walk.
void ExecutorScriptState::RunApplying(const StatusPtr& status) {
  BeginRun(status);
  for (const ShareableReferenceCounterPtr<SettingsTree>& tree : GetStoredTrees()) {
    if (status_->IsCancelled())
      break;
    MakeGuidedScripts(*tree);
    tree_scripts_ = tree->IsGuidedMigration();
    ApplyingEvaluator evaluator(*this, tree, status_);
    evaluator.SetScriptsFolder(GetTreeScriptsFolder(*tree));
    evaluator.Evaluate(status_);
  }
  tree_scripts_ = false;
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log->SetContext(LoadEngineString(kGeneralErrorsString));
}

void ExecutorScriptState::PrepareApplication(const StatusPtr& status) {
  if (application_prepared_ || !executor_)
    return;
  // Set before the storage is looked at, so a call that returns just below also counts as the
  // preparation and later calls do nothing. A call without an executor leaves it unset.
  application_prepared_ = true;
  Storage* storage = executor_->GetStorage();
  const bool readable_local = storage && storage->IsOpenForReading() && storage->IsLocal();
  // A destination goes on with whatever storage it has; another executor needs one that is local
  // and open for reading. A source whose storage is not open for reading stops here.
  if (!executor_->GetFlag(ExecutorThread::kDestinationSide) && !readable_local)
    return;
  StatusPtr uninterruptable = status ? status : StatusPtr(new Status(0, 100));
  uninterruptable->SetUninterruptable(true);
  executor_->GetSettingsTreeManager().GetTree(SettingsTreeManager::kApplication, uninterruptable);
  // The order matters: the application tree is fetched first, then its paths are merged, and only
  // then does the storage receive the path map. The merge's result is not looked at, so the
  // storage gets the map even after a failed merge.
  MergeApplicationPaths(uninterruptable);
  if (storage)
    storage->SetPathMap(executor_->GetPathMapManager().GetPathMap(StatusPtr(), true));
}

void ExecutorScriptState::ApplyScriptFile(const StatusPtr& status,
                                          SettingsObject& item,
                                          const std::string& script_file,
                                          std::int32_t /*tree_kind*/) {
  if (!tree_scripts_ || script_file.empty() || !executor_)
    return;
  // The relative path comes with the captured tree: it must not lead out of the folder.
  const std::string relative = item.GetScriptPath();
  if (!IsConfinedRelativePath(relative)) {
    ExecutorLogs::WriteEvent(FormatString(kRefusedScriptPath, relative.c_str()), 0);
    return;
  }
  if (temporary_scripts_folder_.empty()) {
    FilePath folder = FilePath::GetTempDirectory();
    folder.ConvertNames(true);
    temporary_scripts_folder_ = folder.GetString();
  }
  const FilePath destination(FilePath(temporary_scripts_folder_), relative);
  // The upper-case key makes C:\s\a.txt and c:\S\A.TXT one script, which is written and run once.
  // The item's path is still set below on every call, so a second item sharing the script also
  // points at the written file.
  const std::string key = StringUtility::ToUpper(script_file);
  if (std::find(handled_scripts_.begin(), handled_scripts_.end(), key) == handled_scripts_.end()) {
    handled_scripts_.push_back(key);
    ApplyFileCommand command(executor_, script_file, destination.GetString(), kAlwaysOverwrite);
    command.SetStatus(status);
    command.Execute();
    // The carried script runs only once it is approved, as every script the walk runs.
    SecurityScriptChecksum checksum;
    // The approval looks at the written file at the destination, the same one that is then run,
    // and not at script_file. The status must not be null here, since the run gets a child of it.
    if (IsScriptApproved(checksum, destination.GetString()))
      RunDetectionScript(status->CreateChildStatus(false), destination.GetString());
    if (PathMapPtr map = executor_->GetPathMapManager().GetPathMap(StatusPtr(), false)) {
      PathMap::Iterator mapping =
          map->FindMapping(destination, kApplicationPathName, FilePath(), PathMapping::kScript);
      if (mapping.IsValid())
        map->Remove(mapping);
    }
  }
  item.SetScriptPath(destination.GetString());
}

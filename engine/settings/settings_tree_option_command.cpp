/*
 * Turns one Option event of a detection script into a settings item and places it in the tree that
 * the running detection fills. What it needs to know about the detection, such as the script, the
 * tree's kind and the detected file, comes from the executor's script state, which must be set
 * before Execute runs. The tree is taken as it stands and is not built here, because the detection
 * itself is the build. A top-level item afterwards lends its name to the application path of its
 * script.
 */
#include "engine/settings/settings_tree_option_command.h"

#include <algorithm>
#include <utility>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(SettingsTreeOptionCommand, OptionCommand, 2)

SettingsTreeOptionCommand::SettingsTreeOptionCommand(ExecutorThread* executor,
                                                     const std::string& path,
                                                     std::string store_function,
                                                     std::string apply_function,
                                                     std::string validate_function)
    : OptionCommand(executor, path),
      store_function_(std::move(store_function)),
      apply_function_(std::move(apply_function)),
      validate_function_(std::move(validate_function)) {}

bool SettingsTreeOptionCommand::Execute() {
  ExecutorThread* executor = GetExecutor();
  // Away from the source side, or with an empty path, the event changes nothing and still reports
  // success.
  if (!executor || !executor->GetFlag(ExecutorThread::kSourceSide) || GetPath().IsEmpty())
    return true;
  ExecutorScriptState& state = executor->GetScriptState();
  SettingsObject item(GetItemName(), store_function_, apply_function_, validate_function_,
                      state.GetCurrentScript(), -1);
  item.SetCompiledScriptPath(state.GetCompiledScriptPath());
  const std::string parent_path = GetParentPath();
  SettingsTreePtr tree = executor->GetSettingsTreeManager().GetCurrentTree(state.GetTreeKind());
  if (tree) {
    // A guided-migration item deep in its tree without functions cannot be migrated.
    const std::string& text = GetPath().GetString();
    // With no functions, A\B\C has two separators and is marked, while A\B has only one and keeps
    // its state.
    if (tree->GetKind() == SettingsTreeManager::kFavrik &&
        std::count(text.begin(), text.end(), '\\') > 1 && store_function_.empty() &&
        apply_function_.empty() && validate_function_.empty()) {
      item.SetState(SettingsObject::Unavailable);
    }
    SettingsTree::Node& node = tree->InsertAtPath(item, parent_path);
    node.item.SetDetectedFile(state.GetDetectedFile());
    // For A\B the parent A takes the detected file too. For A the parent is the root, which has no
    // parent of its own and is left alone.
    if (node.parent && node.parent->parent)
      node.parent->item.SetDetectedFile(state.GetDetectedFile());
  }
  // A top-level item names the application whose path its script's detection found.
  if (parent_path.empty()) {
    PathMapPtr path_map = executor->GetPathMapManager().GetPathMap(StatusPtr(), true);
    if (path_map) {
      PathMap::Iterator found = path_map->FindMapping(FilePath(state.GetCurrentScript()),
                                                      ExecutorScriptState::kApplicationPathName,
                                                      FilePath(), PathMapping::kScript);
      if (found.IsValid()) {
        found.GetMapping()->SetSourceTitle(item.GetName());
        found.GetMapping()->SetSourceVolumeType(PathMapping::kSettingsItemVolume);
      }
    }
  }
  return true;
}

void SettingsTreeOptionCommand::Serialize(mfc::CArchive& archive) {
  OptionCommand::Serialize(archive);
  if (archive.IsStoring()) {
    archive.Flush();
    archive << store_function_ << apply_function_ << validate_function_;
    archive.Flush();
    return;
  }
  // The three names are stored without labels, so they must be read in the order in which they
  // were written.
  archive >> store_function_ >> apply_function_ >> validate_function_;
}

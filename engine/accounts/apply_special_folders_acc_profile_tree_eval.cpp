/*
 * Copies the captured content of four special folders for one profile at a time. EvaluateProfile
 * reads the options once and passes them to ApplySpecialFolder for each table row. There the path
 * map supplies the folder's mapping, the file catalog supplies the captured entry, and a directory
 * or file command does the copying. A folder that is skipped or fails to copy does not fail the
 * pass; only a cancelled status does.
 */
#include "engine/accounts/apply_special_folders_acc_profile_tree_eval.h"

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/apply_command.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/set_commands.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/special_folders.h"
#include "platform/win/registry.h"
#include "shared/ui/resource_helpers.h"

namespace {

struct SpecialFolder {
  const char* key;
  // Personal, for example, is shell folder 5, and 5 + 64 = 69; My Pictures is 39, and 39 + 64 =
  // 103.
  std::int32_t mapping_id;
};

// In the order they are applied; the mapping ids are the shell folder ids plus 64.
constexpr SpecialFolder kAppliedFolders[] = {{"Personal", 69},
                                             {"My Pictures", 103},
                                             {"My Music", 77},
                                             {"My Video", 78}};

constexpr char kApplyingText[] = "Applying... %s to %s";
constexpr const char* kShellFolderKeys[] = {
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"};

}  // namespace

ApplySpecialFoldersAccProfileTreeEval::ApplySpecialFoldersAccProfileTreeEval(
    ExecutorThread& executor)
    : AccountProfileTreeEvaluator(executor) {}

bool ApplySpecialFoldersAccProfileTreeEval::EvaluateProfile(
    const StatusPtr& status,
    const AccountProfileMap::Iterator& position) {
  OptionsManager* options = OptionsManager::GetInstance();
  const bool include_subfolders =
      options && options->GetBoolOption(option_names::kIncludedSpecialFoldersSubFolders);
  const bool reset_location =
      options && options->GetBoolOption(option_names::kResetSystemsSpecialFolderLocation);
  for (const SpecialFolder& folder : kAppliedFolders)
    ApplySpecialFolder(folder.key, folder.mapping_id, status, include_subfolders, reset_location,
                       position);
  return !status->IsCancelled();
}

void ApplySpecialFoldersAccProfileTreeEval::ApplySpecialFolder(
    const std::string& key,
    std::int32_t mapping_id,
    const StatusPtr& status,
    bool include_subfolders,
    bool reset_location,
    const AccountProfileMap::Iterator& position) {
  ExecutorThread& executor = GetExecutor();
  const PathMapPtr path_map = executor.GetPathMapManager().GetPathMap(StatusPtr(), true);
  if (!path_map)
    return;
  const PathMap::Iterator found = path_map->Find(mapping_id);
  // An incomplete mapping is refused because its destination serves as the fallback further down.
  if (!found.IsValid() || !found.GetMapping()->IsComplete())
    return;
  const PathMappingPtr mapping = found.GetMapping();
  const ShareableReferenceCounterPtr<FileCatalog>& catalog = executor.GetFileCatalog();
  if (!catalog)
    return;
  KYVConstIteratorPtr entry;
  // Multi-user mode needs the profile's mapping id to tell one user's folder from another's. With
  // an invalid position the entry stays null and the folder is skipped.
  if (!executor.IsMultiUser())
    entry = catalog->Find(FilePath(MakeSpecialFolderPath(key)), 0, false, false);
  else if (position.IsValid())
    entry = catalog->FindSpecialFolder(position.GetMapping().GetId(), key);
  if (!entry || !entry->IsValid() || !entry->Get().HasFlags(KYV::kSelected))
    return;

  const FilePath captured(entry->GetPath());
  FilePath destination = path_map->MapPath(captured, false, false, true);
  // Equal strings mean that the map left the path as it was, so the special folder's own mapping
  // decides instead.
  if (destination.GetString() == captured.GetString())
    destination = mapping->GetDestinationPath();
  const std::string title = FileKYV(entry->Get()).GetTitle();
  status->SetStatusText(
      FormatString(kApplyingText, title.c_str(), destination.GetString().c_str()));
  // The copy reads from the mapping's source; the captured entry has served only for the
  // destination and the title.
  const std::string source = mapping->GetSourcePath().GetString();
  executor.ApplyOption(GetSpecialFolderTitle(key, false) + "\\" + title);
  OptionsManager* options = OptionsManager::GetInstance();
  const std::int32_t level = options ? options->GetIntOption(option_names::kFileOverwriteLevel) : 0;
  bool copied;
  // The directory command is given the folder itself, the file command the pattern for the files
  // directly in it.
  if (include_subfolders) {
    ApplyDirectoryCommand command(&executor, source, destination.GetString(), level);
    command.SetStatus(status);
    copied = command.Execute();
  } else {
    ApplyFileCommand command(&executor, source + "\\*.*", destination.GetString(), level);
    command.SetStatus(status);
    copied = command.Execute();
  }
  // The shell-folder values change only after a successful copy, or they would point to a place
  // that did not receive the files.
  if (reset_location && copied) {
    for (const char* shell_folders : kShellFolderKeys)
      SetValueCommand(&executor, shell_folders, key, destination.GetString(), win::REG_SZ)
          .Execute();
  }
  status->SetStatusText(std::string());
}

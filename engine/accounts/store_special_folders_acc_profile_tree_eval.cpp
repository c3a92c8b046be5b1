/*
 * Looks up a catalog entry for each key of a fixed list, under the logged-on user's pseudo path
 * or, in a multi-user run, under the given profile's mapping. Each entry that is found and
 * selected is then stored by a command that shares the caller's status. The catalog is used twice:
 * first it supplies the selection, and after the store the entry at the folder's path has its
 * subtree flagged. That second step must follow the command, so that it reaches the entries
 * present once the store has run.
 */
#include "engine/accounts/store_special_folders_acc_profile_tree_eval.h"

#include <string>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/store_command.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/special_folders.h"
#include "platform/win/registry.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr const char* kStoredFolderKeys[] = {"Personal", "My Pictures", "My Music", "My Video"};

}  // namespace

StoreSpecialFoldersAccProfileTreeEval::StoreSpecialFoldersAccProfileTreeEval(
    ExecutorThread& executor)
    : AccountProfileTreeEvaluator(executor) {}

bool StoreSpecialFoldersAccProfileTreeEval::EvaluateProfile(
    const StatusPtr& status,
    const AccountProfileMap::Iterator& position) {
  const ShareableReferenceCounterPtr<FileCatalog>& catalog = GetExecutor().GetFileCatalog();
  // Without a catalog there is no selection to read, which counts as success unless the run was
  // cancelled. The later steps use the catalog without testing it again.
  if (!catalog)
    return !status->IsCancelled();
  // A slot stays empty when a multi-user run has no valid profile position; StoreSpecialFolder
  // skips it.
  KYVConstIteratorPtr entries[std::size(kStoredFolderKeys)];
  for (std::size_t i = 0; i < std::size(kStoredFolderKeys); ++i) {
    const std::string key = kStoredFolderKeys[i];
    // The logged-on user's special folder lies at its pseudo path, where the apply looks too.
    if (!GetExecutor().IsMultiUser())
      entries[i] = catalog->Find(FilePath(MakeSpecialFolderPath(key)), 0, false, false);
    else if (position.IsValid())
      entries[i] = catalog->FindSpecialFolder(position.GetMapping().GetId(), key);
  }
  OptionsManager* options = OptionsManager::GetInstance();
  // Without an options manager this is false, so the folders are stored without their sub-folders.
  const bool sub_folders =
      options && options->GetBoolOption(option_names::kIncludedSpecialFoldersSubFolders);
  for (const KYVConstIteratorPtr& entry : entries)
    StoreSpecialFolder(status, entry, sub_folders);
  return !status->IsCancelled();
}

void StoreSpecialFoldersAccProfileTreeEval::StoreSpecialFolder(const StatusPtr& status,
                                                               const KYVConstIteratorPtr& entry,
                                                               bool sub_folders) {
  if (!entry || !entry->IsValid() || !entry->Get().HasFlags(KYV::kSelected))
    return;
  const FileKYV folder(entry->Get());
  std::string path = folder.GetSpecialFolderPath();
  // Index 0 alone has a fallback for an empty path: the current user's shell folder. Opening
  // HKEY_CURRENT_USER with no subkey yields a handle that has to be closed here.
  if (path.empty() && GetSpecialFolderIndex(folder.GetSpecialFolderName()) == 0) {
    const int csidl = GetSpecialFolderCsidl(GetSpecialFolderName(folder.GetSpecialFolderName()));
    win::HKEY user = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, nullptr, 0, win::KEY_READ, &user) == 0) {
      path = FilePath::GetSpecialFolder(csidl, user).GetString();
      win::RegCloseKey(user);
    }
  }
  status->SetStatusText(
      FormatString(LoadEngineString(kStoringItemString).c_str(), folder.GetTitle().c_str()));
  if (sub_folders) {
    StoreDirectoryCommand command(&GetExecutor(), path, true);
    command.SetStatus(status);
    command.Execute();
  } else {
    // The pattern is built from the folder: C:\Docs becomes C:\Docs\*.*.
    StoreFileCommand command(&GetExecutor(), path + "\\*.*");
    command.SetStatus(status);
    command.Execute();
  }
  MarkStoredFolder(folder);
  status->SetStatusText(std::string());
}

void StoreSpecialFoldersAccProfileTreeEval::MarkStoredFolder(const FileKYV& folder) {
  std::string path = folder.GetSpecialFolderPath();
  // An entry without a path of its own is located through the client path map, where a shell
  // folder's id is a base plus its CSIDL: CSIDL 5 is looked up as kShellFolderIdBase + 5.
  if (path.empty()) {
    const int csidl = GetSpecialFolderCsidl(GetSpecialFolderName(folder.GetSpecialFolderName()));
    const PathMapPtr client_map = GetExecutor().GetPathMapManager().GetPathMap(StatusPtr(), true);
    const PathMap::Iterator mapping =
        client_map ? client_map->Find(PathMapping::kShellFolderIdBase + csidl)
                   : PathMap::Iterator();
    if (mapping.IsValid())
      path = mapping.GetMapping()->GetSourcePath().GetString();
  }
  if (path.empty())
    return;
  KYVConstIteratorPtr stored =
      GetExecutor().GetFileCatalog()->Find(FilePath(path), 0, false, false);
  if (stored && stored->IsValid())
    stored->GetChangeIterator()->SetFlagsOfTree(kSpecialFolderContent, true, KYVFindPtr());
}

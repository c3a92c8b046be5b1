/*
 * Sets up and tears down the state an executor needs while it works on one mapped user profile.
 * The constructor of AccountProfileContext runs steps that build on each other, and a failure to
 * prepare the profile or load its hive skips all the later ones; callers learn the outcome from
 * IsSelected. CatalogProfileContext redirects the executor's own storer but leaves the undo
 * recorder's alone. Both scopes end by pointing the storer at plain HKEY_CURRENT_USER, not at an
 * earlier mapping, so one must not be nested inside the other.
 */
#include "engine/accounts/account_profile_context.h"

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/storage.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/value_catalog.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kCurrentUser[] = "HKEY_CURRENT_USER";
// The path-map ids of the all-users Start Menu and Desktop folders.
constexpr std::int32_t kCommonFolderIds[] = {PathMapping::kShellFolderIdBase + 22,
                                             PathMapping::kShellFolderIdBase + 25};

// Points the registry storer's HKEY_CURRENT_USER, and so the executor's current-user root, at the
// mapping's profile: read from its source profile key, written to its destination profile key.
void MapProfileKeys(RegistryStorer* storer, const AccountProfileMapping& mapping) {
  if (storer)
    storer->SetProfileContext(RegistryPath(mapping.GetSourceProfileKey()),
                              RegistryPath(mapping.GetDestinationProfileKey()));
}

// The storer through which the undo recorder captures, and later restores, what an apply changes.
RegistryStorer* UndoStorerOf(const ExecutorThread& executor) {
  // Without an undo recorder the result is null, which MapProfileKeys and ResetProfileKeys accept
  // by doing nothing, so callers need no check of their own.
  UndoRecorder* recorder = executor.GetUndoRecorder();
  return recorder ? recorder->GetRegistryStorer() : nullptr;
}

// HKEY_CURRENT_USER onto HKEY_CURRENT_USER: the logged-on user's own hive again.
void ResetProfileKeys(RegistryStorer* storer) {
  if (storer)
    storer->SetProfileContext(RegistryPath(kCurrentUser), RegistryPath(kCurrentUser));
}

}  // namespace

LoadedAccountProfile::LoadedAccountProfile(const AccountProfileMapPtr& map,
                                           const AccountProfileMap::Iterator& position)
    : profile_(map->GetAccountProfile(position.GetMapping())) {
  // An invalid profile is not loaded and loaded_ stays false; the destructor reads that flag so
  // that it unloads only a hive this object loaded.
  if (profile_.IsValid())
    loaded_ = profile_.Load();
}

LoadedAccountProfile::~LoadedAccountProfile() {
  // A hive that will not unload leaves nothing more to do than to take the error off the object.
  if (loaded_ && !profile_.Unload())
    profile_.GetLastError();
}

AccountProfileContext::AccountProfileContext(const StatusPtr& status,
                                             ExecutorThread& executor,
                                             const PathMapPtr& client_path_map,
                                             const AccountProfileMapPtr& map,
                                             const AccountProfileMap::Iterator& position)
    : executor_(executor), map_(map) {
  const AccountProfileMapping& mapping = position.GetMapping();
  ExecutorLogs::WriteDebug(FormatString("Selecting account profile: \"%s\"",
                                        mapping.GetSourceAccount().GetString().c_str()),
                           0);
  // If this fails, loaded_ and both scope pointers stay null; the destructor's resets then do
  // nothing.
  if (map_->PrepareProfile(status, &executor_, position)) {
    loaded_ = std::make_unique<LoadedAccountProfile>(map_, position);
    if (loaded_->IsLoaded()) {
      if (client_path_map)
        path_map_scope_ =
            std::make_unique<PathMap::ChainGuard>(client_path_map, mapping.GetPathMap());
      const ShortcutMapPtr scripts_map =
          executor_.GetScriptState().GetShortcutMap(StatusPtr(), true);
      if (scripts_map && scripts_map->HasInterface())
        shortcut_map_scope_ =
            std::make_unique<ShortcutMapChildScope>(scripts_map, mapping.GetShortcutMap());
      // Only this answer sets selected_. The storers are mapped even when it is false, which is
      // why storer_mapped_ is a separate flag and the destructor tests that one.
      selected_ = map_->SwitchContext(&executor_, &position);
      MapProfileKeys(executor_.GetRegistryStorer(), mapping);
      MapProfileKeys(UndoStorerOf(executor_), mapping);
      storer_mapped_ = true;
      if (executor_.IsConnected() && !mapping.HasFlag(AccountProfileMapping::kSourceIsNT))
        ClearCommonFolderFlags(mapping.GetPathMap());
    }
  }
  if (!selected_)
    ExecutorLogs::WriteDebug("failed to select", 1);
}

AccountProfileContext::~AccountProfileContext() {
  // Runs whether or not the profile was selected, and ahead of the unload below, so the storage
  // has left the profile before its hive goes away.
  map_->SwitchContext(&executor_, nullptr);
  if (storer_mapped_) {
    ResetProfileKeys(executor_.GetRegistryStorer());
    ResetProfileKeys(UndoStorerOf(executor_));
  }
  // The hive is released last: the storage, the storers and both map scopes must be done with the
  // profile before loaded_ unloads it.
  shortcut_map_scope_.reset();
  path_map_scope_.reset();
  loaded_.reset();
}

void AccountProfileContext::ClearCommonFolderFlags(const PathMapPtr& profile_path_map) {
  const FileCatalogPtr& catalog = executor_.GetFileCatalog();
  if (!catalog || !profile_path_map)
    return;
  for (const std::int32_t id : kCommonFolderIds) {
    // A folder missing from the path map or from the catalog is skipped on its own, so the other
    // id is still handled.
    const PathMap::Iterator found = profile_path_map->Find(id);
    if (!found.IsValid())
      continue;
    const KYVConstIteratorPtr folder =
        catalog->Find(found.GetMapping()->GetSourcePath(), 0, false, false);
    if (!folder || !folder->IsValid())
      continue;
    // The loop visits the folder's children only; it neither descends into them nor changes the
    // folder's own entry.
    for (KYVConstIteratorPtr entry = folder->GetChildren(); entry->IsValid(); entry->Next())
      entry->GetChangeIterator()->Get().SetFlags(KYV::kApplied, false);
  }
}

CatalogProfileContext::CatalogProfileContext(
    ExecutorThread& executor,
    const ShareableReferenceCounterPtr<ValueCatalog>& catalog,
    const AccountProfileMap::Iterator& position)
    : executor_(executor), catalog_(catalog), mapping_(position.GetMapping()) {
  // On this return mapped_ stays false, so the destructor does not touch the storer.
  if (!catalog_ || !executor_.GetStorage())
    return;
  // Looked up before the storer is redirected and dropped in the destructor before it is reset, so
  // the entry is held for the whole time the mapping is in force.
  held_entry_ = catalog_->Find(ValuePath(mapping_.GetDestinationProfileKey()), 0, false, false);
  MapProfileKeys(executor_.GetRegistryStorer(), mapping_);
  mapped_ = true;
}

CatalogProfileContext::~CatalogProfileContext() {
  held_entry_ = KYVConstIteratorPtr();
  if (mapped_)
    ResetProfileKeys(executor_.GetRegistryStorer());
}

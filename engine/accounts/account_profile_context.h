// The scopes of one per-profile pass: LoadedAccountProfile keeps a mapped profile's hive loaded;
// AccountProfileContext prepares the profile, loads its hive, chains its path map behind the
// executor's and makes its shortcut map the child of the executor's shortcut map, and switches
// the storage to the profile and points the registry storer's HKEY_CURRENT_USER at the profile's
// hive, undoing all of it in reverse order at its end (against a source without Windows NT it
// also marks the all-users Start Menu and Desktop entries to be applied again);
// CatalogProfileContext does the registry-storer part alone.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_CONTEXT_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_CONTEXT_H_

#include <memory>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/path_map.h"
#include "engine/settings/shortcut_map.h"
#include "engine/storage/kyv_catalog.h"

class ExecutorThread;
class ValueCatalog;

class LoadedAccountProfile {
 public:
  LoadedAccountProfile(const AccountProfileMapPtr& map,
                       const AccountProfileMap::Iterator& position);
  LoadedAccountProfile(const LoadedAccountProfile&) = delete;
  LoadedAccountProfile& operator=(const LoadedAccountProfile&) = delete;
  // Unloads the hive when it was loaded here.
  ~LoadedAccountProfile();

  bool IsLoaded() const { return loaded_; }
  const AccountProfile& GetAccountProfile() const { return profile_; }

 private:
  AccountProfile profile_;
  bool loaded_ = false;
};

class AccountProfileContext {
 public:
  // `client_path_map` is the executor's map that the profile's path map is chained behind.
  AccountProfileContext(const StatusPtr& status,
                        ExecutorThread& executor,
                        const PathMapPtr& client_path_map,
                        const AccountProfileMapPtr& map,
                        const AccountProfileMap::Iterator& position);
  AccountProfileContext(const AccountProfileContext&) = delete;
  AccountProfileContext& operator=(const AccountProfileContext&) = delete;
  ~AccountProfileContext();

  // The profile was prepared, its hive loaded and the storage switched to it.
  bool IsSelected() const { return selected_; }

 private:
  // A source without Windows NT keeps its all-users Start Menu and Desktop in each profile: the
  // entries of those folders in the executor's file catalog lose Applied, so that every profile's
  // pass applies them again.
  void ClearCommonFolderFlags(const PathMapPtr& profile_path_map);

  ExecutorThread& executor_;
  AccountProfileMapPtr map_;
  std::unique_ptr<LoadedAccountProfile> loaded_;
  std::unique_ptr<PathMap::ChainGuard> path_map_scope_;
  std::unique_ptr<ShortcutMapChildScope> shortcut_map_scope_;
  bool storer_mapped_ = false;
  bool selected_ = false;
};

// The registry-storer part of a profile scope, for an executor with a value catalog: while it
// lives, HKEY_CURRENT_USER paths of the catalog and of the machine reach the mapping's profile.
class CatalogProfileContext {
 public:
  CatalogProfileContext(ExecutorThread& executor,
                        const ShareableReferenceCounterPtr<ValueCatalog>& catalog,
                        const AccountProfileMap::Iterator& position);
  CatalogProfileContext(const CatalogProfileContext&) = delete;
  CatalogProfileContext& operator=(const CatalogProfileContext&) = delete;
  ~CatalogProfileContext();

 private:
  ExecutorThread& executor_;
  ShareableReferenceCounterPtr<ValueCatalog> catalog_;
  AccountProfileMapping mapping_;
  KYVConstIteratorPtr held_entry_;
  bool mapped_ = false;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_CONTEXT_H_

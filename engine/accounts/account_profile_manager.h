// AccountProfileManager: the account profile map and tree of one executor, made on first use and
// kept for the executor's life: built from this machine on a source, received from the source
// machine when the executor works against another machine.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MANAGER_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MANAGER_H_

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/account_profile_tree.h"
#include "shared/process/status.h"

class ExecutorThread;

class AccountProfileManager {
 public:
  explicit AccountProfileManager(ExecutorThread& executor);
  AccountProfileManager(const AccountProfileManager&) = delete;
  AccountProfileManager& operator=(const AccountProfileManager&) = delete;
  ~AccountProfileManager();

  // Made on the first call (built when `build` is asked then) and returned ever after: against
  // another machine the destination's map over the source's, else this machine's.
  AccountProfileMapPtr GetAccountProfileMap(const StatusPtr& status, bool build);
  AccountProfileTreePtr GetAccountProfileTree(const StatusPtr& status, bool build);
  // Takes a map made elsewhere (the source machine's, as a peer sends it) in place of its own.
  void SetAccountProfileMap(const AccountProfileMapPtr& map) { map_ = map; }

  // Keeps only the logged-on user's profile in the tree, selected; false (and the tree as it
  // was) when the tree has no node of that user.
  bool SelectLoggedOnUserOnly();
  // The tree holds exactly one profile, and it is selected.
  bool IsSingleProfileSelected();

  // The profiles of this machine: domain, local and special groups, orphans marked.
  static AccountProfileTreePtr BuildLocalTree();

 private:
  // A destination executor connected to its source (a source's serving executor is connected
  // too, but works on its own machine).
  bool WorksAgainstSource() const;
  // The source's map, fetched when connected, completed for this machine.
  AccountProfileMapPtr CreateDestinationMap(const StatusPtr& status, bool build);
  AccountProfileMapPtr CreateSourceMap(const StatusPtr& status, bool build);
  // The source's tree when connected; an empty one otherwise.
  AccountProfileTreePtr FetchTree(const StatusPtr& status, bool build);

  ExecutorThread& executor_;
  AccountProfileMapPtr map_;
  // The map was built, or completed, for this machine.
  bool map_built_ = false;
  AccountProfileTreePtr tree_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MANAGER_H_

/*
 * Decides which machine's profiles an executor works with and caches the resulting map and tree.
 * WorksAgainstSource picks the branch for both: a destination fetches them through
 * AccountProfileProtocol when it has a connection, while any other executor gets a source map and
 * a tree listed from the local machine. The getters hand out the cached object itself, so callers
 * share its state: SelectLoggedOnUserOnly edits the same tree that IsSingleProfileSelected counts
 * afterwards.
 */
#include "engine/accounts/account_profile_manager.h"

#include <vector>

#include "engine/accounts/account_profile_protocol.h"
#include "engine/accounts/destination_account_profile_map.h"
#include "engine/accounts/source_account_profile_map.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "shared/paths/file_path.h"
#include "shared/time/operating_system_info.h"
#include "shared/ui/resource_helpers.h"

namespace {

using Object = AccountProfileObject;

StatusPtr FetchingStatus() {
  StatusPtr status(new Status(0, 100));
  status->SetStatusText("Reconciling known accounts which have profile folders on source machine.");
  return status;
}

// The profiles that have a folder on this machine, built-in accounts left out, then the
// default user's.
std::vector<AccountProfile> ListLocalProfiles() {
  std::vector<AccountProfile> profiles;
  for (AccountProfileIterator it; it.GetProfile(); it.Increment()) {
    AccountProfile profile = *it.GetProfile();
    profile.Resolve();
    if (!profile.IsExistingProfile())
      continue;
    const AccountProfile3 third(profile);
    // Only a valid AccountProfile3 can rule a profile out as built-in; when it is not valid, the
    // profile stays in the list.
    if (third.IsValid() && third.IsBuiltInAccount())
      continue;
    profiles.push_back(profile);
  }
  AccountProfile default_user;
  default_user.AssignDefaultUserProfile();
  if (default_user.IsValid())
    profiles.push_back(default_user);
  return profiles;
}

void AddProfileToTree(AccountProfileTree& tree, const AccountProfile& profile, bool nt) {
  std::string name = profile.GetUserName();
  const bool existing = profile.IsExistingAccount();
  // A profile without an existing account is told apart by the last part of its folder: user bob
  // with C:\Users\bob.old is listed as "bob (bob.old)". If the path has no backslash, npos + 1
  // wraps to 0 and the whole path is used.
  if (!existing) {
    const std::string folder = FilePath(profile.GetProfileFolderPath()).GetString();
    name =
        FormatString("%s (%s)", name.c_str(), folder.substr(folder.find_last_of('\\') + 1).c_str());
  }
  const bool local = profile.IsLocalAccount();
  // On NT a special account gets its special-group entry and nothing more. Off NT local profiles
  // come here too: the default user stops here, while the others add an Administrator entry and
  // are then also listed under their own name below.
  if (profile.IsSpecialAccountProfile() || (!nt && local)) {
    const bool default_user = profile.IsDefaultUserProfile();
    tree.AddToSpecialGroup(
        Object(default_user ? Object::DefaultUser : Object::Administrator, Object::Profile));
    if (default_user || nt)
      return;
  }
  const Object object(name, profile.GetDomain(), profile.GetSID(),
                      existing ? Object::Profile : Object::OrphanProfile, Object::Unselected);
  // Local is tested first, so a local account lands in the local group even when its domain is not
  // empty; the domain only sorts the remaining accounts.
  if (local)
    tree.AddToLocalGroup(object);
  else if (!object.GetDomain().empty())
    tree.AddToDomainSubgroup(object);
  else
    tree.AddToDomainGroup(object);
}

}  // namespace

AccountProfileManager::AccountProfileManager(ExecutorThread& executor) : executor_(executor) {}

AccountProfileManager::~AccountProfileManager() = default;

AccountProfileMapPtr AccountProfileManager::GetAccountProfileMap(const StatusPtr& status,
                                                                 bool build) {
  // A map handed in through SetAccountProfileMap before any build also reaches the second branch,
  // since map_ is then set while map_built_ is still false.
  if (!map_) {
    map_ =
        WorksAgainstSource() ? CreateDestinationMap(status, build) : CreateSourceMap(status, build);
    map_built_ = build;
  } else if (build && !map_built_ && WorksAgainstSource() && !executor_.IsConnected()) {
    // The map a KYV file carried: its destination side is completed here on first use.
    map_built_ = true;
    // The flag is already set and the result is not looked at, so this completion is tried once
    // only.
    map_->Build(status);
  }
  return map_;
}

bool AccountProfileManager::WorksAgainstSource() const {
  // A connected source fails the first test. A destination without a connection still passes when
  // kReadableLocal is set.
  return executor_.GetFlag(ExecutorThread::kDestinationSide) &&
         (executor_.IsConnected() || executor_.GetFlag(ExecutorThread::kReadableLocal));
}

AccountProfileMapPtr AccountProfileManager::CreateDestinationMap(const StatusPtr& status,
                                                                 bool build) {
  AccountProfileMapPtr map(
      new DestinationAccountProfileMap(ExecutorLogs::GetLog(ExecutorLogs::kDebugLog)));
  // The fetch has to come first, because Build completes the mappings it brought. Without a
  // connection Build runs with nothing fetched.
  if (build) {
    if (executor_.GetConnection())
      AccountProfileProtocol(FetchingStatus()).FetchMap(map);
    map->Build(status);
  }
  return map;
}

AccountProfileMapPtr AccountProfileManager::CreateSourceMap(const StatusPtr& status, bool build) {
  AccountProfileMapPtr map(
      new SourceAccountProfileMap(ExecutorLogs::GetLog(ExecutorLogs::kDebugLog)));
  if (build)
    map->Build(status);
  return map;
}

AccountProfileTreePtr AccountProfileManager::GetAccountProfileTree(const StatusPtr& status,
                                                                   bool build) {
  // Only the call that makes the tree looks at build: if it passes false, the empty tree is kept
  // and a later call with true returns it as it is.
  if (!tree_) {
    if (WorksAgainstSource())
      tree_ = FetchTree(status, build);
    else
      tree_ = build ? BuildLocalTree() : AccountProfileTreePtr(new AccountProfileTree());
  }
  return tree_;
}

AccountProfileTreePtr AccountProfileManager::FetchTree(const StatusPtr&, bool build) {
  AccountProfileTreePtr tree(new AccountProfileTree());
  if (build && executor_.GetConnection())
    AccountProfileProtocol(FetchingStatus()).FetchTree(tree);
  return tree;
}

AccountProfileTreePtr AccountProfileManager::BuildLocalTree() {
  AccountProfileTreePtr tree(new AccountProfileTree());
  const bool nt = OperatingSystemInfo().IsNT();
  for (const AccountProfile& profile : ListLocalProfiles())
    AddProfileToTree(*tree, profile, nt);
  tree->AddToSpecialGroup(Object(Object::DefaultUser, Object::Profile));
  // Orphans are marked last, once every group has its members.
  tree->MarkOrphanGroups();
  return tree;
}

bool AccountProfileManager::SelectLoggedOnUserOnly() {
  AccountProfile user;
  if (!user.Resolve())
    return false;
  const std::string sid = user.GetSID();
  // An empty SID would compare equal to that of any node without one and so pick the wrong node.
  if (sid.empty())
    return false;
  AccountProfileTreePtr tree = GetAccountProfileTree(StatusPtr(), true);
  AccountProfileTree::Node* found = nullptr;
  for (AccountProfileTree::Walker walker(&tree->GetRoot()); !walker.AtEnd(); walker.Advance()) {
    if (walker.Get()->value.GetSID() == sid) {
      found = walker.Get();
      break;
    }
  }
  if (!found)
    return false;
  // The search above changes nothing, so edits begin only once the node is known. Prune comes last
  // because what it keeps depends on the states set just before, and since the tree is cached, the
  // removed nodes stay gone for later callers.
  tree->SetAllSelected(false);
  found->value.SetState(Object::Selected);
  tree->UpdateStates();
  tree->Prune(true);
  return true;
}

bool AccountProfileManager::IsSingleProfileSelected() {
  AccountProfileTreePtr tree = GetAccountProfileTree(StatusPtr(), true);
  const AccountProfileTree::Node* profile = nullptr;
  int profiles = 0;
  for (AccountProfileTree::Walker walker(&tree->GetRoot()); !walker.AtEnd(); walker.Advance()) {
    if (!walker.Get()->value.IsContainer()) {
      ++profiles;
      profile = walker.Get();
    }
  }
  // The count is tested first, so profile is read only when the walk has set it; with no profiles
  // it is still null.
  return profiles == 1 && profile->value.GetState() == Object::Selected;
}

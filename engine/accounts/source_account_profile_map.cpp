/*
 * Collects the user profiles of the source machine and later prepares the maps of one profile on
 * request. Build passes each chosen profile to AddMappingFor, which has FillMapping copy the
 * account's identity and hive locations, and its groups on Windows NT, before the mapping is added
 * or merged. PrepareProfile depends on that work: it opens the profile key that FillMapping
 * stored, then fills the path map and the shortcut map. The kPrepared flag marks a mapping whose
 * maps are ready.
 */
#include "engine/accounts/source_account_profile_map.h"

#include "engine/accounts/account_profile_context.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/security_identifier_client.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/time/operating_system_info.h"
#include "shared/ui/resource_helpers.h"

namespace {

// The maps of a profile: the user's drives and folders in its hive, then its shortcuts.
constexpr std::int32_t kPrepareSteps = 3;

// A domain that equals the computer's name, whatever the case, marks a local account: on PC1,
// PC1\Ann becomes plain Ann. This agrees with FillMapping, which gives local accounts no domain
// either.
AccountPath CurrentUserWithoutComputerDomain() {
  AccountPath user = AccountPath::CurrentUser();
  if (StringUtility::CompareNoCase(user.GetDomainName(),
                                   AccountPath::CurrentComputer().GetAccountName()) == 0)
    user.SetDomainName(std::string());
  return user;
}

bool IsActive(Log* log) {
  return log && log->IsActive();
}

}  // namespace

SourceAccountProfileMap::SourceAccountProfileMap(Log* log) : AccountProfileMap(log) {
  SetCurrentUser(CurrentUserWithoutComputerDomain());
  SetComputer(AccountPath::CurrentComputer());
}

SourceAccountProfileMap::~SourceAccountProfileMap() = default;

bool SourceAccountProfileMap::Build(const StatusPtr&) {
  AccountProfile profile;
  if (!profile.IsValid())
    return false;
  // An administrator on a multi-user system passes at once; for anyone else the second profile
  // object is made and must prove to be the system account.
  if (!(profile.IsMultiUserSystem() && profile.IsAdministratorAccount())) {
    const AccountProfile2 second(profile);
    if (!second.IsValid() || !second.IsSystemAccount())
      return false;
  }
  // The same profile object is pointed at the administrator and then at the default user. Both
  // mappings are required, so a failure of either ends the build.
  profile.AssignAdministratorAccount();
  if (!AddMappingFor(AccountProfileMapping::kAdministratorId, profile))
    return false;
  profile.AssignDefaultUserProfile();
  if (!AddMappingFor(AccountProfileMapping::kDefaultUserId, profile))
    return false;
  for (AccountProfileIterator it; it.GetProfile(); it.Increment()) {
    const AccountProfile& found = *it.GetProfile();
    // The result is not checked here: one profile that cannot be added does not stop the others.
    if (found.IsExistingProfile() && !found.IsSpecialAccountProfile())
      AddMappingFor(AccountProfileMapping::kNoId, found);
  }
  return true;
}

bool SourceAccountProfileMap::AddMappingFor(std::int32_t id, const AccountProfile& profile) {
  AccountProfileMapping mapping;
  mapping.SetId(id);
  FillMapping(profile, mapping);
  return AddOrMerge(mapping).IsValid();
}

// Takes back only the identity that FillMapping stored. Nothing is resolved here, so a caller that
// needs folders or key paths must resolve the profile first.
AccountProfile SourceAccountProfileMap::GetAccountProfile(const AccountProfileMapping& mapping) {
  AccountProfile profile;
  profile.SetUserName(mapping.GetSourceAccount().GetAccountName());
  profile.SetDomain(mapping.GetSourceAccount().GetDomainName());
  profile.SetSID(mapping.GetSourceSID());
  return profile;
}

void SourceAccountProfileMap::FillMapping(const AccountProfile& source,
                                          AccountProfileMapping& mapping) {
  AccountProfile profile(source);
  const bool nt = OperatingSystemInfo().IsNT();
  // Resolve comes before the getters below, so that they read the resolved profile. A failure is
  // only recorded in the flag, and the fields are filled all the same.
  mapping.SetFlag(AccountProfileMapping::kSourceResolved, profile.Resolve());
  mapping.SetFlag(AccountProfileMapping::kSourceIsNT, nt);
  const bool local = profile.IsLocalAccount();
  mapping.SetFlag(AccountProfileMapping::kSourceIsLocal, local);
  // The domain is kept only for a domain account on Windows NT: CORP\ann stays so, while a local
  // ann, or any user on the other systems, gets an empty domain.
  mapping.SetSourceAccount(
      AccountPath(nt && !local ? profile.GetDomain() : std::string(), profile.GetUserName()));
  mapping.SetSourceSID(profile.GetSID());
  mapping.SetSourceProfileKey(profile.GetLoadedProfileKeyPath());
  FilePath hive(profile.GetProfileFolderPath());
  hive.Append(profile.GetProfileImageFileName());
  mapping.SetSourceHiveFile(hive.GetString());
  if (nt)
    FillGroups(profile, mapping);
}

void SourceAccountProfileMap::FillGroups(const AccountProfile& profile,
                                         AccountProfileMapping& mapping) {
  SecurityIdentifierClient account;
  // Groups are optional: without a valid client or a resolved account the mapping keeps the groups
  // it had, and filling it goes on.
  if (!account.IsValid())
    return;
  const std::string name = profile.GetUserName();
  const std::string domain = profile.GetDomain();
  account.SetName(name);
  account.SetDomain(domain);
  if (!account.Resolve())
    return;
  Log* log = GetLog();
  if (IsActive(log))
    log->Write(FormatString("Groups found for %s\\%s :", domain.c_str(), name.c_str()), 2);
  GroupInformationList groups;
  for (SecurityIdentifierIteratorClient it = account.GetIterator(); it.IsValid(); it.Increment()) {
    SecurityIdentifierClient& group = it.GetObject();
    const GroupInformationEntry entry(group.GetName(), group.GetDomain(),
                                      static_cast<std::int32_t>(group.GetAccountType()));
    groups.Add(entry);
    if (IsActive(log))
      log->Write(FormatString("%s\\%s  type = %d", entry.GetDomain().c_str(),
                              entry.GetName().c_str(), entry.GetType()),
                 2);
  }
  // Replaces the whole list at once, so filling a mapping again does not double its groups.
  mapping.GetGroups() = groups;
}

bool SourceAccountProfileMap::PrepareProfile(const StatusPtr& given,
                                             ExecutorThread* executor,
                                             const Iterator& position) {
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  AccountProfileMapping& mapping = position.GetMapping();
  if (!mapping.HasFlag(AccountProfileMapping::kPrepared)) {
    status->SetRange(0, kPrepareSteps);
    // Declared before the key, hence destroyed after it: the profile must stay loaded for as long
    // as its key is open and the maps are being read.
    const LoadedAccountProfile loaded(AccountProfileMapPtr(this), position);
    RegistryKey key(mapping.GetSourceProfileKey());
    if (!key.Open(win::KEY_READ)) {
      status->SetErrorCode(static_cast<win::DWORD>(key.GetLastError()));
      return false;
    }
    if (!mapping.GetPathMap()) {
      // The machine's map serves only as a factory here: CreateEmpty gives a new map of the same
      // class for this user's entries.
      const PathMapPtr machine_map = executor->GetPathMapManager().GetPathMap(status, false);
      const PathMapPtr map = machine_map ? machine_map->CreateEmpty() : PathMapPtr();
      if (!map) {
        status->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      mapping.SetPathMap(map);
      if (!map->InitializeUserDrives(status, key.GetKey()) ||
          !map->InitializeUserFolders(status, key.GetKey()))
        return false;
    } else {
      // Stands for the drives and folders steps that an existing map makes needless, keeping the
      // count in line with kPrepareSteps.
      status->SetPosition(status->GetPosition() + 2);
    }
    if (mapping.GetShortcutMap()) {
      mapping.SetFlag(AccountProfileMapping::kPrepared, true);
    } else {
      const ShortcutMapPtr map(new ShortcutMap(true));
      if (!map->HasInterface()) {
        status->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      mapping.SetShortcutMap(map);
      // The flag is set only once the defaults are in place, because ProfilePathMapChain chains
      // the path map of any mapping that carries it.
      if (map->InitializeSpecialFolderDefaults(status, mapping.GetSourceProfileKey()))
        mapping.SetFlag(AccountProfileMapping::kPrepared, true);
    }
  }
  return !status->IsCancelled();
}

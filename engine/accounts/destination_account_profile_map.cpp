/*
 * Carries each source profile to an account on this machine in two stages. Build first picks an
 * account name, domain and SID for mappings that have none, and FillMapping stores what the
 * profile resolved to. PrepareProfile later ensures the account exists, holds its hive loaded, and
 * fills the path and shortcut maps kept in the mapping; a flag there makes repeated calls cheap.
 * SwitchContext points the executor's storage at a profile's data or back at none.
 */
#include "engine/accounts/destination_account_profile_map.h"

#include <map>

#include "engine/accounts/account_profile_command.h"
#include "engine/accounts/account_profile_context.h"
#include "engine/accounts/account_profile_protocol.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
#include "engine/request/options_manager.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_path.h"
#include "shared/time/operating_system_info.h"

namespace {

// Ensuring the account, opening its hive, the path map, its two fill steps and the shortcut map.
constexpr std::int32_t kPrepareSteps = 5;
constexpr std::int32_t kWindowsFolderId = 32;
// Shell folder ids are 64 plus the CSIDL: 90 is 64 + 26, the application data folder, and 80 is 64
// + 16, the desktop directory.
constexpr std::int32_t kAppDataId = 90;
constexpr std::int32_t kDesktopDirectoryId = 80;
constexpr std::int32_t kFirstShellFolderId = 64;
// Exclusive end: the loop over shell folders covers ids 64 to 103.
constexpr std::int32_t kShellFolderEnd = 104;

// Ids 64 and 80 share the value "Desktop". An id absent here has no value name, and
// CreateShellFolders writes nothing for it.
const std::map<std::int32_t, std::string>& GetShellFolderValueNames() {
  static const std::map<std::int32_t, std::string> names = {
      {64, "Desktop"}, {66, "Programs"},  {69, "Personal"},      {70, "Favorites"},
      {71, "Startup"}, {72, "Recent"},    {73, "SendTo"},        {75, "Start Menu"},
      {80, "Desktop"}, {83, "NetHood"},   {84, "Fonts"},         {85, "Templates"},
      {90, "AppData"}, {91, "PrintHood"}, {92, "Local AppData"}, {96, "Cache"},
      {97, "Cookies"}, {98, "History"},
  };
  return names;
}

// The source folder of the mapping of `id` in `map`; empty when it has none.
FilePath FolderOf(const PathMapPtr& map, std::int32_t id) {
  // A null map and an unknown id both end in an empty path, so callers need just one test.
  PathMap::Iterator found = map ? map->Find(id) : PathMap::Iterator();
  return found.IsValid() ? found.GetMapping()->GetSourcePath() : FilePath();
}

// Profiles of a multi-user 9x machine sit in "Profiles" below the Windows folder.
FilePath ProfileFolderOf(const PathMapPtr& profile_path_map,
                         const FilePath& windows,
                         const std::string& user_name) {
  // The profile folder is taken as the parent of a folder known to sit directly in it:
  // "C:\Windows\Profiles\Ann\Application Data" gives "C:\Windows\Profiles\Ann". The desktop serves
  // when application data is not mapped, and the path is composed from the user name when neither
  // is.
  FilePath folder = FolderOf(profile_path_map, kAppDataId);
  if (folder.IsEmpty())
    folder = FolderOf(profile_path_map, kDesktopDirectoryId);
  if (folder.IsEmpty())
    return FilePath(FilePath(windows, "Profiles"), user_name);
  return folder.GetParent();
}

// The climb starts at the parent, so a folder does not count as below itself. It stops once the
// parent's text is shorter than the folder's, since no further ancestor could then be equal.
bool IsBelow(const FilePath& path, const FilePath& folder) {
  FilePath parent = path.GetParent();
  while (!parent.IsEmpty() && parent.GetString().size() >= folder.GetString().size()) {
    if (parent == folder)
      return true;
    if (!parent.HasRemainder())
      break;
    parent = parent.GetParent();
  }
  return false;
}

}  // namespace

std::string GetShellFolderValueName(std::int32_t id) {
  const auto& names = GetShellFolderValueNames();
  const auto found = names.find(id);
  return found == names.end() ? std::string() : found->second;
}

DestinationAccountProfileMap::DestinationAccountProfileMap(Log* log) : AccountProfileMap(log) {}

DestinationAccountProfileMap::~DestinationAccountProfileMap() = default;

DomainSearchOrderListPtr DestinationAccountProfileMap::GetDomainSearchOrder() {
  // The list is built and logged once and then kept, so a computer or current user set after the
  // first call does not change it.
  if (!domain_search_order_) {
    domain_search_order_ = new DomainSearchOrderList();
    domain_search_order_->Build(GetComputer(), GetCurrentUser());
    domain_search_order_->Dump(GetLog());
  }
  return domain_search_order_;
}

// An invalid profile ends the whole build, but mappings filled before it stay filled, and a
// repeated call skips those that are mapped.
bool DestinationAccountProfileMap::Build(const StatusPtr&) {
  const bool nt = OperatingSystemInfo().IsNT();
  for (Iterator it = Begin(); it.IsValid(); ++it) {
    AccountProfileMapping& mapping = it.GetMapping();
    if (mapping.IsMapped())
      continue;
    AccountProfile profile;
    if (!profile.IsValid())
      return false;
    if (mapping.GetId() == AccountProfileMapping::kAdministratorId) {
      profile.AssignAdministratorAccount();
    } else if (mapping.GetId() == AccountProfileMapping::kDefaultUserId) {
      profile.AssignDefaultUserProfile();
    } else {
      // The source account is copied over first because GetAccountProfile reads the destination
      // fields.
      mapping.SetDestinationAccount(mapping.GetSourceAccount());
      mapping.SetDestinationSID(mapping.GetSourceSID());
      profile = GetAccountProfile(mapping);
      if (!profile.IsValid())
        return false;
      // Windows 9x has no account domains or SIDs, so the user name alone identifies the profile.
      if (!nt) {
        profile.SetDomain(std::string());
        profile.SetSID(std::string());
      } else if (!mapping.HasFlag(AccountProfileMapping::kSourceIsNT)) {
        // The result can be ignored: when no domain resolves, the profile keeps the one it had,
        // and FillMapping still records it.
        GetDomainSearchOrder()->TryDomains(profile);
      } else if (mapping.HasFlag(AccountProfileMapping::kSourceIsLocal)) {
        // The SID of a local account was issued by the source machine and identifies nobody here,
        // so the lookup must go by name. A domain account keeps its SID.
        profile.SetSID(std::string());
      }
    }
    FillMapping(profile, mapping);
  }
  return true;
}

AccountProfile DestinationAccountProfileMap::GetAccountProfile(
    const AccountProfileMapping& mapping) {
  AccountProfile profile;
  profile.SetUserName(mapping.GetDestinationAccount().GetAccountName());
  profile.SetDomain(mapping.GetDestinationAccount().GetDomainName());
  profile.SetSID(mapping.GetDestinationSID());
  return profile;
}

void DestinationAccountProfileMap::FillMapping(const AccountProfile& given,
                                               AccountProfileMapping& mapping) {
  // Resolves a copy, leaving the caller's profile as given. The outcome of Resolve is not tested,
  // so the mapping takes whatever the copy holds afterwards. The account is stored with its domain
  // just for non-local accounts on NT; otherwise the domain part is empty.
  AccountProfile profile(given);
  profile.Resolve();
  const bool qualified = OperatingSystemInfo().IsNT() && !profile.IsLocalAccount();
  mapping.SetDestinationAccount(
      AccountPath(qualified ? profile.GetDomain() : std::string(), profile.GetUserName()));
  mapping.SetDestinationSID(profile.GetSID());
  mapping.SetDestinationProfileKey(profile.GetLoadedProfileKeyPath());
  mapping.Dump(GetLog(), "Mapped");
}

// Random mode generates on each call, so one result is not shared between accounts. A mode other
// than fixed or random yields an empty password.
EncryptedString DestinationAccountProfileMap::PasswordForNewAccount() const {
  switch (GetPasswordMode()) {
    case kFixedPassword:
      return GetFixedPassword();
    case kRandomPassword:
      return GeneratePassword();
    default:
      return EncryptedString();
  }
}

bool DestinationAccountProfileMap::EnsureDestinationAccount(ExecutorThread* executor,
                                                            const StatusPtr& status,
                                                            const Iterator& position) {
  // The password goes on a copy, so the mapping in the map does not receive it.
  AccountProfileMapping copy = position.GetMapping();
  copy.SetPassword(PasswordForNewAccount());
  const AccountPath& account = copy.GetDestinationAccount().IsValid() ? copy.GetDestinationAccount()
                                                                      : copy.GetSourceAccount();
  // Its option is the one the profile's applied options are recorded below.
  const std::string& option =
      executor ? executor->GetScriptState().GetProfileAccountName() : std::string();
  // Without a profile account name from the script state, the account's own name becomes the
  // option.
  AccountProfileCommand command(executor, option.empty() ? account.GetString() : option, copy,
                                GetDomainSearchOrder(), GetUserMustChangePassword());
  command.SetStatus(status);
  if (!command.Execute() || !command.GetAccountProfile())
    return false;
  // Writes to the real mapping, not the copy; PrepareProfile reads the destination profile key
  // from it right afterwards.
  FillMapping(*command.GetAccountProfile(), position.GetMapping());
  return true;
}

bool DestinationAccountProfileMap::PrepareProfile(const StatusPtr& given,
                                                  ExecutorThread* executor,
                                                  const Iterator& position) {
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  AccountProfileMapping& mapping = position.GetMapping();
  // A profile prepared earlier needs no second pass; only cancellation is still reported.
  if (mapping.HasFlag(AccountProfileMapping::kPrepared))
    return !status->IsCancelled();
  status->SetRange(0, kPrepareSteps);
  if (!EnsureDestinationAccount(executor, status, position) || status->IsCancelled())
    return false;
  status->IncrementStatus();
  // Holds the hive loaded until the function returns. The key below is declared later and so is
  // destroyed first, before this holder lets the hive go.
  LoadedAccountProfile loaded(AccountProfileMapPtr(this), position);
  if (!loaded.IsLoaded())
    return false;
  RegistryKey key(mapping.GetDestinationProfileKey());
  if (!key.Open(win::KEY_READ)) {
    status->SetErrorCode(static_cast<win::DWORD>(key.GetLastError()));
    return false;
  }
  const bool connected = executor->IsConnected();
  const PathMapPtr client_map = executor->GetPathMapManager().GetPathMap(status, false);
  // A map left by an earlier, incomplete call is reused and not fetched again. A missing client
  // map takes the same error exit as a failed creation.
  if (!mapping.GetPathMap()) {
    const PathMapPtr map = client_map ? client_map->CreateEmpty() : PathMapPtr();
    if (!map) {
      status->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    // Set before the fetch, which is handed just the position and so can reach the map only
    // through the mapping.
    mapping.SetPathMap(map);
    if (connected)
      AccountProfileProtocol(status->CreateChildStatus(true)).FetchPathMap(position);
  }
  status->IncrementStatus();
  AccountProfile profile = loaded.GetAccountProfile();
  // The Shell Folders values are written before InitializeUserFolders resolves this profile's
  // folders through its key.
  if (!status->IsCancelled() && !CreateShellFolders(status->CreateChildStatus(true), client_map,
                                                    mapping.GetPathMap(), profile))
    return false;
  if (!mapping.GetPathMap()->InitializeUserDrives(status->CreateChildStatus(true), key.GetKey()))
    return false;
  status->IncrementStatus();
  if (!mapping.GetPathMap()->InitializeUserFolders(status->CreateChildStatus(true), key.GetKey()))
    return false;
  status->IncrementStatus();
  if (!mapping.GetShortcutMap()) {
    const ShortcutMapPtr map(new ShortcutMap(true));
    if (!map->HasInterface()) {
      status->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    mapping.SetShortcutMap(map);
    if (connected)
      AccountProfileProtocol(status->CreateChildStatus(true)).FetchShortcutMap(position);
  }
  status->IncrementStatus();
  // Set after the last step, so a call that failed earlier is run again. A cancellation noticed
  // only here returns false but leaves the profile prepared.
  mapping.SetFlag(AccountProfileMapping::kPrepared, true);
  return !status->IsCancelled();
}

bool DestinationAccountProfileMap::CreateShellFolders(const StatusPtr& status,
                                                      const PathMapPtr& client_path_map,
                                                      const PathMapPtr& profile_path_map,
                                                      AccountProfile& profile) {
  // Nothing to create counts as success, here and when the profile folder does not lie below the
  // Windows folder.
  if (OperatingSystemInfo().IsNT() || profile.IsLoggedAccount())
    return true;
  const FilePath windows = FolderOf(client_path_map, kWindowsFolderId);
  const FilePath profile_folder = ProfileFolderOf(profile_path_map, windows, profile.GetUserName());
  if (windows.IsEmpty() || !IsBelow(profile_folder, windows))
    return true;
  status->SetRange(kFirstShellFolderId, kShellFolderEnd);
  for (std::int32_t id = kFirstShellFolderId; id < kShellFolderEnd; ++id) {
    const FilePath folder = FolderOf(profile_path_map, id);
    if (!folder.IsEmpty()) {
      // Climbs from the folder toward the profile folder, never above the Windows folder.
      FilePath remaining = folder;
      // Collects the path relative to the profile folder, last component first. For
      // "C:\Windows\Profiles\Ann\Start Menu\Programs" it becomes "Programs", then "Start
      // Menu\Programs", where the remainder equals the profile folder and id 66 writes the value
      // "Programs". A folder outside the profile folder never reaches that match, so nothing is
      // written for it.
      std::string relative;
      while (remaining.GetString().size() > windows.GetString().size() &&
             remaining.HasRemainder()) {
        if (status->IsCancelled())
          return false;
        const std::string component = remaining.GetLastComponent();
        relative = relative.empty() ? component : component + "\\" + relative;
        remaining = remaining.GetParent();
        if (remaining != profile_folder)
          continue;
        const std::string value_name = GetShellFolderValueName(id);
        if (!value_name.empty() && !profile.CreateShellFolder(value_name, relative)) {
          status->SetErrorCode(profile.GetLastError());
          return false;
        }
        break;
      }
    }
    status->IncrementStatus();
  }
  return true;
}

bool DestinationAccountProfileMap::SwitchContext(ExecutorThread* executor,
                                                 const Iterator* position) {
  Storage* storage = executor ? executor->GetStorage() : nullptr;
  if (!storage)
    return false;
  const bool valid = position && position->IsValid();
  // A null or invalid position passes null, which selects no profile.
  if (!storage->SwitchProfileContext(valid ? &position->GetMapping() : nullptr))
    return false;
  // With local storage the switch also depends on the profile's source key being present in the
  // registry storer.
  if (valid && storage->IsLocal() && executor->GetRegistryStorer()) {
    return executor->GetRegistryStorer()->KeyExists(
        RegistryPath(position->GetMapping().GetSourceProfileKey()), true);
  }
  return true;
}

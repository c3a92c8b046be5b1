// Making NT profiles: from the default user's profile (Create), from a copy of a given profile
// folder (Copy), or by taking a folder over (Take). Each writes the ProfileList entry, hands the
// folder tree and the hive to the account and fixes the shell folders inside the hive, reporting
// progress on the object's Status and undoing its work when a step fails or is cancelled.
#include <functional>
#include <optional>

#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "servers/accountprofile/account_profile.h"
#include "servers/accountprofile/profile_list.h"
#include "servers/accountprofile/profile_security.h"
#include "servers/security_lib/security_identifier.h"
#include "servers/security_lib/security_object.h"
#include "servers/security_lib/well_known_identifiers.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/process/security_token.h"

using win::BSTR;
using win::HRESULT;

namespace {

constexpr char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
// FillMissingShellFolders opens its source keys with this, and a key that does not grant all of it
// is passed over there.
constexpr win::REGSAM kShellFolderAccess =
    win::KEY_READ | win::KEY_CREATE_SUB_KEY | win::KEY_SET_VALUE;
// Setting an owner needs WRITE_OWNER and setting a DACL needs WRITE_DAC. The root is opened with
// READ_CONTROL in addition, which allows reading its present descriptor.
constexpr win::REGSAM kHiveRootAccess = win::WRITE_OWNER | win::WRITE_DAC | win::READ_CONTROL |
                                        win::KEY_ENUMERATE_SUB_KEYS | win::KEY_QUERY_VALUE;
constexpr win::REGSAM kHiveKeyAccess =
    win::WRITE_OWNER | win::WRITE_DAC | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_QUERY_VALUE;
// The system ACL is left out; accessing it would need the security privilege.
constexpr win::DWORD kSecurityParts = win::OWNER_SECURITY_INFORMATION |
                                      win::GROUP_SECURITY_INFORMATION |
                                      win::DACL_SECURITY_INFORMATION;

// Gives every entry below `folder` the profile's descriptor; a subfolder gets a child Status. A
// link is passed over: what it points at is not the profile's.
bool SecureFolderEntries(const std::string& folder,
                         const SecurityIdentifier& caller,
                         SecurityDescriptor& acl,
                         const StatusPtr& status,
                         win::DWORD& error) {
  // A first pass counts the entries, since the progress range must be set before the work starts.
  std::int32_t count = 0;
  for (FolderIterator entries{FilePath(folder)}; entries.IsValid(); ++entries)
    ++count;
  status->SetRange(0, count);
  for (FolderIterator entries{FilePath(folder)}; entries.IsValid(); ++entries) {
    // Returns with error untouched. SecureProfileFolder starts it at 0 and so can tell a cancel
    // from a failure.
    if (status->IsCancelled())
      return false;
    const win::DWORD attributes = entries->GetFindData().dwFileAttributes;
    const std::string path = entries->GetFilePath().GetString();
    if (!(attributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
      status->SetStatusText("$" + path);
      FileSecurity object(path, kSecurityParts);
      if (!profile_security::SecureBelow(object, caller, acl)) {
        error = object.GetLastError();
        return false;
      }
      // A folder gets its own descriptor before the walk goes into it. The child Status splits
      // this one entry's share of progress among its contents.
      if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) &&
          !SecureFolderEntries(path, caller, acl, status->CreateChildStatus(true), error))
        return false;
    }
    // Links are counted too, because the first pass included them in the range.
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

// Gives every key below `key` the profile's descriptor; a key that does not open for its
// subkeys is passed over as done.
bool SecureKeyEntries(const RegistryKey& key,
                      const std::string& path,
                      const SecurityIdentifier& caller,
                      SecurityDescriptor& acl,
                      const StatusPtr& status,
                      win::DWORD& error) {
  // Opens a copy, since the caller's key is const and may have been opened with other access or
  // not at all.
  RegistryKey opened(key);
  if (!opened.Open(kHiveKeyAccess))
    return true;
  // The names are collected before the first subkey is changed. They also give the progress range
  // without a second enumeration.
  std::vector<std::string> names;
  for (auto subkey = opened.BeginSubKeys(); subkey.IsValid(); ++subkey)
    names.push_back(subkey.GetCurrentName());
  status->SetRange(0, static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) {
    if (status->IsCancelled())
      return false;
    const std::string subkey_path = path + "\\" + name;
    status->SetStatusText("$" + subkey_path);
    RegistryKey subkey(subkey_path);
    RegistryKeySecurity object(subkey, kSecurityParts);
    if (!profile_security::SecureBelow(object, caller, acl)) {
      error = object.GetLastError();
      return false;
    }
    // The subkey's own descriptor is set first, then those of the keys below it. As with folders,
    // a cancel returns false and leaves error as it was.
    if (!SecureKeyEntries(subkey, subkey_path, caller, acl, status->CreateChildStatus(true), error))
      return false;
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

// Tests the value's text before expansion. "%USERPROFILE%\Desktop" passes on its first 13
// characters, and a shorter text fails on length alone.
bool StartsWithUserProfile(const std::string& text) {
  static constexpr std::string_view kUserProfile = "%USERPROFILE%";
  return text.size() >= kUserProfile.size() &&
         win::NamesEqual(std::string_view(text).substr(0, kUserProfile.size()), kUserProfile);
}

// The ProfileList entry's values that making a profile writes, as they were before, so that a
// failure gives an account's existing profile back its entry instead of removing it.
class ProfileEntryBackup {
 public:
  // Takes its snapshot at construction, so the object must exist before WriteProfileEntry runs. A
  // value that is absent at that time is not recorded.
  explicit ProfileEntryBackup(const std::string& key_path) : key_path_(key_path) {
    RegistryKey entry(key_path_);
    if (!entry.Open(win::KEY_READ))
      return;
    existed_ = true;
    for (const char* name : {profile_list::kFolderValueName, "SID"}) {
      auto value = entry.FindValue(name);
      if (value.IsValid())
        values_.push_back(*value);
    }
  }

  // Chooses the way back: Restore for an entry that was there, removal for one that was not.
  bool Existed() const { return existed_; }
  // Deletes both values before writing the saved ones, so a value that was absent before is absent
  // again. Other values of the entry are left alone. No result is reported, because this already
  // runs on a failure path.
  void Restore() const {
    RegistryKey entry(key_path_);
    if (!entry.Open(RegistryKey::kFullAccess))
      return;
    for (const char* name : {profile_list::kFolderValueName, "SID"})
      entry.DeleteValue(name);
    for (const RegistryValue& value : values_)
      entry.SetValue(value);
  }

 private:
  std::string key_path_;
  bool existed_ = false;
  std::vector<RegistryValue> values_;
};

}  // namespace

bool AccountProfile::CreateProfileStep() {
  if (IsDefaultUser()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  const SecurityIdentifier account = ResolvedIdentifier();
  if (!account.IsValid())
    return false;
  // Clears an older error, so the early success below does not carry one.
  SetError(0);
  identity_.sid_text = account.ToString();
  // An account that already has a profile or is logged on counts as success, and no folder is
  // made.
  if (ExistingProfile(account) || LoggedAccount())
    return true;
  const std::string folder = MakeUniqueProfileFolder();
  if (folder.empty())
    return false;
  // The template is the folder named after the default user inside the profiles folder. From here
  // on, creating a profile is the same work as copying one.
  const std::string default_user =
      FilePath(FilePath(ProfilesFolder()), profile_list::DefaultUserName()).GetString();
  return CopyProfile(default_user, folder, account);
}

// Differs from CreateProfileStep in two ways: a logged-on account is refused, and an existing
// profile does not end the call. Such an account gets a new folder and its entry is rewritten;
// CopyProfile restores the entry if a step fails.
HRESULT AccountProfile::Copy(BSTR profile_folder_path) {
  if (!profile_folder_path)
    return win::E_POINTER;
  const std::string source = win::BstrToAnsi(profile_folder_path).value_or("");
  if (IsDefaultUser()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return win::S_FALSE;
  }
  const SecurityIdentifier account = ResolvedIdentifier();
  if (!account.IsValid())
    return win::S_FALSE;
  identity_.sid_text = account.ToString();
  if (LoggedAccount()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return win::S_FALSE;
  }
  const std::string folder = MakeUniqueProfileFolder();
  if (folder.empty())
    return win::S_FALSE;
  return CopyProfile(source, folder, account) ? win::S_OK : win::S_FALSE;
}

HRESULT AccountProfile::Take(BSTR profile_folder_path) {
  if (!profile_folder_path)
    return win::E_POINTER;
  const std::string folder = win::BstrToAnsi(profile_folder_path).value_or("");
  if (IsDefaultUser()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return win::S_FALSE;
  }
  // The folder is checked for a hive before the account is looked up, so an unsuitable folder
  // fails with no change to the identity.
  if (!HoldsHive(folder))
    return win::S_FALSE;
  const SecurityIdentifier account = ResolvedIdentifier();
  if (!account.IsValid())
    return win::S_FALSE;
  identity_.sid_text = account.ToString();
  // Both tests keep a profile in use from being taken: the account's own, and the one the current
  // user is running on.
  if (LoggedAccount() || IsCurrentUserProfileFolder(folder)) {
    SetError(win::ERROR_ACCESS_DENIED);
    return win::S_FALSE;
  }
  // Other accounts' entries on this folder go only once the folder is this account's: a take
  // that fails leaves them as they were.
  const std::vector<std::string> stale = StaleProfileEntries(folder);
  if (!TakeProfile(folder, account))
    return win::S_FALSE;
  // S_FALSE at this point means that other accounts' entries could not be removed. The take itself
  // has already succeeded.
  return RemoveProfileListEntries(stale) ? win::S_OK : win::S_FALSE;
}

bool AccountProfile::CopyProfile(const std::string& source,
                                 const std::string& target,
                                 const SecurityIdentifier& account) {
  // Taken before the first step, because WriteProfileEntry overwrites the folder and SID values
  // that it saves.
  const ProfileEntryBackup entry(ProfileKeyPath());
  const auto undo = [&] {
    // The cleanup below may set errors of its own. The caller should see the one from the step
    // that failed.
    const win::DWORD error = last_error_;
    if (entry.Existed())
      entry.Restore();
    else
      RemoveProfileListEntry(KeyName());
    DiscardFolderTree(target);
    SetError(error);
    return false;
  };
  if (!HoldsHive(source))
    return undo();
  // The folder is secured once everything the profile gets is in it: new files and folders here
  // do not take their folder's inheritable entries, so securing the empty folder first would
  // leave the copy and the filled shell folders unsecured.
  const std::function<bool()> steps[] = {
      [&] { return CopyFolderTree(source, target, "*.*", status_->CreateChildStatus(true)); },
      [&] { return WriteProfileEntry(target, account); },
      [&] { return FillMissingShellFolders(target); },
      [&] { return RelocateShellFolders(source, target); },
      [&] { return SecureProfileFolder(target, account, status_->CreateChildStatus(true)); },
      [&] { return SecureProfileHive(account, status_->CreateChildStatus(true)); },
  };
  // Seven units: one for each of the six steps and a last one for finishing. The copy leads
  // because the later steps need the hive and folders it brings.
  status_->SetRange(0, 7);
  for (const auto& step : steps) {
    // A step stopped by a cancel returns false like a failed one, so both end in the same undo.
    if (!step())
      return undo();
    status_->IncrementStatus();
  }
  status_->IncrementStatus();
  // Catches a cancel that comes after the last step has looked for one.
  if (status_->IsCancelled())
    return undo();
  return true;
}

// Unlike CopyProfile, a failure does not discard the folder: it existed before the call and may
// hold a user's files. The ProfileList entry is what gets put back.
bool AccountProfile::TakeProfile(const std::string& folder, const SecurityIdentifier& account) {
  const ProfileEntryBackup entry(ProfileKeyPath());
  if (!HoldsHive(folder))
    return false;
  const std::function<bool()> steps[] = {
      [&] { return SecureProfileFolder(folder, account, status_->CreateChildStatus(true)); },
      [&] { return WriteProfileEntry(folder, account); },
      [&] { return SecureProfileHive(account, status_->CreateChildStatus(true)); },
  };
  // Four units: the three steps and a last one for finishing, which is counted after the final
  // look for a cancel.
  status_->SetRange(0, 4);
  bool taken = true;
  for (const auto& step : steps) {
    // The assignment inside the condition is intended: taken keeps the result of the last step
    // run, for the test after the loop.
    if (!(taken = step()))
      break;
    status_->IncrementStatus();
  }
  if (taken && !status_->IsCancelled()) {
    status_->IncrementStatus();
    return true;
  }
  // Reached by a failed step and by a cancel after the last one. The error is kept across the
  // restore or removal of the entry.
  const win::DWORD error = last_error_;
  if (entry.Existed())
    entry.Restore();
  else
    RemoveProfileListEntry(KeyName());
  SetError(error);
  return false;
}

bool AccountProfile::WriteProfileEntry(const std::string& folder,
                                       const SecurityIdentifier& account) {
  RegistryKey entry(ProfileKeyPath());
  // The || stops at the first failure, so GetLastError belongs to the call that failed. The folder
  // is stored as REG_EXPAND_SZ, which allows environment variables in it, and the SID in its
  // binary form.
  if (!entry.Create(0, RegistryKey::kFullAccess) ||
      !entry.SetValue(RegistryValue(folder, profile_list::kFolderValueName, win::REG_EXPAND_SZ)) ||
      !entry.SetValue(
          RegistryValue(win::REG_BINARY, account.GetSid(), account.GetLength(), "SID"))) {
    SetError(static_cast<win::DWORD>(entry.GetLastError()));
    return false;
  }
  return true;
}

bool AccountProfile::SecureProfileFolder(const std::string& folder,
                                         const SecurityIdentifier& account,
                                         const StatusPtr& status) {
  // A volume that keeps no ACLs, such as FAT, has nothing to secure. That counts as success, so
  // profiles can live there.
  if (!VolumeAccess(folder).HasPersistentAcls())
    return true;
  if (!account.IsValid())
    return false;
  // Giving the account ownership needs the restore privilege; it stays enabled, as Load leaves it.
  Talvora::SecurityToken token;
  // If the token cannot be opened the work goes on without the privilege, and a refusal then shows
  // up as an error from the calls below.
  if (token.Open())
    token.SetPrivilege("SeRestorePrivilege", true);
  const SecurityIdentifier caller = TokenUserSid();
  SecurityDescriptor acl =
      profile_security::ProfileAcl(account, profile_security::kFolderInheritance);
  // The top folder is handled apart, since SecureFolderEntries covers only what lies below it.
  FileSecurity top(folder, kSecurityParts);
  if (!profile_security::SecureTop(top, caller, acl)) {
    SetError(top.GetLastError());
    return false;
  }
  status->SetJoinStatusText("");
  // Zero after a false result means a cancel, and last_error_ is then left as it was.
  win::DWORD error = 0;
  if (!SecureFolderEntries(folder, caller, acl, status, error)) {
    if (error)
      SetError(error);
    return false;
  }
  return true;
}

bool AccountProfile::SecureProfileHive(const SecurityIdentifier& account, const StatusPtr& status) {
  if (!account.IsValid())
    return false;
  // The keys exist under HKEY_USERS only while the hive is loaded, so the load has to span the
  // whole walk.
  ScopedHiveLoad hive(*this);
  if (!Loaded())
    return false;
  const std::string root_path = LoadedKeyPath();
  RegistryKey root(root_path);
  // Opened with kHiveRootAccess because the top descriptor is set through this key. The walk below
  // starts from a fresh key object and opens it with its own access.
  if (!root.Open(kHiveRootAccess)) {
    SetError(static_cast<win::DWORD>(root.GetLastError()));
    return false;
  }
  const SecurityIdentifier caller = TokenUserSid();
  SecurityDescriptor acl = profile_security::ProfileAcl(account, profile_security::kKeyInheritance);
  RegistryKeySecurity top(root, kSecurityParts);
  if (!profile_security::SecureTop(top, caller, acl)) {
    SetError(top.GetLastError());
    return false;
  }
  status->SetJoinStatusText("");
  win::DWORD error = 0;
  // Covers the keys below the root, which SecureTop has already handled. A zero error again means
  // a cancel.
  if (!SecureKeyEntries(RegistryKey(root_path), root_path, caller, acl, status, error)) {
    if (error)
      SetError(error);
    return false;
  }
  return true;
}

// Adds shell folders that the profile's hive does not name yet and makes their directories. Values
// already in the hive's Shell Folders key are kept as they are.
bool AccountProfile::FillMissingShellFolders(const std::string& folder) {
  ScopedHiveLoad hive(*this);
  if (!Loaded())
    return false;
  const std::string hive_explorer = LoadedKeyPath() + "\\" + kExplorerKey;
  const std::string user_explorer = std::string("HKEY_CURRENT_USER\\") + kExplorerKey;
  RegistryKey target(hive_explorer + "\\Shell Folders");
  if (!target.Create(0, RegistryKey::kFullAccess)) {
    SetError(static_cast<win::DWORD>(target.GetLastError()));
    return false;
  }
  const std::string default_user =
      FilePath(FilePath(ProfilesFolder()), profile_list::DefaultUserName()).GetString();
  // The order sets the priority: the hive's own User Shell Folders come first, then the current
  // user's two keys. The first source to supply a name wins, because later ones find it already in
  // the target.
  for (const std::string& source_path :
       {hive_explorer + "\\User Shell Folders", user_explorer + "\\User Shell Folders",
        user_explorer + "\\Shell Folders"}) {
    RegistryKey source(source_path);
    // A source that is missing or does not open is passed over, as the others may still fill the
    // gaps.
    if (!source.Open(kShellFolderAccess))
      continue;
    for (auto value = source.BeginValues(); value.IsValid(); ++value) {
      const std::string name = value->GetName();
      if (target.FindValue(name).IsValid())
        continue;
      // Only a folder of the profile itself is taken: one named from %USERPROFILE% or lying in
      // the default user's profile. Another user's absolute folders are not this account's.
      std::optional<std::string> path;
      // The raw text decides the case, because after expansion the variable could no longer be
      // recognised. Both branches aim at a path inside the new profile's folder.
      if (value->GetType() == win::REG_EXPAND_SZ && StartsWithUserProfile(value->GetString()))
        path = profile_list::ReadPathValue(source.GetKey(), name, folder);
      else if (value->GetType() == win::REG_SZ || value->GetType() == win::REG_EXPAND_SZ)
        path = profile_list::RebasePath(
            profile_list::ReadPathValue(source.GetKey(), name, folder).value_or(""), default_user,
            folder);
      // No path means that the value is of another type or lies outside the default user's
      // profile, so it is left out.
      if (!path)
        continue;
      // Written as a plain REG_SZ, since the path has already been worked out for this profile and
      // has nothing left to expand.
      if (!target.SetValue(RegistryValue(*path, name, win::REG_SZ))) {
        SetError(static_cast<win::DWORD>(target.GetLastError()));
        return false;
      }
      // The result is ignored, because the folder often exists already from the copy and that is
      // no failure.
      win::CreateDirectory(path->c_str(), nullptr);
    }
  }
  return true;
}

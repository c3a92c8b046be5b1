// The Windows NT family's behaviour of the account-profile object: the ProfileList store, the
// per-user hive, and the accounts behind them.
#include <optional>

#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/net_accounts.h"
#include "platform/win/registry.h"
#include "servers/accountprofile/account_profile.h"
#include "servers/accountprofile/account_profile_results.h"
#include "servers/accountprofile/profile_list.h"
#include "servers/security_lib/account_server.h"
#include "servers/security_lib/security_identifier.h"
#include "servers/security_lib/user_accounts.h"
#include "servers/security_lib/well_known_identifiers.h"
#include "shared/paths/account_path.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/process/security_token.h"

using account_profile::ActionResult;
using account_profile::FlagResult;
using account_profile::TextResult;
using win::BSTR;
using win::HRESULT;
using win::LONG;

namespace {

// An orphan profile's folder names its account: "name.DOMAIN", with a uniqueness suffix
// ("name.DOMAIN.001") passed over.
void NameFromFolder(const std::string& folder, AccountIdentity& identity) {
  // Works from the end: for ann.SALES.001 the part 001 is dropped, SALES becomes the domain and
  // ann the name. For a.b.SALES the name is a.b, as the loop stops at the first part that doesn't
  // begin with a digit. Without a dot the whole component is the name.
  std::string name = FilePath(folder).GetLastComponent();
  std::string domain;
  for (;;) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
      break;
    const std::string extension = name.substr(dot + 1);
    name.resize(dot);
    if (extension.empty() || !std::isdigit(static_cast<unsigned char>(extension[0]))) {
      domain = extension;
      break;
    }
  }
  identity.user_name = name;
  // A domain that is already known outranks the one read from the folder.
  if (identity.domain.empty())
    identity.domain = domain;
}

}  // namespace

// Finds the account from the first source that is set: SID text, then user name, then the caller's
// own token. It resets the last error, so callers that must keep an earlier one save it first. A
// valid SID whose account is gone is still returned, with NERR_UserNotFound set; validity and last
// error are separate answers.
SecurityIdentifier AccountProfile::Identifier() {
  SetError(0);
  if (!identity_.sid_text.empty()) {
    SecurityIdentifier identifier = SecurityIdentifier::Parse(identity_.sid_text);
    if (!identifier.IsValid())
      SetError(win::ERROR_INVALID_PARAMETER);
    else if (!identifier.IsResolvable())
      SetError(win::NERR_UserNotFound);
    return identifier;
  }
  if (!identity_.user_name.empty()) {
    SecurityIdentifier identifier;
    // A name without a domain is looked up on this computer.
    if (!identifier.LookupByName(identity_.user_name,
                                 identity_.domain.empty() ? ComputerName() : identity_.domain))
      FailWithThreadError();
    return identifier;
  }
  return TokenUserSid();
}

// Does what Identifier does and also writes the result back to identity_. For an orphaned SID that
// has no name yet, the name is taken from the profile folder instead.
SecurityIdentifier AccountProfile::ResolvedIdentifier() {
  SecurityIdentifier identifier = Identifier();
  if (!identifier.IsValid())
    return identifier;
  if (identifier.IsResolvable()) {
    identity_.sid_text = identifier.ToString();
    identity_.user_name = identifier.GetName();
    identity_.domain = identifier.GetDomain();
    if (identity_.user_name.empty())
      FailWithThreadError();
  } else if (identity_.user_name.empty()) {
    // Saved so that the reason the SID didn't resolve, such as NERR_UserNotFound, reaches the
    // caller whatever the profile lookup does in between.
    const win::DWORD error = last_error_;
    if (ExistingProfile(identifier))
      NameFromFolder(ProfileFolder(), identity_);
    SetError(error);
  }
  return identifier;
}

// Gives the SID text that names both the ProfileList entry and the key under HKEY_USERS; the
// default user goes by name instead. An empty result means that no account could be found.
std::string AccountProfile::KeyName() {
  if (IsDefaultUser())
    return profile_list::DefaultUserName();
  // Identifier overwrites the last error, and a mere question for the key name must not disturb
  // it.
  const win::DWORD error = last_error_;
  SecurityIdentifier identifier = Identifier();
  SetError(error);
  return identifier.IsValid() ? identifier.ToString() : std::string();
}

std::string AccountProfile::ProfileKeyPath() {
  return std::string(profile_list::kKeyPath) + "\\" + KeyName();
}

std::string AccountProfile::LoadedKeyPath() {
  return "HKEY_USERS\\" + KeyName();
}

std::string AccountProfile::ProfileFolder() {
  // The default user's folder is put together from the profiles folder and not read from a
  // ProfileList entry.
  if (IsDefaultUser())
    return FilePath(FilePath(ProfilesFolder()), profile_list::DefaultUserName()).GetString();
  const std::string key_name = KeyName();
  // An empty name would make the path below point at the ProfileList key itself instead of an
  // entry in it.
  if (key_name.empty())
    return {};
  RegistryKey entry(std::string(profile_list::kKeyPath) + "\\" + key_name);
  if (!entry.Open(win::KEY_READ))
    return {};
  return profile_list::ReadPathValue(entry.GetKey(), profile_list::kFolderValueName, "")
      .value_or("");
}

// An entry alone isn't enough: it must name a folder that exists and hold the binary SID of this
// same account. Without a valid SID only the default user counts as existing.
bool AccountProfile::ExistingProfile(const SecurityIdentifier& identifier) {
  if (!identifier.IsValid())
    return IsDefaultUser();
  RegistryKey entry(std::string(profile_list::kKeyPath) + "\\" + identifier.ToString());
  if (!entry.Open(win::KEY_READ))
    return false;
  const std::string folder =
      profile_list::ReadPathValue(entry.GetKey(), profile_list::kFolderValueName, "").value_or("");
  // An entry that points at the Windows directory doesn't count as a profile, so DeleteProfileStep
  // removes just the entry and leaves the folder alone.
  if (folder.empty() || FilePath(folder) == FilePath::GetWindowsDirectory())
    return false;
  if (win::GetFileAttributes(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return false;
  auto sid = profile_list::ReadBinaryValue(entry.GetKey(), "SID");
  // The size is compared first, so a value of another length is turned down before its bytes are
  // read as a SID.
  return sid && sid->size() == identifier.GetLength() &&
         SecurityIdentifier(sid->data()) == identifier;
}

// Tells whether the hive is mounted, no matter by whom; load_count_ tells whether this object did
// it.
bool AccountProfile::Loaded() {
  RegistryKey key(LoadedKeyPath());
  return key.Open(win::KEY_READ);
}

bool AccountProfile::LoggedAccount() {
  const win::DWORD error = last_error_;
  SecurityIdentifier mine = Identifier();
  SecurityIdentifier caller = TokenUserSid();
  SetError(error);
  // Two invalid identifiers don't count as the same account; at least one must be valid before
  // they are compared.
  if (mine.IsValid() || caller.IsValid())
    return mine == caller;
  return false;
}

// Covers the default user and the Administrator account, which the account steps below refuse to
// create or delete.
bool AccountProfile::SpecialAccount() {
  if (IsDefaultUser())
    return true;
  SecurityIdentifier identifier = Identifier();
  return identifier.IsValid() && identifier == AdministratorAccountSid();
}

bool AccountProfile::AssignWellKnown(const SecurityIdentifier& identifier) {
  if (!identifier.IsValid())
    return FailWithThreadError();
  // Name and domain are emptied so that ResolvedIdentifier fills them from the SID, which gives
  // the names this system uses for the account. The load count belonged to the previous account.
  identity_.user_name.clear();
  identity_.domain.clear();
  identity_.sid_text = identifier.ToString();
  load_count_ = 0;
  SecurityIdentifier resolved = ResolvedIdentifier();
  return resolved.IsValid() && last_error_ == 0;
}

HRESULT AccountProfile::IsAdministratorAccount(LONG* flag) {
  if (!flag)
    return win::E_POINTER;
  SecurityIdentifier identifier = Identifier();
  // An account also counts when the Interactive group itself belongs to Administrators, because
  // each user logged on at the machine then has those rights.
  return FlagResult(
      identifier.IsValid() && (identifier.IsMemberOf(AdministratorsGroupSid(), false) ||
                               InteractiveSid().IsMemberOf(AdministratorsGroupSid(), true)),
      flag);
}
HRESULT AccountProfile::IsExistingAccount(LONG* flag) {
  if (!flag)
    return win::E_POINTER;
  SecurityIdentifier identifier = Identifier();
  // An orphaned SID is valid but no longer resolves to an account, so it gives false here although
  // its profile may still exist.
  return FlagResult(identifier.IsValid() && identifier.IsResolvable(), flag);
}
HRESULT AccountProfile::IsExistingProfile(LONG* flag) {
  if (!flag)
    return win::E_POINTER;
  return FlagResult(ExistingProfile(Identifier()), flag);
}
HRESULT AccountProfile::IsLocalAccount(LONG* flag) {
  if (!flag)
    return win::E_POINTER;
  SecurityIdentifier identifier = Identifier();
  if (identifier.IsValid())
    return FlagResult(identifier.IsLocal(), flag);
  // Reached when the account wasn't found. With no SID text to go by, the domain name alone
  // decides.
  return FlagResult(identity_.sid_text.empty() && IsThisComputer(identity_.domain), flag);
}
HRESULT AccountProfile::IsSharedProfile(LONG* flag) {
  return FlagResult(false, flag);
}
HRESULT AccountProfile::IsMultiUserSystem(LONG* flag) {
  return FlagResult(true, flag);
}
HRESULT AccountProfile::IsSpecialAccountProfile(LONG* flag) {
  return flag ? FlagResult(SpecialAccount(), flag) : win::E_POINTER;
}
HRESULT AccountProfile::IsSystemAccount(LONG* flag) {
  if (!flag)
    return win::E_POINTER;
  return FlagResult(Identifier() == LocalSystemSid(), flag);
}
HRESULT AccountProfile::IsBuiltInAccount(LONG* flag) {
  if (!flag)
    return win::E_POINTER;
  SecurityIdentifier identifier = Identifier();
  return FlagResult(identifier.IsValid() && identifier.IsBuiltIn(), flag);
}

HRESULT AccountProfile::Equals(win::IUnknown* other, LONG* equal) {
  win::ComPtr<IAccountProfileObject> object;
  if (!other || win::FAILED(other->QueryInterface(IAccountProfileObject::kIid,
                                                  object.ReleaseAndGetVoidAddressOf())))
    return win::E_POINTER;
  if (!equal)
    return win::E_POINTER;
  AccountProfile* source = object->Object();
  // The same object is equal to itself without a lookup, even when its identity can't be resolved.
  if (source == this)
    return FlagResult(true, equal);
  const win::DWORD error = last_error_;
  SecurityIdentifier mine = Identifier();
  SecurityIdentifier theirs = source->Identifier();
  SetError(error);
  // SIDs decide as soon as one side has a valid one, so two spellings of an account compare as
  // equal. The text of the identities is compared only if neither side resolves.
  if (mine.IsValid() || theirs.IsValid())
    return FlagResult(mine == theirs, equal);
  const auto joined = [](const AccountIdentity& identity) {
    return identity.user_name + identity.domain + identity.sid_text;
  };
  return FlagResult(win::NamesEqual(joined(identity_), joined(source->identity_)), equal);
}

HRESULT AccountProfile::Resolve() {
  SecurityIdentifier identifier = ResolvedIdentifier();
  return ActionResult(identifier.IsValid() && last_error_ == 0);
}

HRESULT AccountProfile::AssignAdministratorAccount() {
  return ActionResult(AssignWellKnown(AdministratorAccountSid()));
}

HRESULT AccountProfile::AssignSystemAccount() {
  return ActionResult(AssignWellKnown(LocalSystemSid()));
}

HRESULT AccountProfile::AssignDefaultUserProfile() {
  // The default user has no SID; its name alone marks it, and KeyName returns that name without an
  // account lookup.
  identity_.user_name = profile_list::DefaultUserName();
  identity_.domain.clear();
  identity_.sid_text.clear();
  load_count_ = 0;
  return win::S_OK;
}

HRESULT AccountProfile::Load() {
  Talvora::SecurityToken token;
  if (!token.Open())
    return ActionResult(FailWithThreadError());
  // Windows lets a process load or unload a hive only with the restore privilege enabled.
  token.SetPrivilege("SeRestorePrivilege", true);
  // Load, Load, Unload, Unload takes the count through 1, 2, 1 and 0, and the hive is mounted and
  // released once.
  if (load_count_ >= 1) {
    ++load_count_;
    return win::S_OK;
  }
  SecurityIdentifier identifier = ResolvedIdentifier();
  if (!ExistingProfile(identifier)) {
    SetError(win::ERROR_FILE_NOT_FOUND);
    return win::S_FALSE;
  }
  if (Loaded()) {
    // Somebody else, often the logon itself, mounted the hive. The value -1 records that, so a
    // later Unload leaves it mounted.
    load_count_ = -1;
    SetError(0);
    return win::S_OK;
  }
  return ActionResult(LoadHiveFile());
}

HRESULT AccountProfile::Unload() {
  Talvora::SecurityToken token;
  if (!token.Open())
    return ActionResult(FailWithThreadError());
  token.SetPrivilege("SeRestorePrivilege", true);
  // An inner Unload only lowers the count; the one that finds it at 1 goes on to release the hive.
  if (load_count_ >= 2) {
    --load_count_;
    return win::S_OK;
  }
  ResolvedIdentifier();
  // The caller's own hive is in use by the session and stays mounted.
  if (LoggedAccount()) {
    load_count_ = -1;
    SetError(0);
    return win::S_OK;
  }
  return ActionResult(UnloadOwnHive());
}

bool AccountProfile::DeleteProfileStep() {
  if (IsDefaultUser()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  // An orphaned SID is valid and passes, so the profile of a deleted account can still be removed.
  SecurityIdentifier identifier = ResolvedIdentifier();
  if (!identifier.IsValid())
    return false;
  if (LoggedAccount()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  const std::string key_name = identifier.ToString();
  // With no usable profile behind the entry there is no folder to delete, and only the entry is
  // cleared away.
  if (!ExistingProfile(identifier))
    return RemoveProfileListEntry(key_name);
  return DeleteProfileFolder(key_name);
}

bool AccountProfile::CreateAccountStep(bool require_password_change,
                                       const std::string& password,
                                       const std::string& comment) {
  if (SpecialAccount()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  SecurityIdentifier existing = ResolvedIdentifier();
  // Refuses an account that exists. An orphaned SID doesn't resolve and so doesn't block the
  // creation.
  if (existing.IsValid() && existing.IsResolvable()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  // Tested after ResolvedIdentifier, which may have supplied the name from an orphaned profile's
  // folder.
  if (identity_.user_name.empty()) {
    SetError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  status_->SetStatusText("+" + AccountPath(identity_.domain, identity_.user_name).GetString());
  SecurityIdentifier created = CreateUserAccount(identity_.user_name, "", identity_.domain,
                                                 password, comment, require_password_change);
  if (!created.IsValid() || !created.IsResolvable())
    return FailWithThreadError();
  SetError(0);
  return true;
}

bool AccountProfile::DeleteAccountStep() {
  if (SpecialAccount()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  SecurityIdentifier identifier = ResolvedIdentifier();
  // An account that can't be found counts as deleted, so the step can be repeated.
  if (!identifier.IsValid() || !identifier.IsResolvable()) {
    SetError(0);
    return true;
  }
  // Taken from the resolved SID, so the account deleted is the one the SID stands for, whatever
  // text the caller had set.
  const std::string name = identifier.GetName();
  const std::string domain = identifier.GetDomain();
  status_->SetStatusText("-" + AccountPath(domain, name).GetString());
  if (!DeleteUserAccount(name, "", IsThisComputer(domain) ? std::string() : domain))
    return FailWithThreadError();
  // The SID no longer leads to an account, while name and domain stay for display or a new
  // account. Work that needs the SID, such as removing the profile, has to come before this step.
  identity_.sid_text.clear();
  SetError(0);
  return true;
}

// Builds the name.DOMAIN form that NameFromFolder later takes apart. User ann without a domain
// gives ann and the computer's name if the account is local, otherwise ann.Unknown.
std::string AccountProfile::NewProfileFolderName() {
  const std::string name = identity_.user_name.empty() ? "Unknown" : identity_.user_name;
  std::string domain = identity_.domain;
  if (domain.empty()) {
    LONG local = 0;
    IsLocalAccount(&local);
    domain = local ? ComputerName() : "Unknown";
  }
  return name + "." + domain;
}

HRESULT AccountProfile::CreateShellFolder(BSTR, BSTR) {
  SetError(win::ERROR_CALL_NOT_IMPLEMENTED);
  return win::S_FALSE;
}

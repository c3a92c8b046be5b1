// The Windows 9x build of the account-profile object: no accounts and no SIDs, a profile known by
// its user name, profiles switched on or off for the machine, and a user without a profile of
// their own sharing the Windows folder.
#include <optional>

#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "servers/accountprofile/account_profile.h"
#include "servers/accountprofile/account_profile_results.h"
#include "servers/accountprofile/profile_list.h"
#include "shared/paths/file_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

using account_profile::ActionResult;
using account_profile::FlagResult;
using account_profile::TextResult;
using win::BSTR;
using win::HRESULT;
using win::LONG;

namespace {

// The logged-on user's name; nothing when nobody is logged on.
std::optional<std::string> LoggedOnUserName() {
  // Windows limits a user name to 256 characters, so 257 leaves room for the terminating null.
  char name[257];
  win::DWORD size = sizeof(name);
  if (!win::GetUserName(name, &size))
    return std::nullopt;
  return std::string(name);
}

}  // namespace

// A stored name wins. Without one the object stands for whoever is logged on, and with nobody
// logged on the result is an empty string.
std::string AccountProfile::KeyName() {
  if (!identity_.user_name.empty())
    return identity_.user_name;
  return LoggedOnUserName().value_or("");
}

std::string AccountProfile::ProfileKeyPath() {
  return std::string(profile_list::kKeyPath) + "\\" + KeyName();
}

// The answer depends on the ProfileList entry, because SharedProfile reads it through
// ProfileFolder. Writing or removing that entry can switch this path between the default user's
// hive and the user's own, for example HKEY_USERS\Ann.
std::string AccountProfile::LoadedKeyPath() {
  return "HKEY_USERS\\" + (SharedProfile() ? profile_list::DefaultUserName() : KeyName());
}

// Falls back to the Windows folder when the entry does not open or gives no folder value.
// SharedProfile relies on that fallback to recognise a user without a profile of their own.
std::string AccountProfile::ProfileFolder() {
  RegistryKey entry(ProfileKeyPath());
  if (entry.Open(win::KEY_READ)) {
    if (auto folder =
            profile_list::ReadPathValue(entry.GetKey(), profile_list::kFolderValueName, ""))
      return *folder;
  }
  return FilePath::GetWindowsDirectory().GetString();
}

// Looks at the stored name alone, not at the logged-on user. After Resolve9x has filled the name
// in, "Unknown" is left for the case where nobody is logged on.
std::string AccountProfile::NewProfileFolderName() {
  return identity_.user_name.empty() ? "Unknown" : identity_.user_name;
}

// Fixes the name that KeyName finds now, so that later steps keep working on the same user. It
// also clears the last error, so an error read afterwards comes from a later step.
void AccountProfile::Resolve9x() {
  identity_.domain.clear();
  identity_.sid_text.clear();
  identity_.user_name = KeyName();
  SetError(0);
}

bool AccountProfile::SharedProfile() {
  return FilePath(ProfileFolder()) == FilePath::GetWindowsDirectory();
}

bool AccountProfile::ExistingProfile() {
  RegistryKey entry(ProfileKeyPath());
  // With no entry, the default user alone counts as having a profile. An entry without a folder
  // value resolves to the Windows folder and so passes the check below.
  if (!entry.Open(win::KEY_READ))
    return IsDefaultUser();
  return win::GetFileAttributes(ProfileFolder().c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

// True when somebody is logged on and the machine's UserProfiles value is a nonzero REG_DWORD. A
// missing key, a missing value or another type all read as switched off.
bool AccountProfile::MultiUserSystem() {
  if (!LoggedOnUserName())
    return false;
  RegistryKey logon(std::string("HKEY_LOCAL_MACHINE\\Network\\Logon"));
  if (!logon.Open(win::KEY_READ))
    return false;
  auto value = logon.FindValue("UserProfiles");
  return value.IsValid() && value->GetType() == win::REG_DWORD && value->GetBool();
}

// For a shared profile this tests the default user's hive, as LoadedKeyPath chooses it.
bool AccountProfile::Loaded() {
  RegistryKey key(LoadedKeyPath());
  return key.Open(win::KEY_READ);
}

// An object without a stored name counts as the logged-on account, since KeyName then returns that
// same name.
bool AccountProfile::LoggedAccount() {
  return win::NamesEqual(KeyName(), LoggedOnUserName().value_or(""));
}

// With no accounts to look up, this answer and the four below it are constants.
HRESULT AccountProfile::IsAdministratorAccount(LONG* flag) {
  return FlagResult(true, flag);
}
HRESULT AccountProfile::IsExistingAccount(LONG* flag) {
  return FlagResult(true, flag);
}
HRESULT AccountProfile::IsLocalAccount(LONG* flag) {
  return FlagResult(false, flag);
}
HRESULT AccountProfile::IsSystemAccount(LONG* flag) {
  return FlagResult(false, flag);
}
HRESULT AccountProfile::IsBuiltInAccount(LONG* flag) {
  return FlagResult(false, flag);
}
HRESULT AccountProfile::IsSpecialAccountProfile(LONG* flag) {
  return FlagResult(IsDefaultUser(), flag);
}
// The pointer is tested first, so a null one costs no registry or disk access.
HRESULT AccountProfile::IsExistingProfile(LONG* flag) {
  return flag ? FlagResult(ExistingProfile(), flag) : win::E_POINTER;
}
HRESULT AccountProfile::IsSharedProfile(LONG* flag) {
  return flag ? FlagResult(SharedProfile(), flag) : win::E_POINTER;
}
HRESULT AccountProfile::IsMultiUserSystem(LONG* flag) {
  return flag ? FlagResult(MultiUserSystem(), flag) : win::E_POINTER;
}

HRESULT AccountProfile::Equals(win::IUnknown* other, LONG* equal) {
  win::ComPtr<IAccountProfileObject> object;
  if (!other || win::FAILED(other->QueryInterface(IAccountProfileObject::kIid,
                                                  object.ReleaseAndGetVoidAddressOf())))
    return win::E_POINTER;
  if (!equal)
    return win::E_POINTER;
  // The raw pointer stays valid until the return because the ComPtr holds its reference. Comparing
  // by KeyName makes an unnamed object equal to one that names the logged-on user.
  AccountProfile* source = object->Object();
  return FlagResult(source == this || win::NamesEqual(KeyName(), source->KeyName()), equal);
}

HRESULT AccountProfile::Resolve() {
  Resolve9x();
  return win::S_OK;
}

HRESULT AccountProfile::AssignAdministratorAccount() {
  // The emptied identity makes Resolve take the logged-on user, who stands in for the
  // administrator here.
  identity_ = AccountIdentity();
  load_count_ = 0;
  return Resolve();
}

// Sets the identity outright and skips Resolve9x, so the last error keeps its earlier value.
HRESULT AccountProfile::AssignDefaultUserProfile() {
  identity_ = AccountIdentity{"", "", profile_list::DefaultUserName()};
  load_count_ = 0;
  return win::S_OK;
}

HRESULT AccountProfile::AssignSystemAccount() {
  return AssignDefaultUserProfile();
}

bool AccountProfile::CreateAccountStep(bool, const std::string&, const std::string&) {
  return false;
}

bool AccountProfile::DeleteAccountStep() {
  return false;
}

HRESULT AccountProfile::Load() {
  // A positive count means this object holds the hive, so a further Load just counts: 2 becomes 3.
  // At 0 or -1 the checks below run again.
  if (load_count_ >= 1) {
    ++load_count_;
    return win::S_OK;
  }
  Resolve9x();
  if (!ExistingProfile()) {
    SetError(win::ERROR_FILE_NOT_FOUND);
    return win::S_FALSE;
  }
  if (SharedProfile() || Loaded()) {
    // A count of -1 marks a hive that was in place without this object loading it.
    load_count_ = -1;
    SetError(0);
    return win::S_OK;
  }
  return ActionResult(LoadHiveFile());
}

HRESULT AccountProfile::Unload() {
  // Gives back one nested Load, so 3 becomes 2. At 1 the call goes on to the real unload.
  if (load_count_ >= 2) {
    --load_count_;
    return win::S_OK;
  }
  Resolve9x();
  // The logged-on user's hive is in use and a shared profile uses the default user's, so neither
  // is unloaded here.
  if (LoggedAccount() || SharedProfile()) {
    load_count_ = -1;
    SetError(0);
    return win::S_OK;
  }
  return ActionResult(UnloadOwnHive());
}

// Resolve9x runs first, so an object without a name resolves to the logged-on user and is refused
// instead of acting on an empty name.
bool AccountProfile::DeleteProfileStep() {
  Resolve9x();
  if (LoggedAccount()) {
    SetError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  const std::string key_name = KeyName();
  // The Windows folder of a shared profile is never deleted.
  if (!ExistingProfile() || SharedProfile())
    return RemoveProfileListEntry(key_name);
  return DeleteProfileFolder(key_name);
}

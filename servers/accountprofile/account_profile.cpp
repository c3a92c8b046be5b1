#include "servers/accountprofile/account_profile.h"

#include <optional>

#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "servers/accountprofile/account_profile_results.h"
#include "servers/accountprofile/profile_list.h"

using account_profile::FlagResult;
using account_profile::TextResult;
using win::BSTR;
using win::HRESULT;
using win::LONG;

const win::InterfaceEntry* AccountProfile::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<AccountProfile, win::IUnknown, IAccountProfile3>(),
      win::InterfaceEntryOf<AccountProfile, win::IDispatch, IAccountProfile3>(),
      win::InterfaceEntryOf<AccountProfile, IAccountProfile, IAccountProfile3>(),
      win::InterfaceEntryOf<AccountProfile, IAccountProfile2, IAccountProfile3>(),
      win::InterfaceEntryOf<AccountProfile, IAccountProfile3>(),
      win::InterfaceEntryOf<AccountProfile, IAccountProfileObject>(),
      win::AggregateEntryOf<AccountProfile, win::IMarshal, &AccountProfile::marshaler_>(),
      {}};
  return map;
}

AccountProfile::AccountProfile() : status_(new Status(0, 100)) {}

HRESULT AccountProfile::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void AccountProfile::FinalRelease() {
  marshaler_ = nullptr;
}

void AccountProfile::SetError(win::DWORD error) {
  last_error_ = error;
  status_->SetErrorCode(error);
}

bool AccountProfile::FailWithThreadError() {
  SetError(win::GetLastError());
  return false;
}

HRESULT AccountProfile::PutIdentityText(BSTR text, std::string& field, bool ignore_case) {
  if (!text)
    return win::E_POINTER;
  std::optional<std::string> ansi = win::BstrToAnsi(text);
  if (!ansi)
    return win::E_INVALIDARG;
  const bool same = ignore_case ? win::NamesEqual(*ansi, field) : *ansi == field;
  if (!same) {
    field = *ansi;
    load_count_ = 0;
  }
  return win::S_OK;
}

HRESULT AccountProfile::get_Domain(BSTR* domain) {
  return TextResult(identity_.domain, domain);
}
HRESULT AccountProfile::put_Domain(BSTR domain) {
  return PutIdentityText(domain, identity_.domain, true);
}
HRESULT AccountProfile::get_SID(BSTR* sid) {
  return TextResult(identity_.sid_text, sid);
}
HRESULT AccountProfile::put_SID(BSTR sid) {
  return PutIdentityText(sid, identity_.sid_text, false);
}
HRESULT AccountProfile::get_UserName(BSTR* user_name) {
  return TextResult(identity_.user_name, user_name);
}
HRESULT AccountProfile::put_UserName(BSTR user_name) {
  return PutIdentityText(user_name, identity_.user_name, true);
}

HRESULT AccountProfile::get_LastError(LONG* error) {
  if (!error)
    return win::E_POINTER;
  *error = static_cast<LONG>(last_error_);
  return win::S_OK;
}

HRESULT AccountProfile::put_LastError(LONG error) {
  last_error_ = static_cast<win::DWORD>(error);
  return win::S_OK;
}

HRESULT AccountProfile::get_Status(win::IUnknown** status) {
  if (!status || *status)
    return win::E_POINTER;
  return status_->GetCOMUnknown(status) ? win::S_OK : win::S_FALSE;
}

HRESULT AccountProfile::put_Status(win::IUnknown* status) {
  if (status)
    status_->HookUnknown(status);
  else
    status_->Unhook();
  return win::S_OK;
}

HRESULT AccountProfile::Assign(win::IUnknown* other) {
  win::ComPtr<IAccountProfile> profile;
  if (!other || win::FAILED(other->QueryInterface(IAccountProfile::kIid,
                                                  profile.ReleaseAndGetVoidAddressOf())))
    return win::E_POINTER;
  win::ComPtr<IAccountProfileObject> object;
  if (win::FAILED(
          other->QueryInterface(IAccountProfileObject::kIid, object.ReleaseAndGetVoidAddressOf())))
    return win::E_POINTER;
  AccountProfile* source = object->Object();
  if (source == this)
    return win::S_OK;
  status_ = source->status_;
  if (!(identity_.domain == source->identity_.domain &&
        identity_.sid_text == source->identity_.sid_text &&
        identity_.user_name == source->identity_.user_name))
    load_count_ = 0;
  identity_ = source->identity_;
  profiles_folder_ = source->profiles_folder_;
  last_error_ = source->last_error_;
  return win::S_OK;
}

HRESULT AccountProfile::IsValid(LONG* flag) {
  return FlagResult(true, flag);
}

HRESULT AccountProfile::SetProfilesFolderPath(BSTR path) {
  profiles_folder_ = path ? win::BstrToAnsi(path).value_or("") : std::string();
  return win::S_OK;
}

HRESULT AccountProfile::CreateWithNewAccount(LONG require_password_change,
                                             BSTR password,
                                             BSTR comment) {
  if (status_->IsCancelled())
    return win::S_FALSE;
  const std::string password_text = password ? win::BstrToAnsi(password).value_or("") : "";
  const std::string comment_text = comment ? win::BstrToAnsi(comment).value_or("") : "";
  if (!CreateAccountStep(require_password_change != 0, password_text, comment_text) ||
      status_->IsCancelled())
    return win::S_FALSE;
  if (CreateProfileStep())
    return win::S_OK;
  // The account exists only for this profile: it goes again, and the profile's error stays.
  const win::DWORD create_error = last_error_;
  DeleteAccountStep();
  SetError(create_error);
  return win::S_FALSE;
}

HRESULT AccountProfile::Delete(LONG delete_account) {
  if (!DeleteProfileStep())
    return win::S_FALSE;
  if (delete_account && !DeleteAccountStep())
    return win::S_FALSE;
  return win::S_OK;
}

HRESULT AccountProfile::Create() {
  return CreateProfileStep() ? win::S_OK : win::S_FALSE;
}

HRESULT AccountProfile::CreateAccount(LONG require_password_change, BSTR password, BSTR comment) {
  const std::string password_text = password ? win::BstrToAnsi(password).value_or("") : "";
  const std::string comment_text = comment ? win::BstrToAnsi(comment).value_or("") : "";
  return CreateAccountStep(require_password_change != 0, password_text, comment_text)
             ? win::S_OK
             : win::S_FALSE;
}

HRESULT AccountProfile::DeleteAccount() {
  return DeleteAccountStep() ? win::S_OK : win::S_FALSE;
}

bool AccountProfile::IsDefaultUser() const {
  return win::NamesEqual(identity_.user_name, profile_list::DefaultUserName());
}

std::string AccountProfile::ProfilesFolder() const {
  return profiles_folder_.empty() ? profile_list::ProfilesFolder() : profiles_folder_;
}

HRESULT AccountProfile::GetAllUsersName(BSTR* name) {
  return TextResult(profile_list::AllUsersName(), name);
}

HRESULT AccountProfile::GetDefaultUserName(BSTR* name) {
  return TextResult(profile_list::DefaultUserName(), name);
}

HRESULT AccountProfile::GetLoadedProfileKeyPath(BSTR* path) {
  return path ? TextResult(LoadedKeyPath(), path) : win::E_POINTER;
}

HRESULT AccountProfile::GetProfileFolderValueName(BSTR* name) {
  return TextResult(profile_list::kFolderValueName, name);
}

HRESULT AccountProfile::GetProfilesFolderPath(BSTR* path) {
  return TextResult(ProfilesFolder(), path);
}

HRESULT AccountProfile::GetProfileKeyPath(BSTR* path) {
  return path ? TextResult(ProfileKeyPath(), path) : win::E_POINTER;
}

HRESULT AccountProfile::GetProfileKeyName(BSTR* name) {
  return name ? TextResult(KeyName(), name) : win::E_POINTER;
}

HRESULT AccountProfile::GetProfileListKeyPath(BSTR* path) {
  return TextResult(profile_list::kKeyPath, path);
}

HRESULT AccountProfile::GetProfileImageFileName(BSTR* name) {
  return TextResult(profile_list::kImageFileName, name);
}

HRESULT AccountProfile::GetProfileFolderPath(BSTR* path) {
  return path ? TextResult(ProfileFolder(), path) : win::E_POINTER;
}

HRESULT AccountProfile::IsDefaultUserProfile(LONG* flag) {
  return FlagResult(IsDefaultUser(), flag);
}

HRESULT AccountProfile::IsLoaded(LONG* flag) {
  return flag ? FlagResult(Loaded(), flag) : win::E_POINTER;
}

HRESULT AccountProfile::IsLoggedAccount(LONG* flag) {
  return flag ? FlagResult(LoggedAccount(), flag) : win::E_POINTER;
}

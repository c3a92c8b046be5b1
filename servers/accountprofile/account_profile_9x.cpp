// The Windows 9x build of the account-profile object. Its answers that do not depend on the 9x
// profile store are here; the methods that read or change that store report E_NOTIMPL.
#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "servers/accountprofile/account_profile.h"

using win::BSTR;
using win::HRESULT;
using win::LONG;

namespace {

HRESULT FlagResult(bool value, LONG* out) {
  if (!out)
    return win::E_POINTER;
  *out = value ? 1 : 0;
  return value ? win::S_OK : win::S_FALSE;
}

}  // namespace

bool AccountProfile::CreateAccountStep(bool, const std::string&, const std::string&) {
  return false;
}
bool AccountProfile::DeleteAccountStep() {
  return false;
}
bool AccountProfile::CreateProfileStep() {
  SetError(win::ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}
bool AccountProfile::DeleteProfileStep() {
  SetError(win::ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

HRESULT AccountProfile::GetProfileImageFileName(BSTR* name) {
  if (!name)
    return win::E_POINTER;
  *name = win::AnsiToBstr("User.dat");
  return *name ? win::S_OK : win::E_OUTOFMEMORY;
}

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
HRESULT AccountProfile::AssignSystemAccount() {
  return AssignDefaultUserProfile();
}

HRESULT AccountProfile::GetAllUsersName(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetDefaultUserName(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetLoadedProfileKeyPath(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetProfileFolderValueName(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetProfilesFolderPath(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetProfileKeyPath(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetProfileKeyName(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetProfileListKeyPath(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::GetProfileFolderPath(BSTR*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsDefaultUserProfile(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsExistingProfile(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsLoaded(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsLoggedAccount(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsSharedProfile(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsMultiUserSystem(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::IsSpecialAccountProfile(LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::Equals(win::IUnknown*, LONG*) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::Load() {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::Unload() {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::Resolve() {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::AssignAdministratorAccount() {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::AssignDefaultUserProfile() {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::Copy(BSTR) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::Take(BSTR) {
  return win::E_NOTIMPL;
}
HRESULT AccountProfile::CreateShellFolder(BSTR, BSTR) {
  return win::E_NOTIMPL;
}

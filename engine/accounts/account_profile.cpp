/*
 * Forwards client calls to the server's COM objects through a few helpers: Text and SetText
 * convert strings, Flag reads a LONG as a bool, and Keep accepts S_OK alone. The numbered clients
 * build on one another, each asking the same base object for one more interface, so construction
 * and assignment work from the base upward and the last query made sets last_result_. Without an
 * object, calls leave last_result_ as it was, except the Assign methods and the setters returning
 * an HRESULT, which store an error. The iterator keeps the current profile wrapped in a client of
 * its own and replaces it on each step.
 */
#include "engine/accounts/account_profile.h"

#include <utility>

#include "platform/com/runtime.h"
#include "servers/accountprofile/account_profile_interfaces.h"

// The fourth interface: a question and a setting of one boolean.
struct IAccountProfile4 : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("2D539401-D361-4E35-B662-842788A43E46");

  // The order of these two methods fixes their vtable slots after those of IUnknown, so swapping
  // them or inserting another breaks the binary interface.
  virtual win::HRESULT GetProfileStyle(win::LONG* style) = 0;
  virtual win::HRESULT SetProfileStyle(win::LONG style) = 0;

 protected:
  // Protected and not virtual: nobody can delete through the interface, whose lifetime goes by
  // Release, and no extra vtable slot appears.
  ~IAccountProfile4() = default;
};

namespace {

// The returned owner frees the string. Used as Bstr(x).Get() in an argument list, it lives until
// the whole call expression ends, long enough for the server to read it.
win::UniqueBstr Bstr(const std::string& text) {
  return win::UniqueBstr(win::AnsiToBstr(text));
}

// The extra interface `Extra` of the object, keeping the query's result.
template <class Extra>
win::ComPtr<Extra> Query(IAccountProfile* profile, win::HRESULT& last_result) {
  win::ComPtr<Extra> extra;
  // With no base object last_result is left alone, so the HRESULT of a failed creation stays
  // visible to the caller.
  if (profile) {
    last_result = profile->QueryInterface(Extra::kIid, extra.ReleaseAndGetVoidAddressOf());
    if (win::FAILED(last_result))
      extra.Reset();
  }
  return extra;
}

}  // namespace

// A null pointer means "create a new object", not "no object"; code that may hold a null must
// check it before coming here.
AccountProfile::AccountProfile(IAccountProfile* profile) : profile_(profile) {
  if (profile_)
    return;
  last_result_ =
      win::CoCreateInstance(CLSID_AccountProfile, nullptr, win::CLSCTX_INPROC_SERVER,
                            IAccountProfile::kIid, profile_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(last_result_))
    profile_.Reset();
}

// Copies share the same COM object and take last_result_ along, so a domain set through one is
// seen through the other. Assign differs: it passes the other object to this one's server method
// and keeps both pointers as they are.
AccountProfile::AccountProfile(const AccountProfile& other) = default;
AccountProfile& AccountProfile::operator=(const AccountProfile& other) = default;
AccountProfile::~AccountProfile() = default;

// Stricter than SUCCEEDED: S_FALSE is a success code, yet it answers false here. Being const, it
// relies on last_result_ being mutable.
bool AccountProfile::Keep(win::HRESULT result) const {
  last_result_ = result;
  return result == win::S_OK;
}

// The interface is a template parameter so that the numbered clients can ask their extra
// interfaces the same way. Any success code counts, so S_FALSE with a flag of 1 is true here,
// while Keep would refuse it.
template <class Interface>
bool AccountProfile::Flag(const win::ComPtr<Interface>& object,
                          win::HRESULT (Interface::*method)(win::LONG*)) const {
  if (!object)
    return false;
  win::LONG flag = 0;
  last_result_ = (object.Get()->*method)(&flag);
  return win::SUCCEEDED(last_result_) && flag != 0;
}

std::string AccountProfile::Text(win::HRESULT (IAccountProfile::*getter)(win::BSTR*)) const {
  if (!profile_)
    return std::string();
  win::UniqueBstr text;
  last_result_ = (profile_.Get()->*getter)(text.ReleaseAndGetAddressOf());
  if (win::FAILED(last_result_))
    return std::string();
  // A string that cannot be converted also comes back empty, with last_result_ still showing
  // success.
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

// Nothing is returned, so a refused value shows only in GetLastResult.
void AccountProfile::SetText(win::HRESULT (IAccountProfile::*setter)(win::BSTR),
                             const std::string& text) {
  if (profile_)
    last_result_ = (profile_.Get()->*setter)(Bstr(text).Get());
}

bool AccountProfile::IsValid() const {
  return Flag(profile_, &IAccountProfile::IsValid);
}

std::string AccountProfile::GetDomain() const {
  return Text(&IAccountProfile::get_Domain);
}

void AccountProfile::SetDomain(const std::string& domain) {
  SetText(&IAccountProfile::put_Domain, domain);
}

std::string AccountProfile::GetSID() const {
  return Text(&IAccountProfile::get_SID);
}

void AccountProfile::SetSID(const std::string& sid) {
  SetText(&IAccountProfile::put_SID, sid);
}

std::string AccountProfile::GetUserName() const {
  return Text(&IAccountProfile::get_UserName);
}

void AccountProfile::SetUserName(const std::string& name) {
  SetText(&IAccountProfile::put_UserName, name);
}

// Reads the error stored in the server's object, which is separate from the HRESULT of the call
// itself. The error travels as a signed LONG and the cast restores it: 0x80070005 is -2147024891
// on the way and the same DWORD again afterwards. If the call fails without writing a value, the
// result holds error 0.
SystemError AccountProfile::GetLastError() const {
  if (!profile_)
    return SystemError();
  win::LONG error = 0;
  last_result_ = profile_->get_LastError(&error);
  return SystemError(static_cast<win::DWORD>(error));
}

void AccountProfile::SetLastError(const SystemError& error) {
  if (profile_)
    last_result_ = profile_->put_LastError(static_cast<win::LONG>(error.GetError()));
}

StatusPtr AccountProfile::GetStatus() const {
  if (!profile_)
    return StatusPtr();
  win::ComPtr<win::IUnknown> object;
  last_result_ = profile_->get_Status(object.ReleaseAndGetAddressOf());
  // Success with a null pointer is possible and means that the object has no status.
  if (win::FAILED(last_result_) || !object)
    return StatusPtr();
  StatusPtr status(new Status(0, 100));
  // A status that cannot be hooked is dropped, so a caller that gets one knows it is connected.
  return status->HookUnknown(object.Get()) ? status : StatusPtr();
}

void AccountProfile::SetStatus(const StatusPtr& status) {
  if (!profile_)
    return;
  // Stays null for an empty status, and that null still goes to put_Status.
  win::ComPtr<win::IUnknown> object;
  if (status)
    status->GetCOMUnknown(object.ReleaseAndGetAddressOf());
  last_result_ = profile_->put_Status(object.Get());
}

// E_POINTER speaks of this client's object only; a null in the other client is passed on for the
// server to judge.
win::HRESULT AccountProfile::Assign(const AccountProfile& other) {
  last_result_ = profile_ ? profile_->Assign(other.profile_.Get()) : win::E_POINTER;
  return last_result_;
}

// This client's object does the comparing, and false can also mean that the call failed.
bool AccountProfile::Equals(const AccountProfile& other) const {
  if (!profile_)
    return false;
  win::LONG equal = 0;
  last_result_ = profile_->Equals(other.profile_.Get(), &equal);
  return win::SUCCEEDED(last_result_) && equal != 0;
}

std::string AccountProfile::GetAllUsersName() const {
  return Text(&IAccountProfile::GetAllUsersName);
}

std::string AccountProfile::GetDefaultUserName() const {
  return Text(&IAccountProfile::GetDefaultUserName);
}

std::string AccountProfile::GetLoadedProfileKeyPath() const {
  return Text(&IAccountProfile::GetLoadedProfileKeyPath);
}

std::string AccountProfile::GetProfileFolderValueName() const {
  return Text(&IAccountProfile::GetProfileFolderValueName);
}

std::string AccountProfile::GetProfilesFolderPath() const {
  return Text(&IAccountProfile::GetProfilesFolderPath);
}

std::string AccountProfile::GetProfileKeyPath() const {
  return Text(&IAccountProfile::GetProfileKeyPath);
}

std::string AccountProfile::GetProfileKeyName() const {
  return Text(&IAccountProfile::GetProfileKeyName);
}

std::string AccountProfile::GetProfileListKeyPath() const {
  return Text(&IAccountProfile::GetProfileListKeyPath);
}

std::string AccountProfile::GetProfileImageFileName() const {
  return Text(&IAccountProfile::GetProfileImageFileName);
}

std::string AccountProfile::GetProfileFolderPath() const {
  return Text(&IAccountProfile::GetProfileFolderPath);
}

bool AccountProfile::IsAdministratorAccount() const {
  return Flag(profile_, &IAccountProfile::IsAdministratorAccount);
}

bool AccountProfile::IsDefaultUserProfile() const {
  return Flag(profile_, &IAccountProfile::IsDefaultUserProfile);
}

// As with the other questions, false covers a real no, a failed call and a missing object, so look
// at GetLastResult before acting on a no.
bool AccountProfile::IsExistingAccount() const {
  return Flag(profile_, &IAccountProfile::IsExistingAccount);
}

bool AccountProfile::IsExistingProfile() const {
  return Flag(profile_, &IAccountProfile::IsExistingProfile);
}

bool AccountProfile::IsLoaded() const {
  return Flag(profile_, &IAccountProfile::IsLoaded);
}

bool AccountProfile::IsLocalAccount() const {
  return Flag(profile_, &IAccountProfile::IsLocalAccount);
}

bool AccountProfile::IsLoggedAccount() const {
  return Flag(profile_, &IAccountProfile::IsLoggedAccount);
}

bool AccountProfile::IsSharedProfile() const {
  return Flag(profile_, &IAccountProfile::IsSharedProfile);
}

bool AccountProfile::IsMultiUserSystem() const {
  return Flag(profile_, &IAccountProfile::IsMultiUserSystem);
}

bool AccountProfile::IsSpecialAccountProfile() const {
  return Flag(profile_, &IAccountProfile::IsSpecialAccountProfile);
}

// The && skips Keep when there is no object: the answer is false and last_result_ keeps its
// earlier value. The operations below follow the same pattern.
bool AccountProfile::Create() {
  return profile_ && Keep(profile_->Create());
}

bool AccountProfile::CreateWithNewAccount(bool require_password_change,
                                          const std::string& password,
                                          const std::string& comment) {
  return profile_ &&
         Keep(profile_->CreateWithNewAccount(require_password_change ? 1 : 0, Bstr(password).Get(),
                                             Bstr(comment).Get()));
}

bool AccountProfile::CreateAccount(bool require_password_change,
                                   const std::string& password,
                                   const std::string& comment) {
  return profile_ && Keep(profile_->CreateAccount(require_password_change ? 1 : 0,
                                                  Bstr(password).Get(), Bstr(comment).Get()));
}

// The account choice travels as 1 or 0 within one server call; DeleteAccount below is a server
// method of its own, not a short form of Delete(true).
bool AccountProfile::Delete(bool delete_account) {
  return profile_ && Keep(profile_->Delete(delete_account ? 1 : 0));
}

bool AccountProfile::DeleteAccount() {
  return profile_ && Keep(profile_->DeleteAccount());
}

bool AccountProfile::Load() {
  return profile_ && Keep(profile_->Load());
}

bool AccountProfile::Unload() {
  return profile_ && Keep(profile_->Unload());
}

bool AccountProfile::Resolve() {
  return profile_ && Keep(profile_->Resolve());
}

// The folder is converted but not checked here; whether it suits is left to the server.
bool AccountProfile::Copy(const std::string& profile_folder) {
  return profile_ && Keep(profile_->Copy(Bstr(profile_folder).Get()));
}

bool AccountProfile::Take(const std::string& profile_folder) {
  return profile_ && Keep(profile_->Take(Bstr(profile_folder).Get()));
}

bool AccountProfile::CreateShellFolder(const std::string& value_name,
                                       const std::string& folder_name) {
  return profile_ &&
         Keep(profile_->CreateShellFolder(Bstr(value_name).Get(), Bstr(folder_name).Get()));
}

// Returns the full HRESULT instead of a bool, so callers can tell S_FALSE from S_OK and see
// E_POINTER for a missing object.
win::HRESULT AccountProfile::AssignAdministratorAccount() {
  last_result_ = profile_ ? profile_->AssignAdministratorAccount() : win::E_POINTER;
  return last_result_;
}

win::HRESULT AccountProfile::AssignDefaultUserProfile() {
  last_result_ = profile_ ? profile_->AssignDefaultUserProfile() : win::E_POINTER;
  return last_result_;
}

win::HRESULT AccountProfile::SetProfilesFolderPath(const std::string& folder) {
  last_result_ = profile_ ? profile_->SetProfilesFolderPath(Bstr(folder).Get()) : win::E_POINTER;
  return last_result_;
}

// The base constructor has set or created the object by the time the body runs, which the query
// needs.
AccountProfile2::AccountProfile2(IAccountProfile* profile) : AccountProfile(profile) {
  QueryExtra();
}

// Shares the given client's object. The copied last_result_ is then overwritten by that of the
// query, unless there is no object to ask.
AccountProfile2::AccountProfile2(const AccountProfile& profile) : AccountProfile(profile) {
  QueryExtra();
}

// Copies the extra interface pointer as well, so no new query is made and last_result_ stays that
// of the source.
AccountProfile2::AccountProfile2(const AccountProfile2& other) = default;

AccountProfile2& AccountProfile2::operator=(const AccountProfile& other) {
  // The base goes first: querying before it would leave profile2_ pointing at the old object while
  // the base calls went to the new one.
  AccountProfile::operator=(other);
  QueryExtra();
  return *this;
}

AccountProfile2& AccountProfile2::operator=(const AccountProfile2& other) {
  // The cast picks the overload above; without it this operator would call itself without end.
  return *this = static_cast<const AccountProfile&>(other);
}

AccountProfile2::~AccountProfile2() = default;

// Private and not virtual, so each class has its own and a constructor runs exactly the query of
// its level.
void AccountProfile2::QueryExtra() {
  profile2_ = Query<IAccountProfile2>(GetInterface(), last_result_);
}

// A missing second interface makes the client invalid without asking the server, though the base
// calls still work.
bool AccountProfile2::IsValid() const {
  return profile2_ && AccountProfile::IsValid();
}

bool AccountProfile2::IsSystemAccount() const {
  return Flag(profile2_, &IAccountProfile2::IsSystemAccount);
}

win::HRESULT AccountProfile2::AssignSystemAccount() {
  // E_NOINTERFACE is also the answer when there is no base object at all, where the base class
  // would say E_POINTER.
  last_result_ = profile2_ ? profile2_->AssignSystemAccount() : win::E_NOINTERFACE;
  return last_result_;
}

// The second interface was queried by the base constructor; this query's HRESULT replaces that
// one. A failure there can thus be hidden from GetLastResult, but IsValid still notices it.
AccountProfile3::AccountProfile3(IAccountProfile* profile) : AccountProfile2(profile) {
  QueryExtra();
}

AccountProfile3::AccountProfile3(const AccountProfile& profile) : AccountProfile2(profile) {
  QueryExtra();
}

AccountProfile3::AccountProfile3(const AccountProfile3& other) = default;

AccountProfile3& AccountProfile3::operator=(const AccountProfile& other) {
  // Renews the base object and the second interface, so that all three pointers belong to the same
  // object before the third is used.
  AccountProfile2::operator=(other);
  QueryExtra();
  return *this;
}

AccountProfile3& AccountProfile3::operator=(const AccountProfile3& other) {
  return *this = static_cast<const AccountProfile&>(other);
}

AccountProfile3::~AccountProfile3() = default;

void AccountProfile3::QueryExtra() {
  profile3_ = Query<IAccountProfile3>(GetInterface(), last_result_);
}

// Checks run from the top level down, and the server is asked only once both extra interfaces are
// present.
bool AccountProfile3::IsValid() const {
  return profile3_ && AccountProfile2::IsValid();
}

bool AccountProfile3::IsBuiltInAccount() const {
  return Flag(profile3_, &IAccountProfile3::IsBuiltInAccount);
}

// Where the fourth interface is not offered, GetLastResult reports the failed query right after
// construction, although the object exists and the inherited calls can be used.
AccountProfile4::AccountProfile4(IAccountProfile* profile) : AccountProfile3(profile) {
  QueryExtra();
}

AccountProfile4::AccountProfile4(const AccountProfile& profile) : AccountProfile3(profile) {
  QueryExtra();
}

AccountProfile4::AccountProfile4(const AccountProfile4& other) = default;

AccountProfile4& AccountProfile4::operator=(const AccountProfile& other) {
  // Starts a chain that queries the second, third and fourth interface in that order.
  AccountProfile3::operator=(other);
  QueryExtra();
  return *this;
}

AccountProfile4& AccountProfile4::operator=(const AccountProfile4& other) {
  return *this = static_cast<const AccountProfile&>(other);
}

AccountProfile4::~AccountProfile4() = default;

void AccountProfile4::QueryExtra() {
  profile4_ = Query<IAccountProfile4>(GetInterface(), last_result_);
}

bool AccountProfile4::IsValid() const {
  return profile4_ && AccountProfile3::IsValid();
}

bool AccountProfile4::GetProfileStyle() const {
  // Any nonzero style reads as true, a 2 as well, while SetProfileStyle writes only 1 or 0.
  return Flag(profile4_, &IAccountProfile4::GetProfileStyle);
}

win::HRESULT AccountProfile4::SetProfileStyle(bool style) {
  last_result_ = profile4_ ? profile4_->SetProfileStyle(style ? 1 : 0) : win::E_NOINTERFACE;
  return last_result_;
}

AccountProfileIterator::AccountProfileIterator(IAccountProfileIterator* iterator)
    : iterator_(iterator) {
  if (!iterator_) {
    last_result_ = win::CoCreateInstance(CLSID_AccountProfileIterator, nullptr,
                                         win::CLSCTX_INPROC_SERVER, IAccountProfileIterator::kIid,
                                         iterator_.ReleaseAndGetVoidAddressOf());
    if (win::FAILED(last_result_))
      iterator_.Reset();
  }
  // Fetches at once, so callers read the first profile before any Increment. After a failed
  // creation it returns early and keeps that HRESULT.
  FetchCurrent();
}

// Both copies share the server's iterator and its position, but each has its own client for the
// current profile. With both at the first profile, stepping one to the second and then the other
// takes the other to the third.
AccountProfileIterator::AccountProfileIterator(const AccountProfileIterator& other)
    : iterator_(other.iterator_),
      last_result_(other.last_result_),
      current_(other.current_ ? std::make_unique<AccountProfile>(*other.current_) : nullptr) {}

AccountProfileIterator& AccountProfileIterator::operator=(const AccountProfileIterator& other) {
  if (this != &other) {
    iterator_ = other.iterator_;
    last_result_ = other.last_result_;
    current_ = other.current_ ? std::make_unique<AccountProfile>(*other.current_) : nullptr;
  }
  return *this;
}

AccountProfileIterator::~AccountProfileIterator() = default;

void AccountProfileIterator::FetchCurrent() {
  // Cleared first, so every early return below leaves null, which ends the caller's loop.
  current_.reset();
  if (!iterator_)
    return;
  win::LONG valid = 0;
  last_result_ = iterator_->IsValid(&valid);
  // At the regular end last_result_ is a success code; after an error it holds the failure. That
  // is how a caller tells the two apart once GetProfile gives null.
  if (win::FAILED(last_result_) || !valid)
    return;
  win::ComPtr<win::IUnknown> object;
  last_result_ = iterator_->GetIteratedObject(object.ReleaseAndGetAddressOf());
  if (win::FAILED(last_result_) || !object)
    return;
  // The iterator hands out a plain IUnknown, so the profile interface has to be asked for.
  win::ComPtr<IAccountProfile> profile;
  last_result_ =
      object->QueryInterface(IAccountProfile::kIid, profile.ReleaseAndGetVoidAddressOf());
  // The null check matters: AccountProfile would answer a null pointer by creating a new,
  // unrelated object, and the loop would take it for a profile.
  if (win::SUCCEEDED(last_result_) && profile)
    current_ = std::make_unique<AccountProfile>(profile.Get());
}

void AccountProfileIterator::Increment() {
  // Destroys the client, so a pointer from an earlier GetProfile must not be used after this call.
  current_.reset();
  if (!iterator_)
    return;
  last_result_ = iterator_->Increment();
  // A failed step leaves no current profile, and the loop ends with the failure kept in
  // last_result_.
  if (!win::FAILED(last_result_))
    FetchCurrent();
}

/*
 * Enumerates the subkeys of the ProfileList registry key and wraps the current one in an
 * AccountProfile object. FinalConstruct opens the key and places the iterator on entry 0;
 * Increment raises index_ and has Position build the next object, which GetIteratedObject hands
 * out. A null current_ is the only end mark, so an unreadable key, the end of the list and an
 * object that can't be created look alike to a caller.
 */
#include "servers/accountprofile/account_profile_iterator.h"

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/win/registry.h"
#include "servers/accountprofile/account_profile.h"

using win::HRESULT;
using win::LONG;

namespace {

// On 9x the entries are named by user; on NT by the account's SID text.
#if defined(VRNL_ACCOUNT_PROFILE_9X)
constexpr char kProfileListPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
constexpr auto kNameSetter = &IAccountProfile::put_UserName;
#else
constexpr char kProfileListPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr auto kNameSetter = &IAccountProfile::put_SID;
#endif

}  // namespace

const win::InterfaceEntry* AccountProfileIterator::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<AccountProfileIterator, win::IUnknown, IAccountProfileIterator>(),
      win::InterfaceEntryOf<AccountProfileIterator, win::IDispatch, IAccountProfileIterator>(),
      win::InterfaceEntryOf<AccountProfileIterator, IAccountProfileIterator>(),
      win::AggregateEntryOf<AccountProfileIterator, win::IMarshal,
                            &AccountProfileIterator::marshaler_>(),
      {}};
  return map;
}

AccountProfileIterator::AccountProfileIterator() : list_(std::string(kProfileListPath)) {}

HRESULT AccountProfileIterator::FinalConstruct() {
  // The free-threaded marshaler lets threads of other apartments in the process call the object
  // directly, without a proxy.
  HRESULT hr = win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                                  marshaler_.ReleaseAndGetAddressOf());
  if (win::FAILED(hr))
    return hr;
  // A key that can't be opened doesn't fail the construction; the iterator just starts at its end.
  if (list_.Open(win::KEY_READ))
    Position();
  return win::S_OK;
}

void AccountProfileIterator::FinalRelease() {
  current_ = nullptr;
  marshaler_ = nullptr;
}

void AccountProfileIterator::Position() {
  // Cleared first, so that each early return below leaves the iterator at its end.
  current_ = nullptr;
  char name[256];
  win::DWORD length = sizeof(name);
  if (win::RegEnumKeyEx(list_.GetKey(), index_, name, &length, nullptr, nullptr, nullptr,
                        nullptr) != 0)
    return;
  win::ComObject<AccountProfile>* profile = nullptr;
  if (win::FAILED(win::ComObject<AccountProfile>::CreateInstance(&profile)))
    return;
  win::ComPtr<win::IUnknown> held(profile->GetControllingUnknown());
  // RegEnumKeyEx returns the length without the terminating null, so it fits the string as it is.
  win::UniqueBstr text(win::AnsiToBstr(std::string(name, length)));
  (static_cast<IAccountProfile*>(profile)->*kNameSetter)(text.Get());
  current_ = held;
}

HRESULT AccountProfileIterator::IsValid(LONG* valid) {
  if (!valid)
    return win::E_POINTER;
  *valid = current_ ? 1 : 0;
  return current_ ? win::S_OK : win::S_FALSE;
}

HRESULT AccountProfileIterator::GetIteratedObject(win::IUnknown** object) {
  // The temporary ComPtr below adds a reference and Detach passes it to the caller, while the
  // iterator keeps its own.
  if (!object || !current_)
    return win::E_POINTER;
  *object = win::ComPtr<win::IUnknown>(current_).Detach();
  return win::S_OK;
}

HRESULT AccountProfileIterator::Increment() {
  if (!current_)
    return win::E_FAIL;
  ++index_;
  Position();
  return win::S_OK;
}

/*
 * Keeps an account's name, domain, SID text and type together with a flag telling whether they
 * belong to a completed lookup. Setters only store text and drop the flag; Resolve or
 * ResolveThreadUser does the lookup and, on success, rewrites all four from the identifier found.
 * The flag is what membership changes check, while the iterator works from the SID text alone.
 * Account errors are kept in last_error_ and reported as a cleared result or S_FALSE, leaving
 * failure codes mainly for bad arguments.
 */
#include "servers/securityaccess/security_identifier_com.h"

#include <optional>

#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/net_accounts.h"
#include "servers/security_lib/account_server.h"
#include "servers/security_lib/well_known_identifiers.h"
#include "servers/securityaccess/security_identifier_iterator.h"

using win::BSTR;
using win::HRESULT;
using win::LONG;

namespace {

// Refuses an output that already holds a string, because overwriting the pointer would leak it. On
// success the caller owns the new string and frees it.
HRESULT CopyText(const std::string& text, BSTR* out) {
  if (!out || *out)
    return win::E_POINTER;
  *out = win::AnsiToBstr(text);
  return *out ? win::S_OK : win::E_OUTOFMEMORY;
}

// The built-in test comes first, so a built-in group is reported as 6 whatever its kind or place.
// After that, a group gives 3 when local and 4 otherwise, and a kind not listed gives 0.
SecurityAccountType TypeOf(const SecurityIdentifier& identifier) {
  if (identifier.IsBuiltIn())
    return kSecurityAccountBuiltIn;
  const bool local = identifier.IsLocal();
  switch (identifier.GetKind()) {
    case AccountKind::kAccount:
      return local ? kSecurityAccountLocalUser : kSecurityAccountDomainUser;
    case AccountKind::kGroup:
      return local ? kSecurityAccountLocalGroup : kSecurityAccountDomainGroup;
    case AccountKind::kUniversalGroup:
      return kSecurityAccountUniversalGroup;
    default:
      return kSecurityAccountNone;
  }
}

}  // namespace

const win::InterfaceEntry* SecurityIdentifierCOM::InterfaceMap() {
  // IUnknown and IDispatch are both reached through the one interface, which gives each a single
  // unambiguous pointer. IMarshal is answered by the aggregated marshaler, and the empty entry
  // ends the table.
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<SecurityIdentifierCOM, win::IUnknown, ISecurityIdentifierCOM>(),
      win::InterfaceEntryOf<SecurityIdentifierCOM, win::IDispatch, ISecurityIdentifierCOM>(),
      win::InterfaceEntryOf<SecurityIdentifierCOM, ISecurityIdentifierCOM>(),
      win::AggregateEntryOf<SecurityIdentifierCOM, win::IMarshal,
                            &SecurityIdentifierCOM::marshaler_>(),
      {}};
  return map;
}

// The free-threaded marshaler lets other apartments of the same process use the object's pointer
// directly instead of a proxy. It is aggregated under this object's controlling unknown, so asking
// it for another interface leads back here.
HRESULT SecurityIdentifierCOM::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void SecurityIdentifierCOM::FinalRelease() {
  marshaler_ = nullptr;
}

HRESULT SecurityIdentifierCOM::get_LastError(LONG* error) {
  if (!error)
    return win::E_POINTER;
  *error = static_cast<LONG>(last_error_);
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::put_LastError(LONG error) {
  last_error_ = static_cast<win::DWORD>(error);
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::get_SID(BSTR* text) {
  return CopyText(sid_text_, text);
}
// Stores the text without looking it up. Resolve goes by name and domain, not by this text, but
// GetIterator does use it.
HRESULT SecurityIdentifierCOM::put_SID(BSTR text) {
  return PutText(text, sid_text_);
}
HRESULT SecurityIdentifierCOM::get_Domain(BSTR* text) {
  return CopyText(domain_, text);
}
HRESULT SecurityIdentifierCOM::put_Domain(BSTR text) {
  return PutText(text, domain_);
}
HRESULT SecurityIdentifierCOM::get_Name(BSTR* text) {
  return CopyText(name_, text);
}
HRESULT SecurityIdentifierCOM::put_Name(BSTR text) {
  return PutText(text, name_);
}

HRESULT SecurityIdentifierCOM::PutText(BSTR text, std::string& field) {
  if (!text)
    return win::E_POINTER;
  std::optional<std::string> ansi = win::BstrToAnsi(text);
  if (!ansi)
    return win::E_INVALIDARG;
  // Writing back an equal name keeps the resolved state and saves a new lookup. On a real change
  // only the flag drops; the type from the last lookup stays readable until the next resolution.
  if (!win::NamesEqual(*ansi, field)) {
    field = *ansi;
    resolved_ = false;
  }
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::IsValid(LONG* valid) {
  if (!valid)
    return win::E_POINTER;
  *valid = 1;
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::Resolve(LONG* resolved) {
  if (!resolved)
    return win::E_POINTER;
  last_error_ = 0;
  // Once resolved, further calls answer from the stored state until a setter changes a text.
  if (!resolved_) {
    // An empty name would name the domain itself, which is no account.
    SecurityIdentifier identifier;
    // No lookup runs for an empty name, so the error that Unresolve will pick up is set by hand.
    if (name_.empty())
      win::SetLastError(win::ERROR_NONE_MAPPED);
    else if (identifier.LookupByName(name_, domain_))
      TakeIdentifier(identifier);
    if (!identifier.IsValid())
      Unresolve();
  }
  *resolved = resolved_ ? 1 : 0;
  return win::S_OK;
}

// Ignores the stored name and domain, and looks up the token's user even if the object is already
// resolved. On success both texts are replaced by that user's.
HRESULT SecurityIdentifierCOM::ResolveThreadUser(LONG* resolved) {
  if (!resolved)
    return win::E_POINTER;
  last_error_ = 0;
  SecurityIdentifier identifier = TokenUserSid();
  if (identifier.IsValid())
    TakeIdentifier(identifier);
  else
    Unresolve();
  *resolved = resolved_ ? 1 : 0;
  return win::S_OK;
}

// The name and domain given by the caller are overwritten with those the identifier reports, so
// get_Name may answer differently after a resolution.
void SecurityIdentifierCOM::TakeIdentifier(const SecurityIdentifier& identifier) {
  identifier_ = identifier;
  name_ = identifier.GetName();
  domain_ = identifier.GetDomain();
  sid_text_ = identifier.ToString();
  type_ = TypeOf(identifier);
  resolved_ = true;
}

void SecurityIdentifierCOM::Unresolve() {
  // Read before anything else, since a later call could change the thread's error. Name and domain
  // are kept so that Resolve can be tried again.
  last_error_ = win::GetLastError();
  identifier_ = SecurityIdentifier();
  sid_text_.clear();
  type_ = kSecurityAccountNone;
  resolved_ = false;
}

HRESULT SecurityIdentifierCOM::IsResolved(LONG* resolved) {
  if (!resolved)
    return win::E_POINTER;
  *resolved = resolved_ ? 1 : 0;
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::GetAccountType(LONG* type) {
  if (!type)
    return win::E_POINTER;
  *type = type_;
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::GetIterator(win::IUnknown** iterator) {
  if (!iterator || *iterator)
    return win::E_POINTER;
  win::ComObject<SecurityIdentifierIterator>* object = nullptr;
  if (win::FAILED(win::ComObject<SecurityIdentifierIterator>::CreateInstance(&object)))
    return win::E_OUTOFMEMORY;
  // Holds the reference that Detach hands to the caller at the end.
  win::ComPtr<win::IUnknown> held(object->GetControllingUnknown());
  // Reads the groups now, so the iterator shows memberships as of this call and not later changes.
  object->Attach(sid_text_);
  *iterator = held.Detach();
  return win::S_OK;
}

HRESULT SecurityIdentifierCOM::AddToGroup(BSTR group_name, BSTR group_domain) {
  return ChangeMembership(group_name, group_domain, true);
}

HRESULT SecurityIdentifierCOM::RemoveFromGroup(BSTR group_name, BSTR group_domain) {
  return ChangeMembership(group_name, group_domain, false);
}

// Looks up the group first, because its place decides the call: built-in and local groups are
// changed on this machine, other groups on their own domain's controller. Every outcome past the
// null checks is left in last_error_.
HRESULT SecurityIdentifierCOM::ChangeMembership(BSTR group_name, BSTR group_domain, bool add) {
  if (!group_name || !group_domain)
    return win::E_POINTER;
  if (!resolved_) {
    last_error_ = win::ERROR_INVALID_PARAMETER;
    return win::S_FALSE;
  }
  const std::string name = win::BstrToAnsi(group_name).value_or("");
  const std::string domain = win::BstrToAnsi(group_domain).value_or("");
  SecurityIdentifier group;
  if (!group.LookupByName(name, domain)) {
    last_error_ = win::GetLastError();
    return win::S_FALSE;
  }
  // A local group can hold accounts of several domains, so the member is named together with its
  // domain. The global group calls further down take the bare name, since such a group holds
  // accounts of its own domain only.
  const std::string member = JoinAccountName(domain_, name_);
  const std::string group_own_name = group.GetName();
  win::NET_API_STATUS result;
  if (group.IsBuiltIn() || group.IsLocal()) {
    // The structure's field is not const, hence the cast. The 3 in the calls below names this
    // structure's level and the 1 is the number of members passed.
    win::LOCALGROUP_MEMBERS_INFO_3 info{const_cast<char*>(member.c_str())};
    const auto* buffer = reinterpret_cast<const win::BYTE*>(&info);
    result = add ? win::NetLocalGroupAddMembers(nullptr, group_own_name.c_str(), 3, buffer, 1)
                 : win::NetLocalGroupDelMembers(nullptr, group_own_name.c_str(), 3, buffer, 1);
  } else {
    const std::string controller = GetDomainController(group.GetDomain());
    if (controller.empty()) {
      result = win::GetLastError();
    } else {
      result =
          add ? win::NetGroupAddUser(controller.c_str(), group_own_name.c_str(), name_.c_str())
              : win::NetGroupDelUser(controller.c_str(), group_own_name.c_str(), name_.c_str());
    }
  }
  // Adding an account that a local group already holds gives ERROR_MEMBER_IN_ALIAS, 1378: it is
  // stored here and the caller gets S_FALSE.
  last_error_ = result;
  return result == 0 ? win::S_OK : win::S_FALSE;
}

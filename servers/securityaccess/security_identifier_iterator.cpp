/*
 * Walks a list of groups that Attach reads in one go from an account's SID text. A position and a
 * cached object make up the state: GetObject builds and resolves a SecurityIdentifierCOM for the
 * current group, and Increment drops it and moves on. An iterator without a list behaves like one
 * that has reached its end.
 */
#include "servers/securityaccess/security_identifier_iterator.h"

#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "servers/securityaccess/security_identifier_com.h"

using win::HRESULT;
using win::LONG;

const win::InterfaceEntry* SecurityIdentifierIterator::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<SecurityIdentifierIterator, win::IUnknown,
                            ISecurityIdentifierIterator>(),
      win::InterfaceEntryOf<SecurityIdentifierIterator, win::IDispatch,
                            ISecurityIdentifierIterator>(),
      win::InterfaceEntryOf<SecurityIdentifierIterator, ISecurityIdentifierIterator>(),
      win::AggregateEntryOf<SecurityIdentifierIterator, win::IMarshal,
                            &SecurityIdentifierIterator::marshaler_>(),
      {}};
  return map;
}

// As in SecurityIdentifierCOM, the marshaler is aggregated so that other apartments of the process
// can use the pointer directly.
HRESULT SecurityIdentifierIterator::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void SecurityIdentifierIterator::FinalRelease() {
  current_ = nullptr;
  marshaler_ = nullptr;
}

// Clears the old walk first, so a second call starts afresh at position 0 even when its text is
// empty or bad.
void SecurityIdentifierIterator::Attach(const std::string& sid_text) {
  groups_.reset();
  current_ = nullptr;
  position_ = 0;
  if (sid_text.empty())
    return;
  SecurityIdentifier account = SecurityIdentifier::Parse(sid_text);
  if (!account.IsValid())
    return;
  groups_ = std::make_unique<GroupMembershipList>(account);
  // Read reports no failure, so a query that fails just leaves its groups out of the walk.
  groups_->Read();
}

// With two entries, positions 0 and 1 are valid and 2 is the end.
bool SecurityIdentifierIterator::AtEnd() const {
  return !groups_ || position_ >= groups_->entries().size();
}

HRESULT SecurityIdentifierIterator::GetObject(win::IUnknown** object) {
  if (!object || *object)
    return win::E_POINTER;
  if (AtEnd())
    return win::E_ABORT;
  // Repeated calls at one position hand out the same object, so changes a caller makes to it are
  // seen by the next one.
  if (!current_) {
    win::ComObject<SecurityIdentifierCOM>* made = nullptr;
    if (win::FAILED(win::ComObject<SecurityIdentifierCOM>::CreateInstance(&made)))
      return win::E_OUTOFMEMORY;
    win::ComPtr<win::IUnknown> held(made->GetControllingUnknown());
    const SecurityIdentifier& group = groups_->entries()[position_].group;
    win::UniqueBstr name(win::AnsiToBstr(group.GetName()));
    win::UniqueBstr domain(win::AnsiToBstr(group.GetDomain()));
    // Both texts must be in place before Resolve, which looks the group up by them. Its answer is
    // not checked: a group that fails to resolve is still handed out, and IsResolved on it tells.
    made->put_Name(name.Get());
    made->put_Domain(domain.Get());
    LONG resolved = 0;
    made->Resolve(&resolved);
    current_ = held;
  }
  *object = win::ComPtr<win::IUnknown>(current_).Detach();
  return win::S_OK;
}

HRESULT SecurityIdentifierIterator::Increment() {
  if (AtEnd())
    return win::E_ABORT;
  // The cached object belongs to the old position; if kept, GetObject would return the previous
  // group again.
  current_ = nullptr;
  ++position_;
  return win::S_OK;
}

HRESULT SecurityIdentifierIterator::IsValid(LONG* valid) {
  if (!valid)
    return win::E_POINTER;
  *valid = AtEnd() ? 0 : 1;
  return AtEnd() ? win::S_FALSE : win::S_OK;
}

/*
 * Keeps access-control entries in a singly linked chain that owns them, converts the chain to and
 * from a raw Windows ACL, and works out the rights an identifier gets from it. The links sit in
 * the entries themselves: an entry arrives as a unique_ptr, is released into the chain, and leaves
 * through Remove or Clear. Build makes a separate raw copy, which later changes to the entries
 * don't reach. FindFirst and FindNext share one cursor stored in the list, so two searches can't
 * be interleaved.
 */
#include "servers/security_lib/access_control_list.h"

#include <cstring>

#include "platform/win/security_descriptor.h"
#include "servers/security_lib/access_rights_mapping.h"

namespace {

// The ACL's size field is 16 bits wide, and this is the largest multiple of 4 it can hold.
constexpr std::size_t kMaxAclSize = 0xFFFC;

}  // namespace

bool NotInheritOnlyFilter::Accept(const AccessControlEntry& entry) const {
  return !(entry.GetInheritFlags() & win::INHERIT_ONLY_ACE);
}

AccessControlList::AccessControlList() : mapping_(&FileAccessRights()) {}

AccessControlList::AccessControlList(const AccessControlList& other) : AccessControlList() {
  Copy(other);
}

AccessControlList& AccessControlList::operator=(const AccessControlList& other) {
  // Copy clears the target first, so assigning a list to itself would delete the entries it is
  // about to read.
  if (this != &other)
    Copy(other);
  return *this;
}

AccessControlList::~AccessControlList() {
  Clear();
}

bool AccessControlList::IsValid() const {
  for (AccessControlEntry* entry = first_; entry; entry = entry->GetNext()) {
    if (!entry->IsValid())
      return false;
  }
  return true;
}

const win::ACL* AccessControlList::Build() {
  // Pointers returned by an earlier Build end here, even when this call returns null.
  FreeRaw();
  if (null_)
    return nullptr;
  std::size_t size = sizeof(win::ACL);
  for (AccessControlEntry* entry = first_; entry; entry = entry->GetNext()) {
    // Invalid entries are left out here and again below, where their Build returns null, so the
    // size matches what is added.
    if (entry->IsValid())
      size += entry->GetSize();
  }
  // IsNull tells this null result from that of a null list.
  if (size > kMaxAclSize)
    return nullptr;
  raw_.assign(size, 0);
  auto* acl = reinterpret_cast<win::ACL*>(raw_.data());
  win::InitializeAcl(acl, static_cast<win::DWORD>(size), win::ACL_REVISION);
  for (AccessControlEntry* entry = first_; entry; entry = entry->GetNext()) {
    // MAXDWORD as the position appends, which keeps the raw entries in list order.
    if (const win::BYTE* ace = entry->Build())
      win::AddAce(acl, win::ACL_REVISION, win::MAXDWORD, const_cast<win::BYTE*>(ace),
                  entry->GetSize());
  }
  return acl;
}

int AccessControlList::Count() const {
  int count = 0;
  for (AccessControlEntry* entry = first_; entry; entry = entry->GetNext())
    ++count;
  return count;
}

void AccessControlList::SetNull(bool null) {
  null_ = null;
}

bool AccessControlList::IsNull() const {
  return null_;
}

win::ACCESS_MASK AccessControlList::GetEffectiveRights(const SecurityIdentifier& identifier,
                                                       const AceFilter* filter,
                                                       win::ACCESS_MASK* allowed,
                                                       win::ACCESS_MASK* denied) const {
  win::ACCESS_MASK granted = 0, refused = 0;
  if (null_) {
    granted = mapping_->GenericAll();
  } else {
    for (AccessControlEntry* entry = first_; entry; entry = entry->GetNext()) {
      // An entry counts when the identifier is a member of the entry's identifier, so entries for
      // its groups can apply too.
      if ((filter && !filter->Accept(*entry)) ||
          !identifier.IsMemberOf(entry->GetIdentifier(), false))
        continue;
      win::ACCESS_MASK mask = mapping_->MapGeneric(entry->GetMask());
      // The first entry to mention a right settles it. Denying 0x2 and then allowing 0x3 gives
      // refused 0x2 and granted 0x1; in the opposite order granted is 0x3 and refused stays 0.
      if (entry->GetType() == win::ACCESS_ALLOWED_ACE_TYPE)
        granted |= mask & ~refused;
      else if (entry->GetType() == win::ACCESS_DENIED_ACE_TYPE)
        refused |= mask & ~granted;
    }
  }
  if (allowed)
    *allowed = granted;
  if (denied)
    *denied = refused;
  return granted & ~refused;
}

AccessControlEntry* AccessControlList::GetFirst() const {
  return first_;
}

AccessControlEntry* AccessControlList::FindFirst(const AceFilter& filter) {
  last_found_ = nullptr;
  for (AccessControlEntry* entry = first_; entry; entry = entry->GetNext()) {
    if (filter.Accept(*entry))
      return last_found_ = entry;
  }
  return nullptr;
}

AccessControlEntry* AccessControlList::FindNext(const AceFilter& filter) {
  // The cursor is null before FindFirst, after a search has run out and after the found entry is
  // removed; the search then stays ended until FindFirst is called again.
  if (!last_found_)
    return nullptr;
  for (AccessControlEntry* entry = last_found_->GetNext(); entry; entry = entry->GetNext()) {
    if (filter.Accept(*entry))
      return last_found_ = entry;
  }
  last_found_ = nullptr;
  return nullptr;
}

void AccessControlList::SetRightsMapping(const AccessRightsMapping& mapping) {
  // Only the address is kept, so the mapping must outlive this list and its copies.
  mapping_ = &mapping;
}

const AccessRightsMapping& AccessControlList::GetRightsMapping() const {
  return *mapping_;
}

void AccessControlList::SetFromRaw(const win::ACL* raw) {
  Clear();
  if (!raw) {
    null_ = true;
    return;
  }
  // A raw ACL without entries gives an empty list that is not null: it grants nothing, while a
  // null list grants everything.
  null_ = false;
  auto* acl = const_cast<win::ACL*>(raw);
  void* ace = nullptr;
  // GetAce fails once the index passes the last entry, which ends the loop.
  for (win::DWORD index = 0; win::GetAce(acl, index, &ace); ++index) {
    auto entry = std::make_unique<AccessControlEntry>();
    entry->SetFromRaw(ace);
    Append(std::move(entry));
  }
}

void AccessControlList::Clear() {
  while (first_) {
    AccessControlEntry* entry = first_;
    // The link is read before its entry is deleted. The null flag is left as it was.
    first_ = entry->GetNext();
    delete entry;
  }
  last_found_ = nullptr;
}

void AccessControlList::RemoveIf(const AceFilter& filter) {
  AccessControlEntry* entry = first_;
  while (entry) {
    // Remove resets the entry's link and the discarded unique_ptr deletes it, so the next entry
    // must be fetched beforehand.
    AccessControlEntry* next = entry->GetNext();
    if (filter.Accept(*entry))
      Remove(entry);
    entry = next;
  }
}

void AccessControlList::InsertBefore(std::unique_ptr<AccessControlEntry> entry,
                                     AccessControlEntry* before) {
  null_ = false;
  if (!entry)
    return;
  AccessControlEntry* previous = first_;
  // Stops at the entry whose link is `before`. No link leads to the first entry, so for that one
  // the walk runs off the end and the code below prepends.
  while (previous && before && previous->GetNext() != before)
    previous = previous->GetNext();
  if (!previous || !before) {  // `before` is the first entry, or not in the list
    Prepend(std::move(entry));
    return;
  }
  entry->SetNext(before);
  previous->SetNext(entry.release());
}

void AccessControlList::Prepend(std::unique_ptr<AccessControlEntry> entry) {
  null_ = false;
  if (!entry)
    return;
  entry->SetNext(first_);
  first_ = entry.release();
}

std::unique_ptr<AccessControlEntry> AccessControlList::Remove(AccessControlEntry* entry) {
  AccessControlEntry* previous = nullptr;
  for (AccessControlEntry* at = first_; at; previous = at, at = at->GetNext()) {
    if (at != entry)
      continue;
    if (previous)
      previous->SetNext(at->GetNext());
    else
      first_ = at->GetNext();
    // A cursor left on a removed entry would make FindNext follow an entry no longer in the list.
    if (last_found_ == at)
      last_found_ = nullptr;
    at->SetNext(nullptr);
    return std::unique_ptr<AccessControlEntry>(at);
  }
  return nullptr;
}

void AccessControlList::FreeRaw() {
  raw_.clear();
}

void AccessControlList::Copy(const AccessControlList& other) {
  Clear();
  null_ = other.null_;
  mapping_ = other.mapping_;
  for (AccessControlEntry* entry = other.first_; entry; entry = entry->GetNext())
    Append(std::make_unique<AccessControlEntry>(*entry));
}

void AccessControlList::Append(std::unique_ptr<AccessControlEntry> entry) {
  null_ = false;
  if (!entry)
    return;
  // The new entry becomes the tail, so a link it still carries must not pull other entries in.
  entry->SetNext(nullptr);
  if (AccessControlEntry* last = Last())
    last->SetNext(entry.release());
  else
    first_ = entry.release();
}

AccessControlEntry* AccessControlList::Last() const {
  AccessControlEntry* last = first_;
  while (last && last->GetNext())
    last = last->GetNext();
  return last;
}

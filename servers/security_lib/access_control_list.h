// An editable access-control list: entries in order, owned by the list, and the rights mapping
// its masks are read with. A list stands for "no list" (a NULL ACL: no restriction) until an
// entry is put in or SetNull(false).
#ifndef SERVERS_SECURITY_LIB_ACCESS_CONTROL_LIST_H_
#define SERVERS_SECURITY_LIB_ACCESS_CONTROL_LIST_H_

#include <memory>
#include <vector>

#include "platform/win/types.h"
#include "servers/security_lib/access_control_entry.h"

namespace win {
struct ACL;
}

class AccessRightsMapping;

// Chooses entries of a list.
class AceFilter {
 public:
  virtual ~AceFilter() = default;
  virtual bool Accept(const AccessControlEntry& entry) const = 0;
};

// The entries that apply to the object itself (without INHERIT_ONLY_ACE).
class NotInheritOnlyFilter : public AceFilter {
 public:
  bool Accept(const AccessControlEntry& entry) const override;
};

class AccessControlList {
 public:
  AccessControlList();
  AccessControlList(const AccessControlList& other);
  AccessControlList& operator=(const AccessControlList& other);
  virtual ~AccessControlList();

  // Every entry has an identifier.
  virtual bool IsValid() const;
  // The raw ACL of the valid entries, owned by the list until the next build; null for a null
  // list, or when the entries do not fit an ACL.
  virtual const win::ACL* Build();
  virtual int Count() const;
  virtual void SetNull(bool null);
  virtual bool IsNull() const;
  // allowed & ~denied for `identifier` over the entries `filter` accepts (all when null), in
  // order: an allowing entry grants what no earlier entry denied, a denying entry denies what no
  // earlier entry granted. A null list allows everything.
  virtual win::ACCESS_MASK GetEffectiveRights(const SecurityIdentifier& identifier,
                                              const AceFilter* filter,
                                              win::ACCESS_MASK* allowed,
                                              win::ACCESS_MASK* denied) const;
  virtual AccessControlEntry* GetFirst() const;
  virtual AccessControlEntry* FindFirst(const AceFilter& filter);
  // The next accepted entry after the last one found.
  virtual AccessControlEntry* FindNext(const AceFilter& filter);
  virtual void SetRightsMapping(const AccessRightsMapping& mapping);
  virtual const AccessRightsMapping& GetRightsMapping() const;
  // The entries of a raw ACL, in order; null makes the list null.
  virtual void SetFromRaw(const win::ACL* raw);
  virtual void Clear();
  virtual void RemoveIf(const AceFilter& filter);
  // Before `before`, or at the front when it is the first or not in the list.
  virtual void InsertBefore(std::unique_ptr<AccessControlEntry> entry, AccessControlEntry* before);
  virtual void Prepend(std::unique_ptr<AccessControlEntry> entry);
  // Unlinks `entry` and hands it back; null when it is not in the list.
  virtual std::unique_ptr<AccessControlEntry> Remove(AccessControlEntry* entry);
  virtual void FreeRaw();

  // Clears the list, then takes the null flag, the mapping and a copy of every entry of `other`.
  void Copy(const AccessControlList& other);
  void Append(std::unique_ptr<AccessControlEntry> entry);

 private:
  AccessControlEntry* Last() const;

  std::vector<win::BYTE> raw_;
  AccessControlEntry* first_ = nullptr;
  AccessControlEntry* last_found_ = nullptr;
  const AccessRightsMapping* mapping_;
  bool null_ = true;
};

#endif  // SERVERS_SECURITY_LIB_ACCESS_CONTROL_LIST_H_

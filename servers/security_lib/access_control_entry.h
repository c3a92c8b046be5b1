// An editable access-control entry: type, flags, access mask and the identifier it applies to,
// built into Windows's raw form on demand.
#ifndef SERVERS_SECURITY_LIB_ACCESS_CONTROL_ENTRY_H_
#define SERVERS_SECURITY_LIB_ACCESS_CONTROL_ENTRY_H_

#include <vector>

#include "platform/win/types.h"
#include "servers/security_lib/security_identifier.h"

class AccessControlEntry {
 public:
  AccessControlEntry() = default;
  // A copy of the entry's contents, not of its place in a list.
  AccessControlEntry(const AccessControlEntry& other);
  AccessControlEntry& operator=(const AccessControlEntry&) = delete;
  virtual ~AccessControlEntry() = default;

  virtual bool IsValid() const;
  // The raw ACE (header, mask, SID), owned by the entry until the next build; null when invalid.
  virtual const win::BYTE* Build();
  virtual void SetAuditFlags(win::BYTE flags);  // the audit bits 0xE0
  virtual win::BYTE GetAuditFlags() const;
  virtual void SetInheritFlags(win::BYTE flags);  // the inheritance bits 0x1F
  virtual win::BYTE GetInheritFlags() const;
  virtual void SetNext(AccessControlEntry* next);
  virtual AccessControlEntry* GetNext() const;
  virtual void SetMask(win::ACCESS_MASK mask);
  virtual win::ACCESS_MASK GetMask() const;
  virtual void SetIdentifier(const SecurityIdentifier& identifier);
  virtual const SecurityIdentifier& GetIdentifier() const;
  virtual void SetType(win::BYTE type);
  virtual win::BYTE GetType() const;
  // Header, mask and identifier of a raw ACE; null clears them.
  virtual void SetFromRaw(const void* raw);

  win::WORD GetSize() const;

 private:
  std::vector<win::BYTE> raw_;
  AccessControlEntry* next_ = nullptr;
  win::BYTE type_ = 0;
  win::BYTE flags_ = 0;
  win::ACCESS_MASK mask_ = 0;
  SecurityIdentifier identifier_;
};

#endif  // SERVERS_SECURITY_LIB_ACCESS_CONTROL_ENTRY_H_

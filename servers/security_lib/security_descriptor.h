// An editable security descriptor: owner, group, DACL and SACL with their defaulted flags and
// the control word's inheritance bits, built into Windows's absolute form on demand.
#ifndef SERVERS_SECURITY_LIB_SECURITY_DESCRIPTOR_H_
#define SERVERS_SECURITY_LIB_SECURITY_DESCRIPTOR_H_

#include <vector>

#include "platform/win/types.h"
#include "servers/security_lib/access_control_list.h"
#include "servers/security_lib/security_identifier.h"

class SecurityDescriptor {
 public:
  SecurityDescriptor() = default;
  // Parses a raw descriptor of either form.
  explicit SecurityDescriptor(const void* raw);
  SecurityDescriptor(const SecurityDescriptor& other);
  SecurityDescriptor& operator=(const SecurityDescriptor& other);
  virtual ~SecurityDescriptor() = default;

  virtual bool IsValid() const;
  // An absolute descriptor pointing at the built lists, owned by this object until the next
  // build; null when it cannot be made.
  virtual void* Build();
  virtual void SetDacl(const AccessControlList& dacl);
  virtual AccessControlList& GetDacl();
  // For the DACL and the SACL.
  virtual void SetRightsMapping(const AccessRightsMapping& mapping);
  virtual const AccessRightsMapping& GetRightsMapping() const;
  virtual void SetGroup(const SecurityIdentifier& group);
  virtual const SecurityIdentifier& GetGroup() const;
  virtual void SetOwner(const SecurityIdentifier& owner);
  virtual const SecurityIdentifier& GetOwner() const;
  virtual void SetSacl(const AccessControlList& sacl);
  virtual AccessControlList& GetSacl();
  virtual void FreeRaw();
  virtual void Parse(const void* raw);
  virtual void SetControlBits(bool on, win::WORD bits);
  virtual void SetDaclAutoInheritRequired(bool on);
  virtual void SetDaclAutoInherited(bool on);
  virtual void SetDaclProtected(bool on);
  virtual bool IsDaclAutoInheritRequired() const;
  virtual bool IsDaclAutoInherited() const;
  virtual bool IsDaclProtected() const;

  win::WORD GetControl() const { return control_; }

 private:
  std::vector<win::BYTE> raw_;
  AccessControlList dacl_;
  AccessControlList sacl_;
  SecurityIdentifier group_;
  SecurityIdentifier owner_;
  bool dacl_defaulted_ = true;
  bool group_defaulted_ = true;
  bool owner_defaulted_ = true;
  bool sacl_defaulted_ = true;
  win::WORD control_ = 0;
};

#endif  // SERVERS_SECURITY_LIB_SECURITY_DESCRIPTOR_H_

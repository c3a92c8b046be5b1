/*
 * Builds the descriptor for a profile's objects and writes it in two ways: the top object keeps
 * the rest of its own descriptor and takes over DACL, owner and group, while a lower one is given
 * the descriptor whole. Both take ownership for the caller first.
 */
#include "servers/accountprofile/profile_security.h"

#include <memory>

#include "platform/win/files.h"
#include "platform/win/security_descriptor.h"
#include "servers/security_lib/access_control_entry.h"
#include "servers/security_lib/security_object.h"
#include "servers/security_lib/well_known_identifiers.h"

namespace profile_security {

SecurityDescriptor ProfileAcl(const SecurityIdentifier& account, win::BYTE inheritance) {
  AccessControlList dacl;
  for (const SecurityIdentifier* identifier :
       {&LocalSystemSid(), &AdministratorsGroupSid(), &account}) {
    auto entry = std::make_unique<AccessControlEntry>();
    entry->SetType(win::ACCESS_ALLOWED_ACE_TYPE);
    entry->SetInheritFlags(inheritance);
    entry->SetMask(win::GENERIC_ALL);
    entry->SetIdentifier(*identifier);
    dacl.Append(std::move(entry));
  }
  SecurityDescriptor descriptor;
  descriptor.SetDacl(dacl);
  descriptor.SetOwner(account);
  descriptor.SetGroup(AdministratorsGroupSid());
  return descriptor;
}

bool SecureTop(SecurityObject& object,
               const SecurityIdentifier& caller,
               const SecurityDescriptor& acl) {
  // An owner may read and change the DACL even when it grants him nothing, so this has to come
  // before Read and Write.
  if (!object.SetOwner(caller))
    return false;
  SecurityDescriptor descriptor;
  if (!object.Read(descriptor))
    return false;
  SecurityDescriptor source(acl);
  descriptor.SetDacl(source.GetDacl());
  descriptor.SetOwner(source.GetOwner());
  descriptor.SetGroup(source.GetGroup());
  // A protected DACL takes in no inheritable entries from the parent folder or key.
  descriptor.SetDaclProtected(true);
  return object.Write(descriptor);
}

bool SecureBelow(SecurityObject& object,
                 const SecurityIdentifier& caller,
                 SecurityDescriptor& acl) {
  return object.SetOwner(caller) && object.Write(acl);
}

}  // namespace profile_security

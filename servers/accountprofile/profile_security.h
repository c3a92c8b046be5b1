// The access a new profile gives its account, and the securing of one object of a profile: the
// folder or hive key at its top, or an entry below it.
#ifndef SERVERS_ACCOUNTPROFILE_PROFILE_SECURITY_H_
#define SERVERS_ACCOUNTPROFILE_PROFILE_SECURITY_H_

#include "platform/win/types.h"
#include "servers/security_lib/security_descriptor.h"

class SecurityIdentifier;
class SecurityObject;

namespace profile_security {

inline constexpr win::BYTE kFolderInheritance = 3;  // objects and containers
inline constexpr win::BYTE kKeyInheritance = 2;     // containers

// Full control for SYSTEM, Administrators and the account, in that order, each with
// `inheritance`; owned by the account, group Administrators.
SecurityDescriptor ProfileAcl(const SecurityIdentifier& account, win::BYTE inheritance);

// The top of a profile: taken over for `caller`, its descriptor read, `acl` put in with the DACL
// protected, and written. False, with the object's error, when any step fails: a profile whose
// descriptor could not be read is left owned by the caller without the account's access, which
// is no secured profile.
bool SecureTop(SecurityObject& object,
               const SecurityIdentifier& caller,
               const SecurityDescriptor& acl);

// An entry below the top: taken over for `caller`, then given `acl` as it stands.
bool SecureBelow(SecurityObject& object, const SecurityIdentifier& caller, SecurityDescriptor& acl);

}  // namespace profile_security

#endif  // SERVERS_ACCOUNTPROFILE_PROFILE_SECURITY_H_

// What files, folders and registry keys share about their security descriptors: the descriptor
// an object has before anyone sets one, the access check against the process's token, and the
// reading and replacing of a descriptor's parts. Descriptors are kept self-relative.
#ifndef PLATFORM_WIN_OBJECT_SECURITY_H_
#define PLATFORM_WIN_OBJECT_SECURITY_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/security_descriptor.h"
#include "platform/win/types.h"

namespace win {

enum class SecuredKind { kFile, kRegistryKey };

const GENERIC_MAPPING& GenericMappingOf(SecuredKind kind);

// Owner Administrators, group SYSTEM; full control for Administrators, SYSTEM and Everyone.
std::vector<BYTE> DefaultSecurity(SecuredKind kind);

// True when `bytes` is a whole self-relative descriptor whose parts lie inside it.
bool IsWellFormedSecurity(const std::vector<BYTE>& bytes);

// The hexadecimal text a descriptor is kept as, and back; a text that is not a well-formed
// descriptor gives an empty one.
std::string SecurityToText(const std::vector<BYTE>& descriptor);
std::vector<BYTE> SecurityFromText(std::string_view text);

// The access a handle needs to read, and to change, the parts `information` names.
ACCESS_MASK ReadAccessFor(SECURITY_INFORMATION information);
ACCESS_MASK WriteAccessFor(SECURITY_INFORMATION information);

// Whether the process's token is granted `desired` (generic rights mapped for `kind`) by
// `descriptor`; an empty descriptor stands for the default one. The owner may always read and
// change the DACL; an enabled SeTakeOwnershipPrivilege grants WRITE_OWNER, an enabled
// SeRestorePrivilege WRITE_DAC and WRITE_OWNER.
bool AccessAllowed(const std::vector<BYTE>& descriptor, ACCESS_MASK desired, SecuredKind kind);

// The parts `information` names of `descriptor` into the caller's buffer, as GetFileSecurity
// answers: `*needed` is the size of the result; ERROR_INSUFFICIENT_BUFFER when it does not fit.
DWORD CopySecurityOut(const std::vector<BYTE>& descriptor,
                      SECURITY_INFORMATION information,
                      PSECURITY_DESCRIPTOR buffer,
                      DWORD length,
                      DWORD* needed);

// `current` with the parts `information` names taken from `requested`, after checking that the
// process may make the change: WRITE_OWNER for the owner (an owner other than the token's user
// or one of its groups needs SeRestorePrivilege enabled: ERROR_INVALID_OWNER), WRITE_DAC for the
// DACL and group, SeSecurityPrivilege for the SACL. Gives 0 or the Win32 error.
DWORD ChangeSecurity(const std::vector<BYTE>& current,
                     SECURITY_INFORMATION information,
                     PSECURITY_DESCRIPTOR requested,
                     SecuredKind kind,
                     std::vector<BYTE>* changed);

}  // namespace win

#endif  // PLATFORM_WIN_OBJECT_SECURITY_H_

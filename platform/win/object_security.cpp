/*
 * Decides who may touch a secured file or registry key and works on the bytes of its security
 * descriptor. An access check maps generic rights to those of the kind, walks the DACL with the
 * SIDs of the process's token, then adds what enabled privileges give. Replacing parts runs that
 * same check on the current descriptor first, then merges old and new parts into an absolute
 * descriptor and flattens it into a self-relative copy. Stored text is turned back into bytes only
 * after bounds checks on each part. An empty vector stands for the default descriptor in the
 * access check and in the replacement.
 */
#include "platform/win/object_security.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/token.h"

namespace win {
namespace {

constexpr GENERIC_MAPPING kFileMapping = {0x120089, 0x120116, 0x1200A0, 0x1F01FF};
constexpr GENERIC_MAPPING kKeyMapping = {0x20019, 0x20006, 0x20019, 0xF003F};
// Revision and a filler byte, two bytes of control flags at 2, then four 4-byte offsets from 4: 4
// + 16 = 20. No part may start before this.
constexpr DWORD kRelativeHeader = 20;

std::vector<BYTE> SidOf(const char* text) {
  return SidFromText(text).value_or(std::vector<BYTE>());
}

// The top four bits are the generic rights; they are cut off and replaced by the specific rights
// of the kind. For a registry key GENERIC_READ becomes 0x20019. Bits below them, such as
// MAXIMUM_ALLOWED, pass through, so AccessAllowed has to strip that one itself.
ACCESS_MASK MapGenericRights(ACCESS_MASK mask, const GENERIC_MAPPING& mapping) {
  ACCESS_MASK mapped = mask & 0x0FFFFFFF;
  if (mask & GENERIC_READ)
    mapped |= mapping.GenericRead;
  if (mask & GENERIC_WRITE)
    mapped |= mapping.GenericWrite;
  if (mask & GENERIC_EXECUTE)
    mapped |= mapping.GenericExecute;
  if (mask & GENERIC_ALL)
    mapped |= mapping.GenericAll;
  return mapped;
}

// Compares whole SIDs byte for byte. Validity is tested first because the length of a SID is read
// from the SID itself.
bool Holds(const std::vector<std::vector<BYTE>>& sids, PSID sid) {
  if (!IsValidSid(sid))
    return false;
  DWORD length = GetLengthSid(sid);
  return std::any_of(sids.begin(), sids.end(), [&](const std::vector<BYTE>& held) {
    return held.size() == length && std::memcmp(held.data(), sid, length) == 0;
  });
}

// The result refers either to `descriptor` or to `storage`, so both must outlive its use.
// `storage` is filled only when `descriptor` is empty.
const std::vector<BYTE>& OrDefault(const std::vector<BYTE>& descriptor,
                                   SecuredKind kind,
                                   std::vector<BYTE>& storage) {
  if (!descriptor.empty())
    return descriptor;
  storage = DefaultSecurity(kind);
  return storage;
}

// What `descriptor` grants the token's SIDs, before privileges.
ACCESS_MASK Granted(const std::vector<BYTE>& descriptor,
                    const std::vector<std::vector<BYTE>>& sids,
                    const GENERIC_MAPPING& mapping) {
  auto* sd = const_cast<BYTE*>(descriptor.data());
  BOOL present = FALSE, defaulted = FALSE;
  ACL* dacl = nullptr;
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  // A missing DACL differs from one with no entries: the latter falls through to the loop and
  // leaves just the owner's rights.
  if (!present || !dacl)
    return mapping.GenericAll | ACCESS_SYSTEM_SECURITY;  // no DACL: no restriction
  ACCESS_MASK allowed = 0, denied = 0;
  PSID owner = nullptr;
  GetSecurityDescriptorOwner(sd, &owner, &defaulted);
  // Added before the entries are walked, so a denying entry cannot take these two rights from the
  // owner.
  if (Holds(sids, owner))
    allowed |= READ_CONTROL | WRITE_DAC;
  // The first entry that mentions a right settles it, which makes the order of entries matter.
  // Denying 0x2 and then allowing 0x3 gives 0x1; allowing 0x3 and then denying 0x2 leaves 0x3.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw))
      break;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    // Inherit-only entries are meant for children of the object and say nothing about the object
    // itself.
    if ((ace->Header.AceFlags & INHERIT_ONLY_ACE) || !Holds(sids, &ace->SidStart))
      continue;
    ACCESS_MASK mask = MapGenericRights(ace->Mask, mapping);
    if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
      allowed |= mask & ~denied;
    else if (ace->Header.AceType == ACCESS_DENIED_ACE_TYPE)
      denied |= mask & ~allowed;
  }
  return allowed;
}

// AccessAllowed joins these to the result of the DACL walk, so no denying entry can remove them.
ACCESS_MASK PrivilegeRights() {
  ACCESS_MASK rights = 0;
  if (IsPrivilegeEnabled(SE_TAKE_OWNERSHIP_NAME))
    rights |= WRITE_OWNER;
  if (IsPrivilegeEnabled(SE_RESTORE_NAME))
    rights |= WRITE_OWNER | WRITE_DAC;
  if (IsPrivilegeEnabled("SeSecurityPrivilege"))
    rights |= ACCESS_SYSTEM_SECURITY;
  return rights;
}

// Whether the SID at `sid` lies within `room` bytes.
bool FitsSid(const BYTE* sid, std::size_t room) {
  // A SID is 8 fixed bytes plus 4 for each sub-authority, whose number is in byte 1; two of them
  // need 16 bytes. Testing for 8 first makes that byte readable and keeps the subtraction from
  // wrapping around.
  return room >= 8 && room - 8 >= 4 * static_cast<std::size_t>(sid[1]);
}

// Whether the ACL at `acl`, its ACEs and the SIDs of the ACEs lie within `room` bytes, each ACE
// on a 4-byte boundary.
bool FitsAcl(const BYTE* acl, std::size_t room) {
  // Size and count are little-endian 16-bit fields of the ACL header. The caller must have made
  // sure that 8 bytes are there to read.
  const std::size_t size = acl[2] | (acl[3] << 8);
  const std::size_t count = acl[4] | (acl[5] << 8);
  if (size < sizeof(ACL) || size % 4 || size > room)
    return false;
  std::size_t at = sizeof(ACL);
  for (std::size_t i = 0; i < count; ++i) {
    // `at` never passes `size`, because each entry was checked against the remainder before being
    // stepped over, so this subtraction cannot wrap.
    if (size - at < sizeof(ACE_HEADER))
      return false;
    const BYTE* ace = acl + at;
    const std::size_t ace_size = ace[2] | (ace[3] << 8);
    // Header and mask, then (for the kinds read here) the SID.
    constexpr std::size_t kSidStart = offsetof(ACCESS_ALLOWED_ACE, SidStart);
    if (ace_size < kSidStart || ace_size % 4 || ace_size > size - at)
      return false;
    // The SID must fit inside its own entry, not merely inside the ACL. Entry types above
    // SYSTEM_AUDIT_ACE_TYPE get only the size checks.
    if (ace[0] <= SYSTEM_AUDIT_ACE_TYPE && !FitsSid(ace + kSidStart, ace_size - kSidStart))
      return false;
    at += ace_size;
  }
  return true;
}

}  // namespace

const GENERIC_MAPPING& GenericMappingOf(SecuredKind kind) {
  return kind == SecuredKind::kFile ? kFileMapping : kKeyMapping;
}

std::vector<BYTE> DefaultSecurity(SecuredKind kind) {
  std::vector<BYTE> administrators = SidOf("S-1-5-32-544");
  std::vector<BYTE> system = SidOf("S-1-5-18");
  std::vector<BYTE> everyone = SidOf("S-1-1-0");
  ACCESS_MASK all = GenericMappingOf(kind).GenericAll;
  // Room for three entries of the largest possible size: 4 bytes of header, 4 of mask and the SID.
  std::vector<BYTE> acl_buffer(sizeof(ACL) + 3 * (8 + SECURITY_MAX_SID_SIZE));
  auto* acl = reinterpret_cast<ACL*>(acl_buffer.data());
  InitializeAcl(acl, static_cast<DWORD>(acl_buffer.size()), ACL_REVISION);
  for (auto* sid : {&administrators, &system, &everyone})
    AddAccessAllowedAce(acl, ACL_REVISION, all, sid->data());
  SECURITY_DESCRIPTOR absolute{};
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&absolute, administrators.data(), FALSE);
  SetSecurityDescriptorGroup(&absolute, system.data(), FALSE);
  SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
  // The absolute descriptor only points at the local SIDs and ACL, so it has to be flattened
  // before they go out of scope.
  return SelfRelativeCopy(&absolute).value_or(std::vector<BYTE>());
}

// The bounds are checked here by hand because IsValidSecurityDescriptor is given no length and
// would follow the offsets wherever they lead. It is therefore called last.
bool IsWellFormedSecurity(const std::vector<BYTE>& bytes) {
  if (bytes.size() < kRelativeHeader || bytes[0] != SECURITY_DESCRIPTOR_REVISION)
    return false;
  WORD control = 0;
  std::memcpy(&control, bytes.data() + 2, sizeof(control));
  if (!(control & SE_SELF_RELATIVE))
    return false;
  DWORD offsets[4];
  // The offsets come in the order owner, group, SACL, DACL, which is why the first two are checked
  // as SIDs and the others as ACLs.
  std::memcpy(offsets, bytes.data() + 4, sizeof(offsets));
  for (int i = 0; i < 4; ++i) {
    std::size_t offset = offsets[i];
    // A zero offset means that the descriptor does not have this part.
    if (!offset)
      continue;
    // Parts start on 4-byte boundaries, as every descriptor Windows makes has them.
    if (offset < kRelativeHeader || offset % 4 || offset > bytes.size() ||
        bytes.size() - offset < 8)
      return false;
    const BYTE* part = bytes.data() + offset;
    const std::size_t room = bytes.size() - offset;
    if (i < 2 ? !FitsSid(part, room) : !FitsAcl(part, room))
      return false;
  }
  return IsValidSecurityDescriptor(const_cast<BYTE*>(bytes.data())) != FALSE;
}

// Writes two lowercase digits per byte, high half first: 0x1F becomes "1f". SecurityFromText reads
// back lowercase digits only.
std::string SecurityToText(const std::vector<BYTE>& descriptor) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (BYTE byte : descriptor) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

std::vector<BYTE> SecurityFromText(std::string_view text) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::vector<BYTE> bytes;
  // Half a byte at the end makes the whole text invalid. An empty text passes here but fails the
  // header check below, so it gives an empty vector too.
  if (text.size() % 2)
    return bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0)
      return {};
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  return IsWellFormedSecurity(bytes) ? bytes : std::vector<BYTE>();
}

ACCESS_MASK ReadAccessFor(SECURITY_INFORMATION information) {
  ACCESS_MASK access = 0;
  if (information &
      (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION))
    access |= READ_CONTROL;
  // The SACL needs a right of its own; READ_CONTROL does not cover it.
  if (information & SACL_SECURITY_INFORMATION)
    access |= ACCESS_SYSTEM_SECURITY;
  return access;
}

ACCESS_MASK WriteAccessFor(SECURITY_INFORMATION information) {
  ACCESS_MASK access = 0;
  if (information & OWNER_SECURITY_INFORMATION)
    access |= WRITE_OWNER;
  if (information & (DACL_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION))
    access |= WRITE_DAC;
  if (information & SACL_SECURITY_INFORMATION)
    access |= ACCESS_SYSTEM_SECURITY;
  return access;
}

bool AccessAllowed(const std::vector<BYTE>& descriptor, ACCESS_MASK desired, SecuredKind kind) {
  const GENERIC_MAPPING& mapping = GenericMappingOf(kind);
  // MAXIMUM_ALLOWED is a request rather than a right an entry could grant. Asked for alone, it
  // leaves nothing wanted and the check succeeds.
  ACCESS_MASK wanted = MapGenericRights(desired, mapping) & ~MAXIMUM_ALLOWED;
  // The default descriptor grants everyone every right of the kind.
  if (!wanted || (descriptor.empty() && (wanted & ~mapping.GenericAll) == 0))
    return true;
  std::vector<BYTE> storage;
  ACCESS_MASK granted =
      Granted(OrDefault(descriptor, kind, storage), TokenSids(), mapping) | PrivilegeRights();
  // Every wanted right must be granted; a partial match is a refusal.
  return (granted & wanted) == wanted;
}

// Builds an absolute descriptor whose parts point into `descriptor`, then has it written out flat
// into the buffer. Parts not asked for stay absent. Unlike AccessAllowed, this puts no default in
// place of an empty descriptor, so the caller has to pass a filled one.
DWORD CopySecurityOut(const std::vector<BYTE>& descriptor,
                      SECURITY_INFORMATION information,
                      PSECURITY_DESCRIPTOR buffer,
                      DWORD length,
                      DWORD* needed) {
  auto* sd = const_cast<BYTE*>(descriptor.data());
  SECURITY_DESCRIPTOR part{};
  InitializeSecurityDescriptor(&part, SECURITY_DESCRIPTOR_REVISION);
  BOOL present = FALSE, defaulted = FALSE;
  PSID sid = nullptr;
  ACL* acl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  if (information & OWNER_SECURITY_INFORMATION) {
    GetSecurityDescriptorOwner(sd, &sid, &defaulted);
    SetSecurityDescriptorOwner(&part, sid, defaulted);
  }
  if (information & GROUP_SECURITY_INFORMATION) {
    GetSecurityDescriptorGroup(sd, &sid, &defaulted);
    SetSecurityDescriptorGroup(&part, sid, defaulted);
  }
  if (information & DACL_SECURITY_INFORMATION) {
    GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted);
    SetSecurityDescriptorDacl(&part, present, acl, defaulted);
    // Setting the DACL records only its presence and whether it was defaulted, so the inheritance
    // flags are carried over separately.
    part.Control |=
        control & (SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED);
  }
  if (information & SACL_SECURITY_INFORMATION) {
    GetSecurityDescriptorSacl(sd, &present, &acl, &defaulted);
    SetSecurityDescriptorSacl(&part, present, acl, defaulted);
    part.Control |=
        control & (SE_SACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERITED | SE_SACL_PROTECTED);
  }
  *needed = length;
  // `*needed` goes in as the size of the buffer and, when that is too small, comes back as the
  // size required.
  if (!MakeSelfRelativeSD(&part, buffer, needed))
    return GetLastError();
  return ERROR_SUCCESS;
}

// On any error `*changed` is left untouched. It is assigned only after the merged copy is
// complete, when the old bytes are no longer read.
DWORD ChangeSecurity(const std::vector<BYTE>& current_bytes,
                     SECURITY_INFORMATION information,
                     PSECURITY_DESCRIPTOR requested,
                     SecuredKind kind,
                     std::vector<BYTE>* changed) {
  if (!requested || !IsValidSecurityDescriptor(requested))
    return ERROR_INVALID_SECURITY_DESCR;
  std::vector<BYTE> storage;
  const std::vector<BYTE>& current = OrDefault(current_bytes, kind, storage);
  // The right to change is judged by the descriptor in force, not by the requested one. A SACL
  // change without its privilege reports the missing privilege, even if another right is lacking
  // as well.
  if (!AccessAllowed(current, WriteAccessFor(information), kind))
    return (information & SACL_SECURITY_INFORMATION) && !IsPrivilegeEnabled("SeSecurityPrivilege")
               ? ERROR_PRIVILEGE_NOT_HELD
               : ERROR_ACCESS_DENIED;

  auto* old_sd = const_cast<BYTE*>(current.data());
  SECURITY_DESCRIPTOR merged{};
  InitializeSecurityDescriptor(&merged, SECURITY_DESCRIPTOR_REVISION);
  BOOL present = FALSE, defaulted = FALSE;
  PSID sid = nullptr;
  ACL* acl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL old_control = 0, new_control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(old_sd, &old_control, &revision);
  GetSecurityDescriptorControl(requested, &new_control, &revision);
  // Each part comes from `requested` if named in `information`, otherwise from the old descriptor,
  // so unnamed parts survive the change.
  auto source_of = [&](SECURITY_INFORMATION part) {
    return (information & part) ? requested : static_cast<PSECURITY_DESCRIPTOR>(old_sd);
  };

  GetSecurityDescriptorOwner(source_of(OWNER_SECURITY_INFORMATION), &sid, &defaulted);
  if ((information & OWNER_SECURITY_INFORMATION) && !IsValidSid(sid))
    return ERROR_INVALID_OWNER;
  // Applies only when the owner is being replaced; an existing owner outside the token's SIDs does
  // not block changes to other parts.
  if ((information & OWNER_SECURITY_INFORMATION) && !Holds(TokenSids(), sid) &&
      !IsPrivilegeEnabled(SE_RESTORE_NAME))
    return ERROR_INVALID_OWNER;
  SetSecurityDescriptorOwner(&merged, sid, FALSE);
  GetSecurityDescriptorGroup(source_of(GROUP_SECURITY_INFORMATION), &sid, &defaulted);
  SetSecurityDescriptorGroup(&merged, sid, FALSE);
  GetSecurityDescriptorDacl(source_of(DACL_SECURITY_INFORMATION), &present, &acl, &defaulted);
  SetSecurityDescriptorDacl(&merged, present, acl, FALSE);
  GetSecurityDescriptorSacl(source_of(SACL_SECURITY_INFORMATION), &present, &acl, &defaulted);
  SetSecurityDescriptorSacl(&merged, present, acl, FALSE);
  constexpr SECURITY_DESCRIPTOR_CONTROL kDaclBits =
      SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED;
  constexpr SECURITY_DESCRIPTOR_CONTROL kSaclBits =
      SE_SACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERITED | SE_SACL_PROTECTED;
  // The inheritance flags follow the ACL they describe. When only the DACL is replaced, its flags
  // come from `requested` and those of the SACL from the old descriptor.
  SECURITY_DESCRIPTOR_CONTROL bits =
      ((information & DACL_SECURITY_INFORMATION) ? new_control : old_control) & kDaclBits;
  bits |= ((information & SACL_SECURITY_INFORMATION) ? new_control : old_control) & kSaclBits;
  merged.Control |= bits;
  auto bytes = SelfRelativeCopy(&merged);
  if (!bytes)
    return ERROR_INVALID_SECURITY_DESCR;
  *changed = std::move(*bytes);
  return ERROR_SUCCESS;
}

}  // namespace win

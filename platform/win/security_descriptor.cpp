#include "platform/win/security_descriptor.h"

#include <cstddef>
#include <cstring>

#include "platform/win/error.h"
#include "platform/win/library.h"

namespace win {
namespace {

constexpr DWORD kAclHeader = sizeof(ACL);
constexpr DWORD kRelativeHeader = 20;
constexpr SECURITY_DESCRIPTOR_CONTROL kSettableControl = 0x3F00;

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The bytes the ACEs of `acl` take after its header; nothing when they overrun it.
std::optional<DWORD> UsedAceBytes(const ACL* acl) {
  DWORD used = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(acl) + kAclHeader;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (kAclHeader + used + sizeof(ACE_HEADER) > acl->AclSize)
      return std::nullopt;
    ACE_HEADER header;
    std::memcpy(&header, bytes + used, sizeof(header));
    if (header.AceSize < sizeof(ACE_HEADER) || kAclHeader + used + header.AceSize > acl->AclSize)
      return std::nullopt;
    used += header.AceSize;
  }
  return used;
}

// The offset of ACE `index` (or of the end when index is the count) after the header.
DWORD AceOffset(const ACL* acl, DWORD index) {
  DWORD offset = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(acl) + kAclHeader;
  for (DWORD i = 0; i < index; ++i) {
    ACE_HEADER header;
    std::memcpy(&header, bytes + offset, sizeof(header));
    offset += header.AceSize;
  }
  return offset;
}

BOOL AddSimpleAce(ACL* acl, DWORD revision, BYTE type, ACCESS_MASK mask, PSID sid) {
  if (!IsValidSid(sid))
    return Refuse(ERROR_INVALID_SID);
  DWORD sid_length = GetLengthSid(sid);
  std::vector<BYTE> ace(offsetof(ACCESS_ALLOWED_ACE, SidStart) + sid_length);
  ACE_HEADER header{type, 0, static_cast<WORD>(ace.size())};
  std::memcpy(ace.data(), &header, sizeof(header));
  std::memcpy(ace.data() + sizeof(header), &mask, sizeof(mask));
  std::memcpy(ace.data() + offsetof(ACCESS_ALLOWED_ACE, SidStart), sid, sid_length);
  return AddAce(acl, revision, MAXDWORD, ace.data(), static_cast<DWORD>(ace.size()));
}

// The parts of a descriptor of either form.
struct Parts {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PSID owner = nullptr;
  PSID group = nullptr;
  ACL* sacl = nullptr;
  ACL* dacl = nullptr;
};

std::optional<Parts> PartsOf(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor)
    return std::nullopt;
  auto* bytes = static_cast<BYTE*>(descriptor);
  if (bytes[0] != SECURITY_DESCRIPTOR_REVISION)
    return std::nullopt;
  Parts parts;
  std::memcpy(&parts.control, bytes + 2, sizeof(parts.control));
  if (parts.control & SE_SELF_RELATIVE) {
    DWORD offsets[4];
    std::memcpy(offsets, bytes + 4, sizeof(offsets));
    auto at = [&](DWORD offset) -> BYTE* { return offset ? bytes + offset : nullptr; };
    parts.owner = at(offsets[0]);
    parts.group = at(offsets[1]);
    parts.sacl = reinterpret_cast<ACL*>(at(offsets[2]));
    parts.dacl = reinterpret_cast<ACL*>(at(offsets[3]));
  } else {
    const auto* absolute = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
    parts.owner = absolute->Owner;
    parts.group = absolute->Group;
    parts.sacl = absolute->Sacl;
    parts.dacl = absolute->Dacl;
  }
  if (!(parts.control & SE_SACL_PRESENT))
    parts.sacl = nullptr;
  if (!(parts.control & SE_DACL_PRESENT))
    parts.dacl = nullptr;
  return parts;
}

// The absolute descriptor to change; self-relative ones are read-only here.
SECURITY_DESCRIPTOR* Writable(PSECURITY_DESCRIPTOR descriptor) {
  auto* absolute = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!absolute || absolute->Revision != SECURITY_DESCRIPTOR_REVISION ||
      (absolute->Control & SE_SELF_RELATIVE)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  return absolute;
}

void SetFlag(SECURITY_DESCRIPTOR* descriptor, SECURITY_DESCRIPTOR_CONTROL flag, BOOL on) {
  descriptor->Control = on ? (descriptor->Control | flag) : (descriptor->Control & ~flag);
}

// The control flags of a list: present, defaulted.
struct ListFlags {
  SECURITY_DESCRIPTOR_CONTROL present;
  SECURITY_DESCRIPTOR_CONTROL defaulted;
};
constexpr ListFlags kDaclFlags = {SE_DACL_PRESENT, SE_DACL_DEFAULTED};
constexpr ListFlags kSaclFlags = {SE_SACL_PRESENT, SE_SACL_DEFAULTED};

BOOL SetSid(PSECURITY_DESCRIPTOR descriptor,
            PSID SECURITY_DESCRIPTOR::*field,
            SECURITY_DESCRIPTOR_CONTROL defaulted_flag,
            PSID sid,
            BOOL defaulted) {
  auto* absolute = Writable(descriptor);
  if (!absolute)
    return FALSE;
  absolute->*field = sid;
  SetFlag(absolute, defaulted_flag, defaulted);
  return TRUE;
}

BOOL GetSid(PSECURITY_DESCRIPTOR descriptor,
            PSID Parts::*field,
            SECURITY_DESCRIPTOR_CONTROL defaulted_flag,
            PSID* sid,
            BOOL* defaulted) {
  auto parts = PartsOf(descriptor);
  if (!parts || !sid || !defaulted)
    return Refuse(ERROR_INVALID_SECURITY_DESCR);
  *sid = (*parts).*field;
  *defaulted = (parts->control & defaulted_flag) != 0;
  return TRUE;
}

BOOL SetList(PSECURITY_DESCRIPTOR descriptor,
             ACL* SECURITY_DESCRIPTOR::*field,
             ListFlags flags,
             BOOL present,
             ACL* acl,
             BOOL defaulted) {
  auto* absolute = Writable(descriptor);
  if (!absolute)
    return FALSE;
  absolute->*field = present ? acl : nullptr;
  SetFlag(absolute, flags.present, present);
  SetFlag(absolute, flags.defaulted, present && defaulted);
  return TRUE;
}

BOOL GetList(PSECURITY_DESCRIPTOR descriptor,
             ACL* Parts::*field,
             ListFlags flags,
             BOOL* present,
             ACL** acl,
             BOOL* defaulted) {
  auto parts = PartsOf(descriptor);
  if (!parts || !present || !acl || !defaulted)
    return Refuse(ERROR_INVALID_SECURITY_DESCR);
  *present = (parts->control & flags.present) != 0;
  *acl = (*parts).*field;
  *defaulted = (parts->control & flags.defaulted) != 0;
  return TRUE;
}

DWORD AclLength(const ACL* acl) {
  return acl ? acl->AclSize : 0;
}

const bool exported = [] {
  AddSystemExport("advapi32.dll", "SetSecurityDescriptorControl",
                  reinterpret_cast<FARPROC>(&SetSecurityDescriptorControl));
  return true;
}();

}  // namespace

BOOL InitializeAcl(ACL* acl, DWORD length, DWORD revision) {
  if (!acl || length < kAclHeader || length > 0xFFFF || revision < 2 || revision > 4)
    return Refuse(ERROR_INVALID_PARAMETER);
  acl->AclRevision = static_cast<BYTE>(revision);
  acl->Sbz1 = 0;
  acl->AclSize = static_cast<WORD>(length & ~3u);
  acl->AceCount = 0;
  acl->Sbz2 = 0;
  return TRUE;
}

BOOL IsValidAcl(ACL* acl) {
  return acl && acl->AclRevision >= 2 && acl->AclRevision <= 4 && acl->AclSize >= kAclHeader &&
         UsedAceBytes(acl).has_value();
}

BOOL AddAce(ACL* acl, DWORD revision, DWORD start_index, void* ace_list, DWORD length) {
  if (!IsValidAcl(acl) || !ace_list)
    return Refuse(ERROR_INVALID_PARAMETER);
  // Count the ACEs of the list, which must fill `length` exactly.
  WORD added = 0;
  for (DWORD offset = 0; offset < length; ++added) {
    ACE_HEADER header;
    if (offset + sizeof(header) > length)
      return Refuse(ERROR_INVALID_PARAMETER);
    std::memcpy(&header, static_cast<BYTE*>(ace_list) + offset, sizeof(header));
    if (header.AceSize < sizeof(header) || offset + header.AceSize > length)
      return Refuse(ERROR_INVALID_PARAMETER);
    offset += header.AceSize;
  }
  DWORD used = *UsedAceBytes(acl);
  if (kAclHeader + used + length > acl->AclSize)
    return Refuse(ERROR_ALLOTTED_SPACE_EXCEEDED);
  DWORD index = start_index > acl->AceCount ? acl->AceCount : start_index;
  BYTE* aces = reinterpret_cast<BYTE*>(acl) + kAclHeader;
  DWORD at = AceOffset(acl, index);
  std::memmove(aces + at + length, aces + at, used - at);
  std::memcpy(aces + at, ace_list, length);
  acl->AceCount = static_cast<WORD>(acl->AceCount + added);
  if (revision > acl->AclRevision)
    acl->AclRevision = static_cast<BYTE>(revision);
  return TRUE;
}

BOOL AddAccessAllowedAce(ACL* acl, DWORD revision, ACCESS_MASK mask, PSID sid) {
  return AddSimpleAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, mask, sid);
}

BOOL AddAccessDeniedAce(ACL* acl, DWORD revision, ACCESS_MASK mask, PSID sid) {
  return AddSimpleAce(acl, revision, ACCESS_DENIED_ACE_TYPE, mask, sid);
}

BOOL GetAce(ACL* acl, DWORD index, void** ace) {
  if (!IsValidAcl(acl) || !ace || index >= acl->AceCount)
    return Refuse(ERROR_INVALID_PARAMETER);
  *ace = reinterpret_cast<BYTE*>(acl) + kAclHeader + AceOffset(acl, index);
  return TRUE;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor || revision != SECURITY_DESCRIPTOR_REVISION)
    return Refuse(revision != SECURITY_DESCRIPTOR_REVISION ? ERROR_UNKNOWN_REVISION
                                                           : ERROR_INVALID_PARAMETER);
  *static_cast<SECURITY_DESCRIPTOR*>(descriptor) = SECURITY_DESCRIPTOR{};
  static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  auto parts = PartsOf(descriptor);
  if (!parts)
    return Refuse(ERROR_INVALID_SECURITY_DESCR);
  bool valid =
      (!parts->owner || IsValidSid(parts->owner)) && (!parts->group || IsValidSid(parts->group)) &&
      (!parts->dacl || IsValidAcl(parts->dacl)) && (!parts->sacl || IsValidAcl(parts->sacl));
  return valid ? TRUE : Refuse(ERROR_INVALID_SECURITY_DESCR);
}

DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR descriptor) {
  auto parts = PartsOf(descriptor);
  if (!parts)
    return 0;
  return kRelativeHeader + GetLengthSid(parts->owner) + GetLengthSid(parts->group) +
         AclLength(parts->sacl) + AclLength(parts->dacl);
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted) {
  return SetSid(descriptor, &SECURITY_DESCRIPTOR::Owner, SE_OWNER_DEFAULTED, owner, defaulted);
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner, BOOL* defaulted) {
  return GetSid(descriptor, &Parts::owner, SE_OWNER_DEFAULTED, owner, defaulted);
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted) {
  return SetSid(descriptor, &SECURITY_DESCRIPTOR::Group, SE_GROUP_DEFAULTED, group, defaulted);
}

BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID* group, BOOL* defaulted) {
  return GetSid(descriptor, &Parts::group, SE_GROUP_DEFAULTED, group, defaulted);
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor,
                               BOOL present,
                               ACL* dacl,
                               BOOL defaulted) {
  return SetList(descriptor, &SECURITY_DESCRIPTOR::Dacl, kDaclFlags, present, dacl, defaulted);
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor,
                               BOOL* present,
                               ACL** dacl,
                               BOOL* defaulted) {
  return GetList(descriptor, &Parts::dacl, kDaclFlags, present, dacl, defaulted);
}

BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor,
                               BOOL present,
                               ACL* sacl,
                               BOOL defaulted) {
  return SetList(descriptor, &SECURITY_DESCRIPTOR::Sacl, kSaclFlags, present, sacl, defaulted);
}

BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor,
                               BOOL* present,
                               ACL** sacl,
                               BOOL* defaulted) {
  return GetList(descriptor, &Parts::sacl, kSaclFlags, present, sacl, defaulted);
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                  SECURITY_DESCRIPTOR_CONTROL* control,
                                  DWORD* revision) {
  auto parts = PartsOf(descriptor);
  if (!parts || !control || !revision)
    return Refuse(ERROR_INVALID_SECURITY_DESCR);
  *control = parts->control;
  *revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                  SECURITY_DESCRIPTOR_CONTROL bits_of_interest,
                                  SECURITY_DESCRIPTOR_CONTROL bits_to_set) {
  auto* absolute = Writable(descriptor);
  if (!absolute)
    return FALSE;
  if ((bits_of_interest | bits_to_set) & ~kSettableControl)
    return Refuse(ERROR_INVALID_PARAMETER);
  absolute->Control =
      static_cast<WORD>((absolute->Control & ~bits_of_interest) | (bits_to_set & bits_of_interest));
  return TRUE;
}

BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute,
                        PSECURITY_DESCRIPTOR self_relative,
                        DWORD* length) {
  auto* source = static_cast<SECURITY_DESCRIPTOR*>(absolute);
  if (!length || !source || !IsValidSecurityDescriptor(absolute) ||
      (source->Control & SE_SELF_RELATIVE))
    return Refuse(ERROR_INVALID_SECURITY_DESCR);
  DWORD needed = GetSecurityDescriptorLength(absolute);
  if (!self_relative || *length < needed) {
    *length = needed;
    return Refuse(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* out = static_cast<BYTE*>(self_relative);
  std::memset(out, 0, needed);
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  auto control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(source->Control | SE_SELF_RELATIVE);
  std::memcpy(out + 2, &control, sizeof(control));
  DWORD next = kRelativeHeader;
  auto place = [&](const void* part, DWORD size, DWORD header_offset) {
    if (!part)
      return;
    std::memcpy(out + next, part, size);
    std::memcpy(out + header_offset, &next, sizeof(next));
    next += size;
  };
  place(source->Owner, GetLengthSid(source->Owner), 4);
  place(source->Group, GetLengthSid(source->Group), 8);
  place((control & SE_SACL_PRESENT) ? source->Sacl : nullptr, AclLength(source->Sacl), 12);
  place((control & SE_DACL_PRESENT) ? source->Dacl : nullptr, AclLength(source->Dacl), 16);
  *length = needed;
  return TRUE;
}

std::optional<std::vector<BYTE>> SelfRelativeCopy(PSECURITY_DESCRIPTOR descriptor) {
  auto parts = PartsOf(descriptor);
  if (!parts || !IsValidSecurityDescriptor(descriptor))
    return std::nullopt;
  SECURITY_DESCRIPTOR absolute{};
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  absolute.Control = static_cast<WORD>(parts->control & ~SE_SELF_RELATIVE);
  absolute.Owner = parts->owner;
  absolute.Group = parts->group;
  absolute.Sacl = parts->sacl;
  absolute.Dacl = parts->dacl;
  DWORD length = 0;
  MakeSelfRelativeSD(&absolute, nullptr, &length);
  std::vector<BYTE> bytes(length);
  if (!MakeSelfRelativeSD(&absolute, bytes.data(), &length))
    return std::nullopt;
  return bytes;
}

}  // namespace win

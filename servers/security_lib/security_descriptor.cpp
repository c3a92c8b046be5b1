/*
 * Keeps the parts of a Windows security descriptor as editable values and converts them from and
 * to the raw form. Parse takes a raw descriptor apart into the members; Build does the reverse and
 * returns an absolute descriptor, whose pointers lead into the buffers of the two lists and to the
 * SIDs of owner and group. FreeRaw, Parse, assignment and the next Build end the life of that
 * result. The setters change members alone, so a change reaches Windows with the next Build.
 */
#include "servers/security_lib/security_descriptor.h"

#include "platform/win/library.h"
#include "platform/win/security_descriptor.h"

namespace {

// Bits 8 to 13: the auto-inherit-required, auto-inherited and protected bits of DACL and SACL. A
// control word of 0x9404 masked with this leaves 0x1400, an auto-inherited and protected DACL.
constexpr win::WORD kInheritanceBits = 0x3F00;

using SetControlFunction = win::BOOL (*)(win::PSECURITY_DESCRIPTOR,
                                         win::SECURITY_DESCRIPTOR_CONTROL,
                                         win::SECURITY_DESCRIPTOR_CONTROL);

}  // namespace

SecurityDescriptor::SecurityDescriptor(const void* raw) {
  Parse(raw);
}

SecurityDescriptor::SecurityDescriptor(const SecurityDescriptor& other) {
  *this = other;
}

SecurityDescriptor& SecurityDescriptor::operator=(const SecurityDescriptor& other) {
  if (this == &other)
    return *this;
  // raw_ is not taken from `other`, as a built descriptor points into the lists of the object that
  // built it. The old buffer here goes too, since it describes the former contents.
  FreeRaw();
  dacl_ = other.dacl_;
  sacl_ = other.sacl_;
  group_ = other.group_;
  owner_ = other.owner_;
  dacl_defaulted_ = other.dacl_defaulted_;
  group_defaulted_ = other.group_defaulted_;
  owner_defaulted_ = other.owner_defaulted_;
  sacl_defaulted_ = other.sacl_defaulted_;
  control_ = other.control_;
  return *this;
}

// Owner and group are not asked: Build leaves out either one when it is invalid.
bool SecurityDescriptor::IsValid() const {
  return dacl_.IsValid() && sacl_.IsValid();
}

void* SecurityDescriptor::Build() {
  FreeRaw();
  raw_.assign(sizeof(win::SECURITY_DESCRIPTOR), 0);
  void* descriptor = raw_.data();
  win::InitializeSecurityDescriptor(descriptor, win::SECURITY_DESCRIPTOR_REVISION);
  if (owner_.IsValid())
    win::SetSecurityDescriptorOwner(descriptor, const_cast<win::BYTE*>(owner_.GetSid()),
                                    owner_defaulted_);
  if (group_.IsValid())
    win::SetSecurityDescriptorGroup(descriptor, const_cast<win::BYTE*>(group_.GetSid()),
                                    group_defaulted_);
  // A null list is left out of the descriptor, whereas a list that fails to build ends the whole
  // build: the caller gets null rather than a descriptor lacking a list it had.
  if (!dacl_.IsNull()) {
    auto* acl = const_cast<win::ACL*>(dacl_.Build());
    if (!acl)
      return nullptr;
    win::SetSecurityDescriptorDacl(descriptor, win::TRUE, acl, dacl_defaulted_);
  }
  if (!sacl_.IsNull()) {
    auto* acl = const_cast<win::ACL*>(sacl_.Build());
    if (!acl)
      return nullptr;
    win::SetSecurityDescriptorSacl(descriptor, win::TRUE, acl, sacl_defaulted_);
  }
  // Older systems lack the call: their descriptors then go without the inheritance bits.
  if (win::HMODULE advapi = win::LoadLibrary("Advapi32.dll")) {
    auto set_control = reinterpret_cast<SetControlFunction>(
        win::GetProcAddress(advapi, "SetSecurityDescriptorControl"));
    // The first mask names the bits to change, the second their values, so a bit that is zero in
    // control_ is cleared too. The present and defaulted bits come from the calls above.
    if (set_control)
      set_control(descriptor, kInheritanceBits, control_ & kInheritanceBits);
    win::FreeLibrary(advapi);
  }
  return descriptor;
}

void SecurityDescriptor::SetDacl(const AccessControlList& dacl) {
  dacl_ = dacl;
  dacl_defaulted_ = false;
}

// Edits through the reference leave dacl_defaulted_ as it was; SetDacl clears it.
AccessControlList& SecurityDescriptor::GetDacl() {
  return dacl_;
}

void SecurityDescriptor::SetRightsMapping(const AccessRightsMapping& mapping) {
  dacl_.SetRightsMapping(mapping);
  sacl_.SetRightsMapping(mapping);
}

const AccessRightsMapping& SecurityDescriptor::GetRightsMapping() const {
  return dacl_.GetRightsMapping();
}

void SecurityDescriptor::SetGroup(const SecurityIdentifier& group) {
  group_ = group;
  group_defaulted_ = false;
}

const SecurityIdentifier& SecurityDescriptor::GetGroup() const {
  return group_;
}

void SecurityDescriptor::SetOwner(const SecurityIdentifier& owner) {
  owner_ = owner;
  owner_defaulted_ = false;
}

const SecurityIdentifier& SecurityDescriptor::GetOwner() const {
  return owner_;
}

void SecurityDescriptor::SetSacl(const AccessControlList& sacl) {
  sacl_ = sacl;
  sacl_defaulted_ = false;
}

AccessControlList& SecurityDescriptor::GetSacl() {
  return sacl_;
}

void SecurityDescriptor::FreeRaw() {
  raw_.clear();
  dacl_.FreeRaw();
  sacl_.FreeRaw();
}

void SecurityDescriptor::Parse(const void* raw) {
  // The members go back to the empty state first, so a null `raw`, or a part the descriptor lacks,
  // leaves no remains of the previous contents.
  FreeRaw();
  dacl_.SetFromRaw(nullptr);
  sacl_.SetFromRaw(nullptr);
  owner_ = group_ = SecurityIdentifier();
  dacl_defaulted_ = group_defaulted_ = owner_defaulted_ = sacl_defaulted_ = true;
  control_ = 0;
  if (!raw)
    return;
  auto* descriptor = const_cast<void*>(raw);
  win::PSID sid = nullptr;
  win::BOOL defaulted = win::FALSE;
  // Without an owner the call still succeeds, with a null SID, which gives an invalid identifier.
  // The group below works alike.
  if (win::GetSecurityDescriptorOwner(descriptor, &sid, &defaulted)) {
    owner_ = SecurityIdentifier(static_cast<const void*>(sid));
    owner_defaulted_ = defaulted;
  }
  if (win::GetSecurityDescriptorGroup(descriptor, &sid, &defaulted)) {
    group_ = SecurityIdentifier(static_cast<const void*>(sid));
    group_defaulted_ = defaulted;
  }
  win::BOOL present = win::FALSE;
  win::ACL* acl = nullptr;
  if (win::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl) {
    dacl_.SetFromRaw(acl);
    dacl_defaulted_ = defaulted;
  }
  if (win::GetSecurityDescriptorSacl(descriptor, &present, &acl, &defaulted) && present && acl) {
    sacl_.SetFromRaw(acl);
    sacl_defaulted_ = defaulted;
  }
  win::SECURITY_DESCRIPTOR_CONTROL control = 0;
  win::DWORD revision = 0;
  if (win::GetSecurityDescriptorControl(descriptor, &control, &revision))
    control_ = control;
}

void SecurityDescriptor::SetControlBits(bool on, win::WORD bits) {
  // ~bits is an int, hence the cast back. With control_ 0x1400 and bits 0x0400, off gives 0x1000
  // and on leaves 0x1400.
  control_ = static_cast<win::WORD>(on ? control_ | bits : control_ & ~bits);
}

void SecurityDescriptor::SetDaclAutoInheritRequired(bool on) {
  SetControlBits(on, win::SE_DACL_AUTO_INHERIT_REQ);
}

void SecurityDescriptor::SetDaclAutoInherited(bool on) {
  SetControlBits(on, win::SE_DACL_AUTO_INHERITED);
}

void SecurityDescriptor::SetDaclProtected(bool on) {
  SetControlBits(on, win::SE_DACL_PROTECTED);
}

bool SecurityDescriptor::IsDaclAutoInheritRequired() const {
  return control_ & win::SE_DACL_AUTO_INHERIT_REQ;
}

bool SecurityDescriptor::IsDaclAutoInherited() const {
  return control_ & win::SE_DACL_AUTO_INHERITED;
}

bool SecurityDescriptor::IsDaclProtected() const {
  return control_ & win::SE_DACL_PROTECTED;
}

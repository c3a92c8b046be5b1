/*
 * Keeps one access-control entry as separate fields and converts between them and the raw Windows
 * layout. SetFromRaw splits a raw entry into type, flags, mask and identifier, the setters change
 * those fields, and Build packs them into a buffer the entry owns. Setters don't touch that
 * buffer, so a changed entry has to be built again before its raw bytes show the change.
 */
#include "servers/security_lib/access_control_entry.h"

#include <cstring>

#include "platform/win/security_descriptor.h"

namespace {

constexpr win::BYTE kAuditBits = 0xE0;
constexpr win::BYTE kInheritBits = 0x1F;
constexpr std::size_t kHeaderAndMask = 8;
constexpr std::size_t kRawSize = kHeaderAndMask + win::SECURITY_MAX_SID_SIZE;  // 76 bytes

}  // namespace

// Leaves next_ null and raw_ empty, so the copy neither links into the source's list nor shares
// its buffer.
AccessControlEntry::AccessControlEntry(const AccessControlEntry& other)
    : type_(other.type_),
      flags_(other.flags_),
      mask_(other.mask_),
      identifier_(other.identifier_) {}

bool AccessControlEntry::IsValid() const {
  return identifier_.IsValid();
}

const win::BYTE* AccessControlEntry::Build() {
  if (!IsValid())
    return nullptr;
  // Room for the largest SID, though the size field counts only the bytes used: a 12-byte SID
  // gives 8 + 12 = 20.
  raw_.assign(kRawSize, 0);
  win::WORD size = GetSize();
  raw_[0] = type_;
  raw_[1] = flags_;
  std::memcpy(raw_.data() + 2, &size, sizeof(size));
  std::memcpy(raw_.data() + 4, &mask_, sizeof(mask_));
  std::memcpy(raw_.data() + kHeaderAndMask, identifier_.GetSid(), identifier_.GetLength());
  return raw_.data();
}

void AccessControlEntry::SetAuditFlags(win::BYTE flags) {
  // Replaces the top three bits and keeps the inheritance bits: flags 0x43 set with 0x80 become
  // 0x03 | 0x80 = 0x83.
  flags_ = static_cast<win::BYTE>((flags_ & ~kAuditBits) | (flags & kAuditBits));
}

win::BYTE AccessControlEntry::GetAuditFlags() const {
  return flags_ & kAuditBits;
}

void AccessControlEntry::SetInheritFlags(win::BYTE flags) {
  flags_ = static_cast<win::BYTE>((flags_ & ~kInheritBits) | (flags & kInheritBits));
}

win::BYTE AccessControlEntry::GetInheritFlags() const {
  return flags_ & kInheritBits;
}

void AccessControlEntry::SetNext(AccessControlEntry* next) {
  next_ = next;
}

AccessControlEntry* AccessControlEntry::GetNext() const {
  return next_;
}

void AccessControlEntry::SetMask(win::ACCESS_MASK mask) {
  mask_ = mask;
}

win::ACCESS_MASK AccessControlEntry::GetMask() const {
  return mask_;
}

void AccessControlEntry::SetIdentifier(const SecurityIdentifier& identifier) {
  identifier_ = identifier;
}

const SecurityIdentifier& AccessControlEntry::GetIdentifier() const {
  return identifier_;
}

void AccessControlEntry::SetType(win::BYTE type) {
  type_ = type;
}

win::BYTE AccessControlEntry::GetType() const {
  return type_;
}

void AccessControlEntry::SetFromRaw(const void* raw) {
  if (!raw) {
    type_ = flags_ = 0;
    mask_ = 0;
    identifier_ = SecurityIdentifier();
    return;
  }
  const auto* bytes = static_cast<const win::BYTE*>(raw);
  type_ = bytes[0];
  flags_ = bytes[1];
  std::memcpy(&mask_, bytes + 4, sizeof(mask_));
  identifier_ = SecurityIdentifier(static_cast<const void*>(bytes + kHeaderAndMask));
}

win::WORD AccessControlEntry::GetSize() const {
  return static_cast<win::WORD>(kHeaderAndMask + identifier_.GetLength());
}

/*
 * Lays out this machine's description as a request or reply datagram and reads one back from
 * received bytes. Both writing constructors size the buffer from the texts and share WriteMachine;
 * the kinds differ in where their offset table and texts start. On a received block IsValid must
 * succeed before the other readers are used, since it proves that the fixed fields and texts lie
 * inside the buffer.
 */
#include "deploy/locator/finder/locator_info_command_block.h"

#include <cstring>

namespace locator {
namespace {

// Leaves out the literal's closing zero: 27 characters, so the first text after the signature
// starts at offset 28.
constexpr std::int32_t kSignatureLength = sizeof kLocatorSignature - 1;
constexpr std::int32_t kTrailer = 3;

// The block's length for the texts of `machine` after a text area at `texts`.
std::int32_t LengthFor(const MachineRecord& machine, std::int32_t texts) {
  // Each + 1 is a text's closing zero. A request with user "ann", computer "PC1" and organization
  // "Acme" takes 204 + 28 + 4 + 4 + 5 + 3 = 248 bytes.
  return texts + kSignatureLength + 1 + static_cast<std::int32_t>(machine.GetUserName().size()) +
         1 + static_cast<std::int32_t>(machine.GetComputerName().size()) + 1 +
         static_cast<std::int32_t>(machine.GetOrganization().size()) + 1 + kTrailer;
}

}  // namespace

LocatorInfoCommandBlock::LocatorInfoCommandBlock(std::int16_t code,
                                                 std::int32_t network_version,
                                                 std::uint32_t role,
                                                 const MachineRecord& machine,
                                                 std::uint32_t reserved)
    : CommandBlock(LengthFor(machine, kRequestTexts)) {
  SetKind(kRequestKind);
  WriteMachine(code, network_version, role, machine, kRequestOffsets, kRequestTexts);
  WriteUInt32(kReservedOffset, reserved);
}

LocatorInfoCommandBlock::LocatorInfoCommandBlock(std::int16_t code,
                                                 std::int32_t network_version,
                                                 std::uint32_t role,
                                                 const MachineRecord& machine,
                                                 bool install_needed)
    : CommandBlock(LengthFor(machine, kReplyTexts)) {
  SetKind(kReplyKind);
  WriteMachine(code, network_version, role, machine, kReplyOffsets, kReplyTexts);
  WriteUInt32(kInstallNeededOffset, install_needed ? 1 : 0);
}

LocatorInfoCommandBlock::LocatorInfoCommandBlock(std::uint8_t* buffer, std::int32_t length)
    : CommandBlock(buffer, length, true) {}

void LocatorInfoCommandBlock::WriteMachine(std::int16_t code,
                                           std::int32_t network_version,
                                           std::uint32_t role,
                                           const MachineRecord& machine,
                                           std::int32_t offsets,
                                           std::int32_t texts) {
  SetType(kAdministrativeBlock);
  WriteUInt16(kCodeOffset, static_cast<std::uint16_t>(code));
  WriteUInt32(kVersionOffset, static_cast<std::uint32_t>(network_version));
  std::memcpy(GetBuffer() + kVersionInfoOffset, &machine.GetVersionInfo(),
              sizeof(win::OSVERSIONINFOA));
  WriteUInt32(kRoleOffset, role);
  const std::string* fields[] = {&machine.GetUserName(), &machine.GetComputerName(),
                                 &machine.GetOrganization()};
  std::memcpy(GetBuffer() + texts, kLocatorSignature, kSignatureLength);
  // Offsets count from the start of the text area, not of the block: user "ann" and computer "PC1"
  // give 28, 32 and 36.
  std::int32_t offset = kSignatureLength + 1;
  for (int i = 0; i < 3; ++i) {
    WriteUInt16(offsets + 2 * i, static_cast<std::uint16_t>(offset));
    // Only the characters are copied. The step of size + 1 skips the closing zero, so that byte
    // must already be zero in the buffer.
    std::memcpy(GetBuffer() + texts + offset, fields[i]->data(), fields[i]->size());
    offset += static_cast<std::int32_t>(fields[i]->size()) + 1;
  }
}

// Every kind but a request gets the reply layout, so the kind has to be checked before the result
// means anything.
std::int32_t LocatorInfoCommandBlock::OffsetsAt() const {
  return GetKind() == kRequestKind ? kRequestOffsets : kReplyOffsets;
}

std::int32_t LocatorInfoCommandBlock::TextsAt() const {
  return GetKind() == kRequestKind ? kRequestTexts : kReplyTexts;
}

bool LocatorInfoCommandBlock::TextAt(std::int64_t offset, std::string* text) const {
  const std::int64_t start = TextsAt() + offset;
  // Also keeps the length passed to memchr at 1 or more. An offset that points straight at a zero
  // byte gives an empty text, which is valid.
  if (!Contains(start, 1))
    return false;
  const auto* begin = GetBuffer() + start;
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, GetLength() - start));
  if (!end)
    return false;
  text->assign(reinterpret_cast<const char*>(begin), end - begin);
  return true;
}

bool LocatorInfoCommandBlock::IsValid() const {
  // The order matters: the header is checked before type and kind are read, and the kind before
  // TextsAt() picks 204 or 208 as the least length, which also covers the code field and the
  // offset table.
  if (!GetBuffer() || !Contains(0, kBlockHeaderSize) || GetType() != kAdministrativeBlock ||
      (GetKind() != kRequestKind && GetKind() != kReplyKind) || !Contains(0, TextsAt()) ||
      GetCode() != 0)
    return false;
  std::string text;
  if (!TextAt(0, &text) || text != kLocatorSignature)
    return false;
  for (int i = 0; i < 3; ++i) {
    if (!TextAt(ReadUInt16(OffsetsAt() + 2 * i), &text))
      return false;
  }
  return true;
}

bool LocatorInfoCommandBlock::IsInstallNeeded() const {
  // The kind is tested first because this field's four bytes at 196 run into a request's offset
  // table at 198.
  return GetKind() == kReplyKind && (ReadUInt32(kInstallNeededOffset) & 1) != 0;
}

MachineRecord LocatorInfoCommandBlock::GetMachine() const {
  std::string texts[3];
  for (int i = 0; i < 3; ++i)
    TextAt(ReadUInt16(OffsetsAt() + 2 * i), &texts[i]);
  win::OSVERSIONINFOA version{};
  if (Contains(kVersionInfoOffset, sizeof version))
    std::memcpy(&version, GetBuffer() + kVersionInfoOffset, sizeof version);
  // The datagram's order is user, computer, organization; the constructor takes computer,
  // organization, user.
  return MachineRecord(texts[1], texts[2], texts[0], version);
}

}  // namespace locator

// The machine locator's datagram: a command block of type 0 whose request (kind 0) or reply
// (kind 1) describes the sender's machine. The texts follow the fixed fields: the signature, the
// user name, the computer name and the organization, each ending in a zero byte, then three zero
// bytes. Its signature and block type keep it apart from the engine's own discovery datagrams.
#ifndef DEPLOY_LOCATOR_FINDER_LOCATOR_INFO_COMMAND_BLOCK_H_
#define DEPLOY_LOCATOR_FINDER_LOCATOR_INFO_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>

#include "deploy/locator/finder/machine_record.h"
#include "engine/network/command_block.h"

namespace locator {

inline constexpr char kLocatorSignature[] = "KYVFinder - Talvora Systems";

class LocatorInfoCommandBlock : public CommandBlock {
 public:
  static constexpr std::int32_t kCodeOffset = 32;
  static constexpr std::int32_t kVersionOffset = 36;
  static constexpr std::int32_t kVersionInfoOffset = 40;
  static constexpr std::int32_t kRoleOffset = 188;
  static constexpr std::int32_t kReservedOffset = 192;
  static constexpr std::int32_t kInstallNeededOffset = 196;
  // Where each kind's three text offsets and its texts begin.
  static constexpr std::int32_t kRequestOffsets = 198;
  static constexpr std::int32_t kRequestTexts = 204;
  static constexpr std::int32_t kReplyOffsets = 202;
  static constexpr std::int32_t kReplyTexts = 208;

  // A request.
  LocatorInfoCommandBlock(std::int16_t code,
                          std::int32_t network_version,
                          std::uint32_t role,
                          const MachineRecord& machine,
                          std::uint32_t reserved);
  // A reply.
  LocatorInfoCommandBlock(std::int16_t code,
                          std::int32_t network_version,
                          std::uint32_t role,
                          const MachineRecord& machine,
                          bool install_needed);
  // A received datagram of `length` bytes (the buffer from new[], taken over).
  LocatorInfoCommandBlock(std::uint8_t* buffer, std::int32_t length);

  // A request or reply of block type 0 and code 0, with the signature first in its text area and
  // every text ending inside the bytes received.
  bool IsValid() const override;

  std::int16_t GetCode() const { return static_cast<std::int16_t>(ReadUInt16(kCodeOffset)); }
  std::int32_t GetNetworkVersion() const {
    return static_cast<std::int32_t>(ReadUInt32(kVersionOffset));
  }
  std::uint32_t GetRole() const { return ReadUInt32(kRoleOffset); }
  // A reply's bit 0 of the install-needed field.
  bool IsInstallNeeded() const;
  // The sender's names and version block; no address, flag clear. For a valid block only.
  MachineRecord GetMachine() const;

 private:
  // The fixed fields both kinds share and the texts; `offsets` and `texts` are the kind's.
  void WriteMachine(std::int16_t code,
                    std::int32_t network_version,
                    std::uint32_t role,
                    const MachineRecord& machine,
                    std::int32_t offsets,
                    std::int32_t texts);
  std::int32_t OffsetsAt() const;
  std::int32_t TextsAt() const;
  // The zero-ended text `offset` bytes into the text area; false when it does not end inside the
  // block.
  bool TextAt(std::int64_t offset, std::string* text) const;
};

}  // namespace locator

#endif  // DEPLOY_LOCATOR_FINDER_LOCATOR_INFO_COMMAND_BLOCK_H_

// The machine-information block (block type 1): how one engine introduces itself to another
// (user, computer, organization, Windows version, network version, role and, optionally, the
// connection password in enciphered form) and how the other answers. The same request and reply
// are the discovery datagram and its answer. Every such block carries the signature text at the
// position its own fields name, and the sender's network version in header word 7.
#ifndef ENGINE_NETWORK_MACHINE_INFO_COMMAND_BLOCK_H_
#define ENGINE_NETWORK_MACHINE_INFO_COMMAND_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/command_block.h"
#include "platform/win/system_info.h"

inline constexpr char kMachineInfoSignature[] = "QUOR - Talvora Systems";

class MachineInfoCommandBlock : public CommandBlock {
 public:
  enum RequestCode : std::uint16_t {
    kMachineInfoRequest = 0,
    kNeedPasswordRequest = 1,
    kCheckPasswordRequest = 2,
    kMachineConnectionRequest = 3,
    kMachineConnectionRequestError = 4,
    kCancelRequest = 5,
  };
  enum ReplyCode : std::uint32_t {
    kMachineInfoReply = 0,
    kNeedPasswordReply = 1,
    kCheckPasswordReply = 2,
    kCancelReply = 3,
    kInvalidVersionReply = 4,
  };
  // The sender's role.
  enum Role : std::uint32_t {
    kAskingRole = 0,
    kServingRole = 1,
  };

  // Offsets of the fixed fields.
  static constexpr std::int32_t kCodeOffset = 32;
  static constexpr std::int32_t kVersionOffset = 36;
  static constexpr std::int32_t kVersionInfoOffset = 40;
  static constexpr std::int32_t kRoleOffset = 188;
  static constexpr std::int32_t kStringsAreaOffset = 192;
  static constexpr std::int32_t kSignatureOffset = 196;
  static constexpr std::int32_t kUserOffset = 198;
  static constexpr std::int32_t kComputerOffset = 200;
  static constexpr std::int32_t kOrganizationOffset = 202;
  static constexpr std::int32_t kPasswordLengthOffset = 204;
  static constexpr std::int32_t kDesFormLengthOffset = 208;
  static constexpr std::int32_t kPasswordOffset = 212;
  static constexpr std::int32_t kKeyOffset = 214;
  static constexpr std::int32_t kRequestStrings = 216;
  static constexpr std::int32_t kReplyStrings = 204;
  static constexpr std::int32_t kShortRequestSize = 37;
  static constexpr std::int32_t kKeySize = 8;

  // A full request; `key` and `password` are empty without a password.
  MachineInfoCommandBlock(std::uint16_t code,
                          std::int32_t network_version,
                          std::uint32_t role,
                          const std::string& user,
                          const std::string& computer,
                          const std::string& organization,
                          const win::OSVERSIONINFOA& version_info,
                          const std::vector<std::uint8_t>& key,
                          const std::vector<std::uint8_t>& password,
                          std::uint32_t des_form_length);
  // A full reply.
  MachineInfoCommandBlock(std::uint32_t code,
                          std::int32_t network_version,
                          std::uint32_t role,
                          const std::string& user,
                          const std::string& computer,
                          const std::string& organization,
                          const win::OSVERSIONINFOA& version_info);
  // A short request, carrying this engine's network version in the header.
  explicit MachineInfoCommandBlock(std::uint16_t code);
  // A short reply.
  MachineInfoCommandBlock(std::uint32_t code, std::int32_t network_version);
  // A received block.
  MachineInfoCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  // This machine's full reply of code 0 in `role`, with this engine's network version.
  static MachineInfoCommandBlock ThisMachineReply(std::uint32_t role);

  // The signature lies where the block's kind and code say, and every field its kind and code
  // carry lies inside the block.
  bool IsValid() const override;
  void Dump(Log* log, const std::string& prefix) const override;

  bool IsRequest() const { return GetKind() == kRequestKind; }
  std::uint16_t GetRequestCode() const { return ReadUInt16(kCodeOffset); }
  std::uint32_t GetReplyCode() const { return ReadUInt32(kCodeOffset); }
  std::int32_t GetNetworkVersion() const;
  std::uint32_t GetRole() const { return ReadUInt32(kRoleOffset); }
  // The 148-byte version record; zeros when the block has none.
  win::OSVERSIONINFOA GetVersionInfo() const;
  // Texts of the strings area; empty when the block has none.
  std::string GetSignature() const;
  std::string GetUserName() const;
  std::string GetComputerName() const;
  std::string GetOrganization() const;
  std::vector<std::uint8_t> GetKey() const;
  std::vector<std::uint8_t> GetPassword() const;
  std::uint32_t GetDesFormLength() const { return ReadUInt32(kDesFormLengthOffset); }

  // An accepted connection request (serving side) or the accepting reply (asking side).
  bool IsAcceptance() const;
  // The connection result a handshake block that is no acceptance stands for.
  std::int32_t GetRefusalResult() const;

  // A class name and "::", the heading of a block dump.
  static std::string GetClassLogPrefix(const char* class_name) {
    return std::string(class_name) + "::";
  }

 private:
  // The fields a full request and a full reply share, and the four texts at `strings_area`; the
  // offset in that area after the texts.
  std::uint16_t WriteFullLayout(std::int32_t network_version,
                                std::uint32_t role,
                                const std::string& user,
                                const std::string& computer,
                                const std::string& organization,
                                const win::OSVERSIONINFOA& version_info,
                                std::int32_t strings_area);
  // Position of the signature for the block's kind and code; -1 for codes without one.
  std::int64_t SignaturePosition() const;
  // Start of the strings area of a full request or reply.
  std::int64_t StringsArea() const;
  // The zero-ended text at `position`; false when it does not end inside the block.
  bool TextAt(std::int64_t position, std::string* text) const;
  bool HasValidPassword() const;
};

#endif  // ENGINE_NETWORK_MACHINE_INFO_COMMAND_BLOCK_H_

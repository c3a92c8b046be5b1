/*
 * Builds, checks and reads the blocks with which two engines introduce themselves and accept or
 * refuse each other. Full requests and replies share one layout: fixed fields hold offsets into a
 * strings area, whose own start is stored relative to the code field. Constructors size the buffer
 * first and fill it afterwards, so a size constant and the writes must change together. For a
 * received block, IsValid looks up the signature by kind and code and, for an acceptance, checks
 * the texts and password too. GetRefusalResult turns the other handshake codes into a Machine
 * connection result.
 */
#include "engine/network/machine_info_command_block.h"

#include <cstring>

#include "engine/network/machine.h"
#include "engine/network/network_globals.h"
#include "shared/logs/log.h"
#include "shared/time/operating_system_info.h"

namespace {

constexpr std::int32_t kSignatureLength = sizeof kMachineInfoSignature - 1;
// Each block ends with three zero bytes.
constexpr std::int32_t kTrailer = 3;

// Counts characters only; the four ending zeros are part of the constructors' constants 223 and
// 211.
std::int32_t TextsLength(const std::string& user,
                         const std::string& computer,
                         const std::string& organization) {
  return kSignatureLength +
         static_cast<std::int32_t>(user.size() + computer.size() + organization.size());
}

const char* RequestName(std::uint16_t code) {
  // The code is the index, so the order must follow RequestCode. A received code can be any 16-bit
  // number, hence the bound below.
  static const char* const kNames[] = {
      "MachineInfoRequest",       "NeedPasswordRequest",           "CheckPasswordRequest",
      "MachineConnectionRequest", "MachineConnectionRequestError", "CancelRequest",
  };
  return code < std::size(kNames) ? kNames[code] : "unknown request";
}

const char* ReplyName(std::uint32_t code) {
  // Indexed by ReplyCode in the same way: a new code needs its name at the matching place.
  static const char* const kNames[] = {
      "MachineInfoReply", "NeedPasswordReply",   "CheckPasswordReply",
      "CancelReply",      "InvalidVersionReply",
  };
  return code < std::size(kNames) ? kNames[code] : "unknown reply";
}

}  // namespace

// The constant 223 is the 216 bytes before the strings, four ending zeros and the three-byte
// trailer. With the 22-character signature, texts of 3, 4 and 5 characters, an 8-byte key and a
// 16-byte password, the block takes 22 + 12 + 24 + 223 = 281 bytes.
MachineInfoCommandBlock::MachineInfoCommandBlock(std::uint16_t code,
                                                 std::int32_t network_version,
                                                 std::uint32_t role,
                                                 const std::string& user,
                                                 const std::string& computer,
                                                 const std::string& organization,
                                                 const win::OSVERSIONINFOA& version_info,
                                                 const std::vector<std::uint8_t>& key,
                                                 const std::vector<std::uint8_t>& password,
                                                 std::uint32_t des_form_length)
    : CommandBlock(TextsLength(user, computer, organization) +
                   static_cast<std::int32_t>(key.size() + password.size()) + 223) {
  SetType(kMachineInfoBlock);
  SetKind(kRequestKind);
  WriteUInt16(kCodeOffset, code);
  // The result is the first free offset after the texts; the password goes there and the key right
  // behind it.
  std::uint16_t at = WriteFullLayout(network_version, role, user, computer, organization,
                                     version_info, kRequestStrings);
  std::uint8_t* strings = GetBuffer() + kRequestStrings;
  WriteUInt32(kPasswordLengthOffset, static_cast<std::uint32_t>(password.size()));
  WriteUInt32(kDesFormLengthOffset, des_form_length);
  WriteUInt16(kPasswordOffset, at);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!password.empty())
    std::memcpy(strings + at, password.data(), password.size());
  at = static_cast<std::uint16_t>(at + password.size());
  WriteUInt16(kKeyOffset, at);
  if (!key.empty())
    std::memcpy(strings + at, key.data(), key.size());
}

// A reply has no password fields, so its strings start at 204 and the constant is 204 + 4 + 3 =
// 211.
MachineInfoCommandBlock::MachineInfoCommandBlock(std::uint32_t code,
                                                 std::int32_t network_version,
                                                 std::uint32_t role,
                                                 const std::string& user,
                                                 const std::string& computer,
                                                 const std::string& organization,
                                                 const win::OSVERSIONINFOA& version_info)
    : CommandBlock(TextsLength(user, computer, organization) + 211) {
  SetType(kMachineInfoBlock);
  SetKind(kReplyKind);
  WriteUInt16(kCodeOffset, static_cast<std::uint16_t>(code));
  WriteFullLayout(network_version, role, user, computer, organization, version_info, kReplyStrings);
}

std::uint16_t MachineInfoCommandBlock::WriteFullLayout(std::int32_t network_version,
                                                       std::uint32_t role,
                                                       const std::string& user,
                                                       const std::string& computer,
                                                       const std::string& organization,
                                                       const win::OSVERSIONINFOA& version_info,
                                                       std::int32_t strings_area) {
  // The version is written twice, to the header word and to the body; the member GetNetworkVersion
  // reads the body's copy.
  SetWord(7, network_version);
  WriteUInt32(kVersionOffset, static_cast<std::uint32_t>(network_version));
  std::memcpy(GetBuffer() + kVersionInfoOffset, &version_info, sizeof version_info);
  WriteUInt32(kRoleOffset, role);
  // Stored relative to the code field: 216 - 32 = 184 for a request, 204 - 32 = 172 for a reply.
  // StringsArea adds the 32 back.
  WriteUInt32(kStringsAreaOffset, static_cast<std::uint32_t>(strings_area - kCodeOffset));
  std::uint8_t* strings = GetBuffer() + strings_area;
  std::uint16_t at = 0;
  const std::pair<std::int32_t, const std::string*> texts[] = {
      {kUserOffset, &user}, {kComputerOffset, &computer}, {kOrganizationOffset, &organization}};
  const std::string signature = kMachineInfoSignature;
  WriteUInt16(kSignatureOffset, at);
  std::memcpy(strings, signature.c_str(), signature.size() + 1);
  at = static_cast<std::uint16_t>(signature.size() + 1);
  // Each text is copied with its ending zero, which TextAt needs to find the end. The signature
  // fills offsets 0 to 22, so the user starts at 23, and a user name of 3 characters puts the
  // computer at 27. Offsets are 16 bits wide, so the area has to stay below 65536 bytes.
  for (const auto& [field, text] : texts) {
    WriteUInt16(field, at);
    std::memcpy(strings + at, text->c_str(), text->size() + 1);
    at = static_cast<std::uint16_t>(at + text->size() + 1);
  }
  return at;
}

MachineInfoCommandBlock::MachineInfoCommandBlock(std::uint16_t code)
    : CommandBlock(kShortRequestSize) {
  SetType(kMachineInfoBlock);
  SetKind(kRequestKind);
  // The leading :: matters: the plain name would be the member, which reads the version out of
  // this block's body.
  SetWord(7, ::GetNetworkVersion());
  WriteUInt16(kCodeOffset, code);
}

// The size is 46 bytes up to the signature, its 22 characters and ending zero, and the trailer: 72
// bytes.
MachineInfoCommandBlock::MachineInfoCommandBlock(std::uint32_t code, std::int32_t network_version)
    : CommandBlock(46 + kSignatureLength + 1 + kTrailer) {
  SetType(kMachineInfoBlock);
  SetKind(kReplyKind);
  SetWord(7, network_version);
  WriteUInt32(kCodeOffset, code);
  WriteUInt32(kVersionOffset, static_cast<std::uint32_t>(network_version));
  // SignaturePosition adds these two fields to the code offset: 32 + 14 + 0 = 46, where the
  // signature is copied below.
  WriteUInt32(40, 14);
  WriteUInt16(44, 0);
  std::memcpy(GetBuffer() + 46, kMachineInfoSignature, kSignatureLength + 1);
}

// Checks nothing itself; IsValid has to judge the received bytes.
MachineInfoCommandBlock::MachineInfoCommandBlock(std::uint8_t* buffer,
                                                 std::int32_t length,
                                                 bool owner)
    : CommandBlock(buffer, length, owner) {}

MachineInfoCommandBlock MachineInfoCommandBlock::ThisMachineReply(std::uint32_t role) {
  return MachineInfoCommandBlock(static_cast<std::uint32_t>(kMachineInfoReply),
                                 ::GetNetworkVersion(), role, GetLocalUserName(),
                                 GetLocalComputerName(), GetRegisteredOrganization(),
                                 OperatingSystemInfo().GetVersionInfo());
}

std::int32_t MachineInfoCommandBlock::GetNetworkVersion() const {
  return static_cast<std::int32_t>(ReadUInt32(kVersionOffset));
}

// Each layout keeps the signature's offset in a field of its own and counts it from its own base,
// so the code must be known first. The sums are 64 bits wide because a received 32-bit offset near
// its maximum would otherwise wrap round to a small position.
std::int64_t MachineInfoCommandBlock::SignaturePosition() const {
  if (IsRequest()) {
    switch (GetRequestCode()) {
      case kMachineConnectionRequest:
        return StringsArea() + ReadUInt16(kSignatureOffset);
      case kMachineInfoRequest:
        return 200 + static_cast<std::int64_t>(ReadUInt16(kStringsAreaOffset));
      case kNeedPasswordRequest:
        return 54 + static_cast<std::int64_t>(ReadUInt16(48));
      default:
        return -1;
    }
  }
  if (GetKind() != kReplyKind)
    return -1;
  switch (GetReplyCode()) {
    case kMachineInfoReply:
      return StringsArea() + ReadUInt16(kSignatureOffset);
    case kNeedPasswordReply:
    case kCheckPasswordReply:
    case kInvalidVersionReply:
      return kCodeOffset + static_cast<std::int64_t>(ReadUInt32(40)) + ReadUInt16(44);
    default:
      return -1;
  }
}

std::int64_t MachineInfoCommandBlock::StringsArea() const {
  return kCodeOffset + static_cast<std::int64_t>(ReadUInt32(kStringsAreaOffset));
}

// Refuses a negative position, which is what SignaturePosition gives for codes without a
// signature. The search for the zero stops at the block's end. A null `text` asks for the check
// alone, and on failure `text` is left as it was.
bool MachineInfoCommandBlock::TextAt(std::int64_t position, std::string* text) const {
  if (position < 0 || position >= GetLength())
    return false;
  const auto* begin = reinterpret_cast<const char*>(GetBuffer() + position);
  const void* end = std::memchr(begin, 0, static_cast<std::size_t>(GetLength() - position));
  if (!end)
    return false;
  if (text)
    text->assign(begin, static_cast<const char*>(end));
  return true;
}

bool MachineInfoCommandBlock::HasValidPassword() const {
  const std::uint32_t length = ReadUInt32(kPasswordLengthOffset);
  const std::uint32_t des_form_length = GetDesFormLength();
  // No password is valid too, but then the inner length must also be 0.
  if (length == 0)
    return des_form_length == 0;
  const std::int64_t strings = StringsArea();
  // Both lengths must be whole 8-byte units and the inner one may not exceed the outer: 24 with 16
  // passes, 20 fails, and so does 16 with 24.
  return length % 8 == 0 && des_form_length % 8 == 0 && des_form_length <= length &&
         Contains(strings + ReadUInt16(kPasswordOffset), length) &&
         Contains(strings + ReadUInt16(kKeyOffset), kKeySize);
}

bool MachineInfoCommandBlock::IsValid() const {
  if (!GetBuffer() || GetLength() < kShortRequestSize)
    return false;
  std::string signature;
  if (!TextAt(SignaturePosition(), &signature) || signature != kMachineInfoSignature)
    return false;
  // Other codes need only the signature; the texts of the full layout are required of an
  // acceptance alone.
  if (!IsAcceptance())
    return true;
  const std::int64_t strings = StringsArea();
  if (!Contains(kVersionInfoOffset, sizeof(win::OSVERSIONINFOA)) ||
      !TextAt(strings + ReadUInt16(kUserOffset), nullptr) ||
      !TextAt(strings + ReadUInt16(kComputerOffset), nullptr) ||
      !TextAt(strings + ReadUInt16(kOrganizationOffset), nullptr))
    return false;
  // A reply must skip the password check: its strings begin at 204, the very offset where a
  // request keeps the password length.
  return !IsRequest() || HasValidPassword();
}

win::OSVERSIONINFOA MachineInfoCommandBlock::GetVersionInfo() const {
  win::OSVERSIONINFOA info{};
  if (Contains(kVersionInfoOffset, sizeof info))
    std::memcpy(&info, GetBuffer() + kVersionInfoOffset, sizeof info);
  return info;
}

// TextAt leaves the text empty when it fails, so a missing signature reads as an empty string; the
// three text getters below work the same way.
std::string MachineInfoCommandBlock::GetSignature() const {
  std::string text;
  TextAt(SignaturePosition(), &text);
  return text;
}

std::string MachineInfoCommandBlock::GetUserName() const {
  std::string text;
  TextAt(StringsArea() + ReadUInt16(kUserOffset), &text);
  return text;
}

std::string MachineInfoCommandBlock::GetComputerName() const {
  std::string text;
  TextAt(StringsArea() + ReadUInt16(kComputerOffset), &text);
  return text;
}

std::string MachineInfoCommandBlock::GetOrganization() const {
  std::string text;
  TextAt(StringsArea() + ReadUInt16(kOrganizationOffset), &text);
  return text;
}

std::vector<std::uint8_t> MachineInfoCommandBlock::GetKey() const {
  const std::int64_t at = StringsArea() + ReadUInt16(kKeyOffset);
  // A request without a password still has a key offset, so the password length decides whether
  // there is a key at all.
  if (ReadUInt32(kPasswordLengthOffset) == 0 || !Contains(at, kKeySize))
    return {};
  return std::vector<std::uint8_t>(GetBuffer() + at, GetBuffer() + at + kKeySize);
}

std::vector<std::uint8_t> MachineInfoCommandBlock::GetPassword() const {
  const std::uint32_t length = ReadUInt32(kPasswordLengthOffset);
  const std::int64_t at = StringsArea() + ReadUInt16(kPasswordOffset);
  // The bounds are tested again here, so the call gives an empty result rather than reading past
  // the block even if IsValid was not asked.
  if (length == 0 || !Contains(at, length))
    return {};
  return std::vector<std::uint8_t>(GetBuffer() + at, GetBuffer() + at + length);
}

bool MachineInfoCommandBlock::IsAcceptance() const {
  return IsRequest() ? GetRequestCode() == kMachineConnectionRequest
                     : GetKind() == kReplyKind && GetReplyCode() == kMachineInfoReply;
}

// Meant for blocks that IsAcceptance turns down. Both cancel codes and any unknown code end as
// kConnectionLost.
std::int32_t MachineInfoCommandBlock::GetRefusalResult() const {
  if (IsRequest())
    return GetRequestCode() == kMachineConnectionRequestError ? Machine::kIncorrectPassword
                                                              : Machine::kConnectionLost;
  switch (GetReplyCode()) {
    case kNeedPasswordReply:
      return Machine::kPasswordRequired;
    case kCheckPasswordReply:
      return Machine::kIncorrectPassword;
    case kInvalidVersionReply:
      return Machine::kInvalidVersion;
    default:
      return Machine::kConnectionLost;
  }
}

void MachineInfoCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  std::string line = prefix;
  if (IsRequest()) {
    const std::uint16_t code = GetRequestCode();
    line += RequestName(code);
    // Codes 0 to 3 are logged with the sender's computer name, higher ones with the request name
    // only.
    if (code <= kMachineConnectionRequest)
      line += ": from \"" + GetComputerName() + "\"";
  } else {
    const std::uint32_t code = GetReplyCode();
    line += ReplyName(code);
    if (code == kMachineInfoReply)
      line += ": from " + GetUserName() + "on \"" + GetComputerName() + "\" ";
  }
  log->Write(line, 3);
}

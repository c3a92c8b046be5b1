/*
 * Builds, reads and logs the blocks of the account-profile conversation. Outgoing requests come
 * from the Make functions, which size the payload and fill it at fixed offsets; received blocks
 * are made by the factory through the registered builder, around the buffer that arrived. The
 * readers check each offset against the block before touching it, as a received block may be
 * shorter than its code implies. Requests and replies number their codes separately, so a code
 * means something only together with the block's direction.
 */
#include "engine/accounts/account_profile_command_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/network/command_block_factory.h"
#include "shared/logs/log.h"

namespace {

using Block = AccountProfileCommandBlock;

// Limit for the hex dump of a reply: a chunk of 100 bytes shows its first 64.
constexpr std::int32_t kShownPayload = 64;
// The zero word and the checked byte before the path, the zero after it and the spare byte.
constexpr std::int32_t kCheckOverhead = 5;

// Passes true for owner, so the new block takes charge of the received buffer.
CommandBlock* BuildReceived(std::uint8_t* buffer, std::int32_t length) {
  return new Block(buffer, length, true);
}

// Null marks an unknown code, which DumpReply logs by number instead.
const char* ReplyName(std::uint32_t code) {
  switch (code) {
    case Block::kMapReply:
      return "account profile map";
    case Block::kTreeReply:
      return "account profile tree";
    case Block::kPathMapReply:
      return "path map";
    case Block::kShortcutMapReply:
      return "shortcut map";
    case Block::kSupportsMultiUserReply:
      return "SystemSupportsMultiUser";
    default:
      return nullptr;
  }
}

}  // namespace

// Has to run before the first block of this type arrives, so that the factory knows which class to
// build.
void AccountProfileCommandBlock::RegisterBuilder() {
  CommandBlockFactory::RegisterBuilder(kAccountProfileBlock, &BuildReceived);
}

AccountProfileCommandBlock::AccountProfileCommandBlock(std::uint32_t code,
                                                       std::uint16_t payload_length)
    : SerialCommandBlock(kAccountProfileBlock, code, payload_length) {}

AccountProfileCommandBlock::AccountProfileCommandBlock(std::int32_t maximum_block_size,
                                                       std::uint32_t remaining_length,
                                                       std::uint32_t total_length,
                                                       std::uint32_t error,
                                                       Reply code)
    : SerialCommandBlock(kAccountProfileBlock,
                         maximum_block_size,
                         remaining_length,
                         total_length,
                         error,
                         code,
                         0) {}

AccountProfileCommandBlock::AccountProfileCommandBlock(std::uint8_t* buffer,
                                                       std::int32_t length,
                                                       bool owner)
    : SerialCommandBlock(buffer, length, owner) {}

Block AccountProfileCommandBlock::MakeRequest(Request code) {
  return Block(code, 0);
}

// The id travels as 32 unsigned bits and GetId casts it back, so -1 is sent as 0xFFFFFFFF and read
// as -1 again. The offset given to WriteUInt32 counts from the start of the block, not of the
// payload.
Block AccountProfileCommandBlock::MakeIdRequest(Request code, std::int32_t id) {
  Block block(code, sizeof(std::uint32_t));
  block.WriteUInt32(kPayload, static_cast<std::uint32_t>(id));
  return block;
}

Block AccountProfileCommandBlock::MakeCurrentOrMulti(bool flag) {
  Block block(kCurrentOrMulti, 1);
  block.GetBuffer()[kPayload] = flag ? 1 : 0;
  return block;
}

// For the path "AB" the payload is 2 + 5 = 7 bytes: two zero bytes, the checked byte, "AB", the
// terminator and the spare byte. Only the checked byte and the path are written here; the others
// rely on the new block's buffer starting out as zeros.
Block AccountProfileCommandBlock::MakeCheck(const std::string& path, bool checked) {
  Block block(kCheck, static_cast<std::uint16_t>(path.size() + kCheckOverhead));
  std::uint8_t* payload = block.GetBuffer() + kPayload;
  payload[2] = checked ? 1 : 0;
  std::memcpy(payload + 3, path.data(), path.size());
  return block;
}

// A request code cannot simply be reused as the reply code: 0 to 3 match, but request 7 is
// answered by reply 4, while request 4 is a context switch and has no answer. Unknown codes have
// none either.
std::optional<Block::Reply> AccountProfileCommandBlock::ReplyTo(std::uint32_t request) {
  switch (request) {
    case kMapRequest:
      return kMapReply;
    case kTreeRequest:
      return kTreeReply;
    case kPathMapRequest:
      return kPathMapReply;
    case kShortcutMapRequest:
      return kShortcutMapReply;
    case kSupportsMultiUserRequest:
      return kSupportsMultiUserReply;
    default:
      return std::nullopt;
  }
}

// Gives 0 for an offset outside the block, so GetFlag and GetChecked read as false on a block that
// is too short.
std::uint8_t AccountProfileCommandBlock::ReadByte(std::int32_t offset) const {
  return Contains(offset, 1) ? GetBuffer()[offset] : 0;
}

std::optional<std::string> AccountProfileCommandBlock::GetPath() const {
  const std::int32_t start = kPayload + 3;
  // Makes sure at least one byte is left, so the length given to memchr below is positive.
  if (!Contains(start, 1))
    return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(GetBuffer() + start);
  // The search stops at the end of the block. For "AB" the text starts at 43 and the zero is found
  // at 45, giving two characters. A zero right at 43 gives an empty path, which differs from none.
  const auto* end = static_cast<const char*>(std::memchr(text, 0, GetLength() - start));
  if (!end)
    return std::nullopt;
  return std::string(text, end);
}

void AccountProfileCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  // The direction is tested first because both sides use the same numbers: code 4 is a context
  // switch as a request and the multi-user answer as a reply.
  if (IsRequest())
    DumpRequest(*log, prefix);
  else
    DumpReply(*log, prefix);
}

void AccountProfileCommandBlock::DumpRequest(Log& log, const std::string& prefix) const {
  char line[160];
  switch (GetObjectCode()) {
    case kMapRequest:
      log.Write(prefix + "account profile map request", 0);
      return;
    case kTreeRequest:
      log.Write(prefix + "account profile tree request", 0);
      return;
    case kSupportsMultiUserRequest:
      log.Write(prefix + "SystemSupportsMultiUser request", 0);
      return;
    // These three share a case because each carries only a mapping id.
    case kPathMapRequest:
    case kShortcutMapRequest:
    case kContextSwitch: {
      const char* name = GetObjectCode() == kPathMapRequest       ? "path map"
                         : GetObjectCode() == kShortcutMapRequest ? "shortcut map"
                                                                  : "context switch";
      std::snprintf(line, sizeof line, "%s request, id = %d", name, GetId());
      log.Write(prefix + line, 0);
      return;
    }
    case kCurrentOrMulti:
      std::snprintf(line, sizeof line, " current or multi notification, %d", GetFlag() ? 1 : 0);
      log.Write(prefix + line, 0);
      return;
    case kCheck:
      // Joined as strings rather than through the fixed line buffer, so a long path is not cut. A
      // path without a terminator shows as empty quotes.
      log.Write(prefix + " check notification, \"" + GetPath().value_or(std::string()) +
                    "\" = " + std::to_string(GetChecked() ? 1 : 0),
                2);
      return;
    default:
      std::snprintf(line, sizeof line, "unknown request = %u", GetObjectCode());
      log.Write(prefix + line, 0);
      return;
  }
}

void AccountProfileCommandBlock::DumpReply(Log& log, const std::string& prefix) const {
  char line[160];
  const char* name = ReplyName(GetObjectCode());
  if (!name) {
    std::snprintf(line, sizeof line, "unknown reply = %u", GetObjectCode());
    log.Write(prefix + line, 2);
    return;
  }
  std::snprintf(line, sizeof line, "%s reply: sending %lu/%lu bytes, err=%lu%s", name,
                static_cast<unsigned long>(GetChunkLength()),
                static_cast<unsigned long>(GetTotalLength()),
                static_cast<unsigned long>(GetErrorCode()), HasMoreFlag() ? " (more)" : " (end)");
  log.Write(prefix + line, 2);
  // The chunk length is a field of the block and may exceed what arrived, so the hex dump needs
  // the whole chunk to lie inside the block, besides a log level of at least 3.
  if (log.GetLevel() >= 3 && Contains(48 + GetReplyExtraLength(), GetChunkLength()))
    log.WriteHex(GetChunk(), std::min<std::int32_t>(GetChunkLength(), kShownPayload), 3);
}

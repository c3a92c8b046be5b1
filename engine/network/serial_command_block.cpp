/*
 * Lays out, checks and logs the blocks that carry an object request or one chunk of an object
 * reply. A request keeps its extra bytes from offset 40; a reply keeps them from offset 48, with
 * the chunk right after them. The first two constructors write the lengths and flags but not the
 * extra or chunk bytes. The third wraps existing bytes, whose stored lengths hold only once
 * IsValid has agreed.
 */
#include "engine/network/serial_command_block.h"

#include <algorithm>

#include <cstdio>
#include "shared/logs/log.h"

namespace {

std::int32_t ReplySize(std::int32_t maximum, std::uint32_t remaining, std::uint16_t extra) {
  // The sum is made in 64 bits because remaining may fill all 32. With a maximum of 1000 and 10
  // extra bytes, 100 remaining give 161 and 5000 remaining give 1000.
  const std::int64_t wanted = static_cast<std::int64_t>(remaining) + extra + 51;
  return static_cast<std::int32_t>(std::min<std::int64_t>(maximum, wanted));
}

}  // namespace

SerialCommandBlock::SerialCommandBlock(std::int32_t block_type,
                                       std::uint32_t object_code,
                                       std::uint16_t extra_length)
    : CommandBlock(extra_length + kRequestOverhead) {
  SetType(block_type);
  SetKind(kRequestKind);
  WriteUInt32(32, object_code);
  WriteUInt16(38, extra_length);
}

SerialCommandBlock::SerialCommandBlock(std::int32_t block_type,
                                       std::int32_t maximum_block_size,
                                       std::uint32_t remaining_length,
                                       std::uint32_t total_length,
                                       std::uint32_t error,
                                       std::uint32_t object_code,
                                       std::uint16_t extra_length)
    : CommandBlock(ReplySize(maximum_block_size, remaining_length, extra_length)) {
  SetType(block_type);
  SetKind(kReplyKind);
  WriteUInt32(32, object_code);
  WriteUInt32(36, total_length);
  WriteUInt32(40, error);
  // In a block of 1000 bytes with 10 extra, the room is 942: of 5000 remaining bytes 942 go in and
  // the more flag is set. Negative room gives an empty chunk, and 0xFFFF is the most the 16-bit
  // length field holds.
  const std::int64_t room = static_cast<std::int64_t>(GetSize()) - 48 - extra_length;
  const auto chunk = static_cast<std::uint16_t>(
      std::clamp<std::int64_t>(std::min<std::int64_t>(room, remaining_length), 0, 0xFFFF));
  WriteUInt16(44, chunk);
  WriteUInt16(46, extra_length);
  SetErrorFlag(error != 0);
  SetMoreFlag(chunk < remaining_length);
}

SerialCommandBlock::SerialCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner)
    : CommandBlock(buffer, length, owner) {}

bool SerialCommandBlock::IsValid() const {
  if (!CommandBlock::IsValid())
    return false;
  switch (GetKind()) {
    case kRequestKind:
      return Contains(40, GetRequestExtraLength());
    case kReplyKind:
      return Contains(48, static_cast<std::int64_t>(GetReplyExtraLength()) + GetChunkLength());
    default:
      return false;
  }
}

void SerialCommandBlock::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  if (IsRequest()) {
    if (GetObjectCode() != 0) {
      log->Write(prefix + "unknown request", 0);
      return;
    }
    log->Write(prefix + "object request", 0);
    // A block shorter than 40 bytes would give a negative count, which becomes 0 and shows
    // nothing.
    const std::int32_t shown = std::clamp(GetLength() - 40, 0, 64);
    if (shown > 0 && log->GetLevel() >= 1)
      log->WriteHex(GetBuffer() + 40, shown, 1);
    return;
  }
  if (GetObjectCode() != 0) {
    log->Write(prefix + "unknown reply", 2);
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "object reply: sending %lu/%lu bytes, err=%lu%s",
                static_cast<unsigned long>(GetChunkLength()),
                static_cast<unsigned long>(GetTotalLength()),
                static_cast<unsigned long>(GetErrorCode()), HasMoreFlag() ? " (more)" : " (end)");
  log->Write(prefix + line, 2);
  if (log->GetLevel() >= 3 && Contains(48 + GetReplyExtraLength(), GetChunkLength()))
    log->WriteHex(GetChunk(), std::min<std::size_t>(GetChunkLength(), 64), 3);
}

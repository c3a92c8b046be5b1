/*
 * Lays out and checks the blocks of a file transfer. The Make functions size a block as payload
 * plus a fixed overhead and fill its fields by byte offset, while a received buffer is wrapped as
 * it stands. Such a block must pass IsValid before its chunk is read, because GetChunk only adds
 * an offset.
 */
#include "deploy/remotesetup/protocol/file_transfer_command_block.h"

#include <cstring>

#include "deploy/remotesetup/protocol/remote_setup_blocks.h"

namespace {

constexpr std::int32_t kPathOffset = 36;

}  // namespace

FileTransferCommandBlock::FileTransferCommandBlock(std::int32_t size) : CommandBlock(size) {
  SetType(kFileTransferBlock);
}

FileTransferCommandBlock::FileTransferCommandBlock(std::uint8_t* buffer,
                                                   std::int32_t length,
                                                   bool owner)
    : CommandBlock(buffer, length, owner) {}

FileTransferCommandBlock FileTransferCommandBlock::MakeRequest(std::string_view path) {
  // A path of 10 characters makes 50 bytes: the text fills bytes 36 to 45, and four remain for its
  // NUL and the padding.
  FileTransferCommandBlock block(static_cast<std::int32_t>(path.size()) + kRequestOverhead);
  block.SetKind(kRequestKind);
  block.WriteUInt16(32, kRequestFile);
  block.WriteUInt16(34, 0);
  std::memcpy(block.GetBuffer() + kPathOffset, path.data(), path.size());
  return block;
}

FileTransferCommandBlock FileTransferCommandBlock::MakeDataReply(
    std::uint32_t total_length,
    std::span<const std::uint8_t> chunk,
    bool more) {
  // A full chunk of 2048 bytes makes a block of 2097: 46 before the chunk and 3 after it.
  FileTransferCommandBlock block(static_cast<std::int32_t>(chunk.size()) + kReplyOverhead);
  block.SetKind(kReplyKind);
  block.SetMoreFlag(more);
  block.WriteUInt32(32, total_length);
  block.WriteUInt32(36, static_cast<std::uint32_t>(chunk.size()));
  block.WriteUInt16(44, kDataReply);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!chunk.empty())
    std::memcpy(block.GetBuffer() + 46, chunk.data(), chunk.size());
  return block;
}

FileTransferCommandBlock FileTransferCommandBlock::MakeErrorReply(std::uint32_t error) {
  FileTransferCommandBlock block(kReplyOverhead);
  block.SetKind(kReplyKind);
  block.SetErrorFlag(true);
  block.WriteUInt32(40, error);
  block.WriteUInt16(44, kErrorReply);
  return block;
}

bool FileTransferCommandBlock::IsValid() const {
  if (!CommandBlock::IsValid() || GetType() != kFileTransferBlock)
    return false;
  if (IsRequest()) {
    if (!Contains(0, kRequestOverhead))
      return false;
    // The offset comes from the block itself, so the start is checked before the search for the
    // NUL, which then stops at the block's end.
    const std::int64_t start = kPathOffset + ReadUInt16(34);
    if (!Contains(start, 1))
      return false;
    const auto* text = GetBuffer() + start;
    return std::memchr(text, 0, static_cast<std::size_t>(GetLength() - start)) != nullptr;
  }
  // The fixed part is checked first because the chunk length is read from it. The sum is 64 bits
  // wide, so a huge length cannot wrap when 3 is added.
  return Contains(0, kReplyOverhead) &&
         Contains(46, static_cast<std::int64_t>(GetChunkLength()) + 3);
}

std::uint16_t FileTransferCommandBlock::GetCode() const {
  // The value 0 means a file request in one kind and an error in the other, so a code says nothing
  // without the kind.
  return ReadUInt16(IsRequest() ? 32 : 44);
}

std::string FileTransferCommandBlock::GetPath() const {
  const std::int64_t start = kPathOffset + ReadUInt16(34);
  if (!Contains(start, 1))
    return std::string();
  const auto* text = reinterpret_cast<const char*>(GetBuffer() + start);
  return std::string(text, strnlen(text, static_cast<std::size_t>(GetLength() - start)));
}

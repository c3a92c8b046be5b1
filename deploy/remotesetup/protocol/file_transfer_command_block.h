// Block type 2 of the remote installer: a request for one file of the serving side and the
// replies that carry it chunk by chunk. Numbers are little-endian.
//
//   request: 32 code (16 bits, 0), 34 offset of the path from byte 36 (16 bits, 0),
//            36 path, NUL-terminated, then 3 zero bytes; size = path length + 40
//   reply:   32 total length of the file, 36 chunk length, 40 Win32 error,
//            44 code (16 bits: 1 data, 0 error), 46 chunk, then 3 zero bytes;
//            size = chunk length + 49; header word 4 error flag, word 5 more flag
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_FILE_TRANSFER_COMMAND_BLOCK_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_FILE_TRANSFER_COMMAND_BLOCK_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/network/command_block.h"

class FileTransferCommandBlock : public CommandBlock {
 public:
  enum Code : std::uint16_t {
    kRequestFile = 0,
    kErrorReply = 0,
    kDataReply = 1,
  };
  static constexpr std::int32_t kRequestOverhead = 40;
  static constexpr std::int32_t kReplyOverhead = 49;
  // The largest chunk a reply carries.
  static constexpr std::uint32_t kChunkSize = 2048;

  // A request for `path` on the serving side.
  static FileTransferCommandBlock MakeRequest(std::string_view path);
  // A data reply: one chunk of a file of `total_length` bytes.
  static FileTransferCommandBlock MakeDataReply(std::uint32_t total_length,
                                                std::span<const std::uint8_t> chunk,
                                                bool more);
  // An error reply: no data, the error flag set and the more flag clear.
  static FileTransferCommandBlock MakeErrorReply(std::uint32_t error);

  // A received block.
  FileTransferCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  // A request whose path ends inside the block, or a reply whose chunk lies inside it.
  bool IsValid() const override;

  bool IsRequest() const { return GetKind() == kRequestKind; }
  std::uint16_t GetCode() const;
  // Request: the requested path (up to its NUL).
  std::string GetPath() const;
  // Reply fields.
  std::uint32_t GetTotalLength() const { return ReadUInt32(32); }
  std::uint32_t GetChunkLength() const { return ReadUInt32(36); }
  std::uint32_t GetError() const { return ReadUInt32(40); }
  const std::uint8_t* GetChunk() const { return GetBuffer() + 46; }

 private:
  explicit FileTransferCommandBlock(std::int32_t size);
};

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_FILE_TRANSFER_COMMAND_BLOCK_H_

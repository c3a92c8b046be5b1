// The blocks of the protocols that move one serialised object per request (types 3, 6, 8, 12
// and 13). A request (kind 0) asks for an object; the answer comes in reply chunks (kind 1),
// each carrying the next bytes of the object.
//
//   request: 32 object code, 36 reserved (16 bits), 38 extra length (16 bits), 40 extra data;
//            size = extra length + 43
//   reply:   32 object code, 36 total length, 40 error code, 44 chunk length (16 bits),
//            46 extra length (16 bits), 48 extra data, then the chunk;
//            size = min(maximum block size, remaining + extra length + 51)
#ifndef ENGINE_NETWORK_SERIAL_COMMAND_BLOCK_H_
#define ENGINE_NETWORK_SERIAL_COMMAND_BLOCK_H_

#include "engine/network/command_block.h"

class SerialCommandBlock : public CommandBlock {
 public:
  // A request.
  SerialCommandBlock(std::int32_t block_type,
                     std::uint32_t object_code,
                     std::uint16_t extra_length);
  // A reply chunk holding as much of the `remaining` bytes as fits in `maximum_block_size`.
  SerialCommandBlock(std::int32_t block_type,
                     std::int32_t maximum_block_size,
                     std::uint32_t remaining_length,
                     std::uint32_t total_length,
                     std::uint32_t error,
                     std::uint32_t object_code,
                     std::uint16_t extra_length);
  // A received block.
  SerialCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  // A request or reply whose extra data and chunk lie inside the block.
  bool IsValid() const override;
  void Dump(Log* log, const std::string& prefix) const override;

  bool IsRequest() const { return GetKind() == kRequestKind; }
  std::uint32_t GetObjectCode() const { return ReadUInt32(32); }

  std::uint16_t GetRequestExtraLength() const { return ReadUInt16(38); }
  std::uint8_t* GetRequestExtraData() const { return GetBuffer() + 40; }

  std::uint32_t GetTotalLength() const { return ReadUInt32(36); }
  std::uint32_t GetErrorCode() const { return ReadUInt32(40); }
  std::uint16_t GetChunkLength() const { return ReadUInt16(44); }
  std::uint16_t GetReplyExtraLength() const { return ReadUInt16(46); }
  std::uint8_t* GetReplyExtraData() const { return GetBuffer() + 48; }
  std::uint8_t* GetChunk() const { return GetBuffer() + 48 + GetReplyExtraLength(); }

  static constexpr std::int32_t kRequestOverhead = 43;
  static constexpr std::int32_t kReplyOverhead = 51;
};

#endif  // ENGINE_NETWORK_SERIAL_COMMAND_BLOCK_H_

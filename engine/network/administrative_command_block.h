// The notification a connection makes for its own callbacks (never sent over a wire): type 0,
// kind 2, 43 bytes; a 32-bit value at 32 and a 16-bit code at 36.
#ifndef ENGINE_NETWORK_ADMINISTRATIVE_COMMAND_BLOCK_H_
#define ENGINE_NETWORK_ADMINISTRATIVE_COMMAND_BLOCK_H_

#include "engine/network/command_block.h"

class AdministrativeCommandBlock : public CommandBlock {
 public:
  enum Notification : std::uint16_t {
    kIdleTime = 0,
    kConnectionClosed = 1,
  };
  static constexpr std::int32_t kSize = 43;

  AdministrativeCommandBlock(std::uint16_t notification, std::int32_t value);
  AdministrativeCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  std::uint16_t GetNotification() const { return ReadUInt16(36); }
  std::int32_t GetValue() const { return static_cast<std::int32_t>(ReadUInt32(32)); }

  void Dump(Log* log, const std::string& prefix) const override;
};

#endif  // ENGINE_NETWORK_ADMINISTRATIVE_COMMAND_BLOCK_H_

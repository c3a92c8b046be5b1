// The blocks of the account-profile conversation (type 10) on the serial-object layout. A
// request names what it wants in the object code: the map, the tree, a profile's path map or
// shortcut map (by mapping id), whether the other side supports a multi-user migration; or it
// tells the other side something and gets no answer: a context switch (mapping id, 0 for none),
// the current-or-multi flag, a checked tree node.
//
//   id requests (2, 3, 4):  40 mapping id (32 bits)
//   current or multi (5):   40 flag (8 bits)
//   check (6):              40 zero (16 bits), 42 checked (8 bits), 43 path, its zero, one spare
//
// A reply carries the object's archive bytes in the object code of its request's answer.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_COMMAND_BLOCK_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_COMMAND_BLOCK_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/network/serial_command_block.h"

class AccountProfileCommandBlock : public SerialCommandBlock {
 public:
  enum Request : std::uint32_t {
    kMapRequest = 0,
    kTreeRequest = 1,
    kPathMapRequest = 2,
    kShortcutMapRequest = 3,
    kContextSwitch = 4,
    kCurrentOrMulti = 5,
    kCheck = 6,
    kSupportsMultiUserRequest = 7,
  };
  enum Reply : std::uint32_t {
    kMapReply = 0,
    kTreeReply = 1,
    kPathMapReply = 2,
    kShortcutMapReply = 3,
    kSupportsMultiUserReply = 4,
  };

  // Received blocks of type 10 become this class.
  static void RegisterBuilder();

  // Requests 0, 1 and 7.
  static AccountProfileCommandBlock MakeRequest(Request code);
  // Requests 2, 3 and 4.
  static AccountProfileCommandBlock MakeIdRequest(Request code, std::int32_t id);
  static AccountProfileCommandBlock MakeCurrentOrMulti(bool flag);
  static AccountProfileCommandBlock MakeCheck(const std::string& path, bool checked);
  // The reply to `request` (none for a request that has no answer); chunk as SerialCommandBlock.
  static std::optional<Reply> ReplyTo(std::uint32_t request);

  AccountProfileCommandBlock(std::int32_t maximum_block_size,
                             std::uint32_t remaining_length,
                             std::uint32_t total_length,
                             std::uint32_t error,
                             Reply code);
  AccountProfileCommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner);

  void Dump(Log* log, const std::string& prefix) const override;

  std::int32_t GetId() const { return static_cast<std::int32_t>(ReadUInt32(kPayload)); }
  bool GetFlag() const { return ReadByte(kPayload) != 0; }
  bool GetChecked() const { return ReadByte(kPayload + 2) != 0; }
  // The check notification's path; none when its terminator is not inside the block.
  std::optional<std::string> GetPath() const;

 private:
  static constexpr std::int32_t kPayload = 40;

  AccountProfileCommandBlock(std::uint32_t code, std::uint16_t payload_length);
  std::uint8_t ReadByte(std::int32_t offset) const;
  void DumpRequest(Log& log, const std::string& prefix) const;
  void DumpReply(Log& log, const std::string& prefix) const;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_COMMAND_BLOCK_H_

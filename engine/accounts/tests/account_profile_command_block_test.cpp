/*
 * Checks the bytes and the log lines of account profile blocks without any connection. Requests
 * are built with the static makers, then read back through getters or compared byte by byte from
 * offset 40. Two tests alter a finished block by hand, to show how a path with no end and an
 * unknown code are handled. Tables pair request codes with reply codes, and blocks with the line
 * and level that Dump writes.
 */
#include "engine/accounts/account_profile_command_block.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/testing/recording_log.h"

namespace {

using Block = AccountProfileCommandBlock;

// The block must be at least 40 bytes long, or the range would run backwards.
std::vector<std::uint8_t> Payload(const Block& block) {
  return std::vector<std::uint8_t>(block.GetBuffer() + 40, block.GetBuffer() + block.GetSize());
}

TEST(AccountProfileCommandBlockTest, RequestsCarryTheirPayloads) {
  const Block map = Block::MakeRequest(Block::kMapRequest);
  EXPECT_EQ(map.GetType(), kAccountProfileBlock);
  EXPECT_EQ(map.GetSize(), 43);
  EXPECT_EQ(map.GetObjectCode(), 0u);

  const Block path_map = Block::MakeIdRequest(Block::kPathMapRequest, 1025);
  EXPECT_EQ(path_map.GetSize(), 47);
  EXPECT_EQ(path_map.GetObjectCode(), 2u);
  // The id is stored low byte first: 1025 is 0x0401, hence 01 04 00 00. Three zero bytes follow,
  // which makes 47 with the first 40.
  EXPECT_EQ(Payload(path_map), (std::vector<std::uint8_t>{0x01, 0x04, 0, 0, 0, 0, 0}));
  EXPECT_EQ(path_map.GetId(), 1025);

  const Block multi = Block::MakeCurrentOrMulti(true);
  EXPECT_EQ(multi.GetSize(), 44);
  EXPECT_TRUE(multi.GetFlag());

  const Block check = Block::MakeCheck("G\\bob", true);
  EXPECT_EQ(check.GetObjectCode(), 6u);
  // The path starts at offset 43, right after the checked flag at 42. Its five characters are
  // followed by five zero bytes.
  EXPECT_EQ(check.GetSize(), 43 + 5 + 5);
  EXPECT_EQ(Payload(check),
            (std::vector<std::uint8_t>{0, 0, 1, 'G', '\\', 'b', 'o', 'b', 0, 0, 0, 0, 0}));
  EXPECT_TRUE(check.GetChecked());
  EXPECT_EQ(check.GetPath(), "G\\bob");
}

TEST(AccountProfileCommandBlockTest, APathWithoutTerminatorInsideTheBlockIsRefused) {
  Block check = Block::MakeCheck("G\\bob", false);
  std::vector<std::uint8_t> bytes(check.GetBuffer(), check.GetBuffer() + check.GetSize());
  // Overwriting everything from offset 43 leaves no zero byte to end the path, so GetPath has to
  // stop at the block's end and give no value.
  for (std::size_t at = 43; at < bytes.size(); ++at)
    bytes[at] = 'x';
  Block received(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
  EXPECT_FALSE(received.GetPath());
  // This block ends exactly where the path would begin.
  Block cut(bytes.data(), 43, false);
  EXPECT_FALSE(cut.GetPath());
}

TEST(AccountProfileCommandBlockTest, RepliesAnswerTheRequestsThatHaveOne) {
  // The context switch, the two notifications and the code 9 have no reply.
  const std::pair<std::uint32_t, std::optional<Block::Reply>> cases[] = {
      {Block::kMapRequest, Block::kMapReply},
      {Block::kTreeRequest, Block::kTreeReply},
      {Block::kPathMapRequest, Block::kPathMapReply},
      {Block::kShortcutMapRequest, Block::kShortcutMapReply},
      {Block::kContextSwitch, std::nullopt},
      {Block::kCurrentOrMulti, std::nullopt},
      {Block::kCheck, std::nullopt},
      {Block::kSupportsMultiUserRequest, Block::kSupportsMultiUserReply},
      {9, std::nullopt},
  };
  for (const auto& [request, reply] : cases)
    EXPECT_EQ(Block::ReplyTo(request), reply) << request;
  const Block answer(8192, 4, 4, 0, Block::kSupportsMultiUserReply);
  EXPECT_EQ(answer.GetObjectCode(), 4u);
  EXPECT_EQ(answer.GetSize(), 55);
  EXPECT_EQ(answer.GetChunkLength(), 4);
}

TEST(AccountProfileCommandBlockTest, DumpNamesEachRequestAndReply) {
  struct Case {
    Block block;
    std::string line;
    int level;
  };
  // The code lies at offset 32. Replacing it after construction gives an unknown code, while the
  // block still counts as a request or a reply.
  Block unknown_request = Block::MakeRequest(Block::kMapRequest);
  unknown_request.WriteUInt32(32, 9);
  Block unknown_reply(8192, 0, 0, 0, Block::kMapReply);
  unknown_reply.WriteUInt32(32, 7);
  // A reply is the end when its chunk completes the total, as 10/10 does; a block limit of 60
  // leaves room for 12 of 100 bytes, so more follows.
  const Case cases[] = {
      {Block::MakeRequest(Block::kMapRequest), "> account profile map request", 0},
      {Block::MakeRequest(Block::kTreeRequest), "> account profile tree request", 0},
      {Block::MakeRequest(Block::kSupportsMultiUserRequest), "> SystemSupportsMultiUser request",
       0},
      {Block::MakeIdRequest(Block::kPathMapRequest, 1024), "> path map request, id = 1024", 0},
      {Block::MakeIdRequest(Block::kShortcutMapRequest, 2), "> shortcut map request, id = 2", 0},
      {Block::MakeIdRequest(Block::kContextSwitch, 0), "> context switch request, id = 0", 0},
      {Block::MakeCurrentOrMulti(true), ">  current or multi notification, 1", 0},
      {Block::MakeCheck("G\\bob", true), ">  check notification, \"G\\bob\" = 1", 2},
      {unknown_request, "> unknown request = 9", 0},
      {Block(8192, 10, 10, 0, Block::kTreeReply),
       "> account profile tree reply: sending 10/10 bytes, err=0 (end)", 2},
      {Block(60, 100, 100, 0, Block::kShortcutMapReply),
       "> shortcut map reply: sending 12/100 bytes, err=0 (more)", 2},
      {unknown_reply, "> unknown reply = 7", 2},
  };
  for (const Case& c : cases) {
    // A new log for each case keeps earlier lines out of the count.
    RecordingLog log(2);
    c.block.Dump(&log, "> ");
    ASSERT_EQ(log.entries().size(), 1u) << c.line;
    EXPECT_EQ(log.entries()[0], std::make_pair(c.line, c.level));
  }
}

}  // namespace

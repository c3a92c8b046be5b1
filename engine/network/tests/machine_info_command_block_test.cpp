/*
 * Checks the byte layout of machine information blocks and that damaged ones are refused on
 * receipt. The layout tests build requests and replies, then read them both at fixed offsets and
 * through the getters. String positions inside a block count from the start of its strings area,
 * which is at 216 in a full request and 204 in a reply. The last test damages copies of a good
 * request and hands them to CommandBlockFactory, which must return null for each and still accept
 * the undamaged bytes.
 */
#include "engine/network/machine_info_command_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/network/command_block_factory.h"

namespace {

using Block = MachineInfoCommandBlock;

constexpr std::int32_t kVersion = 12294;

// The offset counts from the start of the block, and reading stops at the first zero byte, so the
// text must be terminated.
std::string TextAt(const CommandBlock& block, int offset) {
  return std::string(reinterpret_cast<const char*>(block.GetBuffer() + offset));
}

Block FullRequest(const std::string& user,
                  const std::string& computer,
                  const std::string& organization,
                  const std::vector<std::uint8_t>& key = {},
                  const std::vector<std::uint8_t>& password = {},
                  std::uint32_t des_form_length = 0) {
  win::OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = 5;
  info.dwMinorVersion = 1;
  // The width of the cast selects the constructor: a 16-bit code makes a request, a 32-bit code a
  // reply.
  return Block(static_cast<std::uint16_t>(Block::kMachineConnectionRequest), kVersion,
               Block::kAskingRole, user, computer, organization, info, key, password,
               des_form_length);
}

TEST(MachineInfoCommandBlockTest, FullRequestLayout) {
  const Block block = FullRequest("u", "pc", "");
  // 216 bytes before the strings, 23 for the signature, 2 for "u", 3 for "pc", 1 for the empty
  // organization and 3 zero bytes at the end make 248.
  ASSERT_EQ(block.GetLength(), 248);
  EXPECT_EQ(block.GetSize(), 248);
  EXPECT_EQ(block.GetType(), kMachineInfoBlock);
  EXPECT_EQ(block.GetKind(), kRequestKind);
  EXPECT_EQ(block.ReadUInt32(28), static_cast<std::uint32_t>(kVersion));
  EXPECT_EQ(block.ReadUInt16(32), 3);
  EXPECT_EQ(block.ReadUInt16(34), 0);
  EXPECT_EQ(block.ReadUInt32(36), static_cast<std::uint32_t>(kVersion));
  // The size of OSVERSIONINFOA, which the block holds whole from offset 40 up to 188.
  EXPECT_EQ(block.ReadUInt32(40), 148u);
  EXPECT_EQ(block.ReadUInt32(44), 5u);
  EXPECT_EQ(block.ReadUInt32(188), 0u);
  // The start of the strings area, counted from offset 32: 32 + 184 = 216.
  EXPECT_EQ(block.ReadUInt32(192), 184u);
  EXPECT_EQ(block.ReadUInt16(196), 0);
  // Each position is the previous one plus that text and its terminator: 22 + 1 = 23, then 23 + 2
  // = 25, then 25 + 3 = 28.
  EXPECT_EQ(block.ReadUInt16(198), 23);
  EXPECT_EQ(block.ReadUInt16(200), 25);
  EXPECT_EQ(block.ReadUInt16(202), 28);
  EXPECT_EQ(block.ReadUInt32(204), 0u);
  EXPECT_EQ(block.ReadUInt32(208), 0u);
  EXPECT_EQ(TextAt(block, 216), kMachineInfoSignature);
  EXPECT_EQ(TextAt(block, 216 + 23), "u");
  EXPECT_EQ(TextAt(block, 216 + 25), "pc");
  EXPECT_EQ(block.GetBuffer()[216 + 28], 0);
  for (int i = 245; i < 248; ++i)
    EXPECT_EQ(block.GetBuffer()[i], 0) << i;
  EXPECT_TRUE(block.IsValid());
  EXPECT_EQ(block.GetComputerName(), "pc");
  EXPECT_EQ(block.GetUserName(), "u");
  EXPECT_TRUE(block.GetKey().empty());
  EXPECT_TRUE(block.GetPassword().empty());
}

TEST(MachineInfoCommandBlockTest, RequestWithPasswordCarriesKeyAfterThePassword) {
  const std::vector<std::uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint8_t> password(16, 0xAB);
  const Block block = FullRequest("Ann", "DEST-PC", "Acme", key, password, 16);
  // 223 is the 216 bytes before the strings, four terminators and three closing zero bytes; the
  // sum is 283.
  EXPECT_EQ(block.GetLength(), 22 + 3 + 7 + 4 + 8 + 16 + 223);
  EXPECT_EQ(block.ReadUInt32(204), 16u);
  EXPECT_EQ(block.ReadUInt32(208), 16u);
  const int strings = 216;
  const int password_at = block.ReadUInt16(212);
  // The password follows the signature, "Ann", "DEST-PC" and "Acme", each with its terminator, at
  // 40; the key follows at 56.
  EXPECT_EQ(password_at, 23 + 4 + 8 + 5);
  EXPECT_EQ(block.ReadUInt16(214), password_at + 16);
  // Compared as raw bytes, because the password is stored by length and has no terminator.
  EXPECT_EQ(std::memcmp(block.GetBuffer() + strings + password_at, password.data(), 16), 0);
  EXPECT_TRUE(block.IsValid());
  EXPECT_EQ(block.GetKey(), key);
  EXPECT_EQ(block.GetPassword(), password);
}

TEST(MachineInfoCommandBlockTest, ReplyAndShortLayouts) {
  win::OSVERSIONINFOA info{};
  const Block reply(static_cast<std::uint32_t>(Block::kMachineInfoReply), kVersion,
                    Block::kServingRole, "Ann", "SOURCE-PC", "Northwind", info);
  // 211 is 204 + 4 + 3. A reply's strings start 12 bytes earlier because it lacks the lengths and
  // positions of password and key.
  EXPECT_EQ(reply.GetLength(), 22 + 3 + 9 + 9 + 211);
  EXPECT_EQ(reply.GetKind(), kReplyKind);
  EXPECT_EQ(reply.ReadUInt32(188), 1u);
  EXPECT_EQ(reply.ReadUInt32(192), 172u);
  EXPECT_EQ(TextAt(reply, 204), kMachineInfoSignature);
  EXPECT_EQ(TextAt(reply, 204 + reply.ReadUInt16(200)), "SOURCE-PC");
  EXPECT_TRUE(reply.IsValid());
  EXPECT_EQ(reply.GetOrganization(), "Northwind");

  const Block request(static_cast<std::uint16_t>(Block::kCancelRequest));
  EXPECT_EQ(request.GetLength(), 37);
  EXPECT_EQ(request.ReadUInt16(32), 5);

  const Block refused(static_cast<std::uint32_t>(Block::kCheckPasswordReply), kVersion);
  EXPECT_EQ(refused.GetLength(), 22 + 50);
  EXPECT_EQ(refused.ReadUInt32(32), 2u);
  EXPECT_EQ(refused.ReadUInt32(36), static_cast<std::uint32_t>(kVersion));
  // Counted from offset 32 as in the full layouts: 32 + 14 = 46, where the signature starts.
  EXPECT_EQ(refused.ReadUInt32(40), 14u);
  EXPECT_EQ(refused.ReadUInt16(44), 0);
  EXPECT_EQ(TextAt(refused, 46), kMachineInfoSignature);
  EXPECT_TRUE(refused.IsValid());
}

// Received blocks whose fields the peer chose: each must be refused by the check, without any read
// outside the block.
TEST(MachineInfoCommandBlockTest, MalformedReceivedBlocksAreInvalid) {
  struct Case {
    const char* name;
    // Edits the bytes in place. Numbers are little-endian, so 0 and 1 at 204 and 205 make a
    // password length of 256.
    void (*damage)(std::vector<std::uint8_t>& bytes);
  } cases[] = {
      {"signature off by one character", [](auto& b) { b[216 + 5] = 'X'; }},
      {"signature position outside the block", [](auto& b) { b[196] = 0xFF, b[197] = 0x7F; }},
      {"strings area outside the block", [](auto& b) { b[192] = 0xF0, b[195] = 0x7F; }},
      {"computer name without terminator",
       [](auto& b) {
         // The good block has 272 bytes, so the position becomes 53 and the name starts at 269.
         // Its last three bytes are then filled, leaving no terminator before the end.
         b[200] = static_cast<std::uint8_t>(b.size() - 3 - 216);
         std::fill(b.end() - 3, b.end(), 'x');
       }},
      {"password length beyond the bytes", [](auto& b) { b[204] = 0, b[205] = 1; }},
      {"password length not a multiple of 8", [](auto& b) { b[204] = 12, b[208] = 12; }},
      {"request code without signature", [](auto& b) { b[32] = 4; }},
  };
  const Block good =
      FullRequest("u", "pc", "", {1, 2, 3, 4, 5, 6, 7, 8}, std::vector<std::uint8_t>(16, 1), 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so one case's damage cannot cause the refusal of the next.
    std::vector<std::uint8_t> bytes(good.GetBuffer(), good.GetBuffer() + good.GetLength());
    c.damage(bytes);
    // Starts as accepted, so the check below passes only if the factory has written a reason for
    // refusal.
    BlockCheck check = BlockCheck::kAccepted;
    EXPECT_EQ(CommandBlockFactory::Instance().CreateFromBytes(
                  bytes.data(), static_cast<int>(bytes.size()), &check),
              nullptr);
    EXPECT_NE(check, BlockCheck::kAccepted);
  }
  // The undamaged bytes must pass, which shows that the refusals above come from the damage and
  // not from the block it was applied to.
  auto accepted =
      CommandBlockFactory::Instance().CreateFromBytes(good.GetBuffer(), good.GetLength());
  ASSERT_NE(accepted, nullptr);
  EXPECT_NE(dynamic_cast<MachineInfoCommandBlock*>(accepted.get()), nullptr);
}

}  // namespace

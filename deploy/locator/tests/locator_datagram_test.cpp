// The machine locator's datagram: its bytes as they travel, read back, and received bytes that
// must be dropped without reading outside them.
#include "deploy/locator/finder/locator_info_command_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deploy/locator/finder/machine_record.h"

namespace {

using locator::LocatorInfoCommandBlock;
using locator::MachineRecord;

// The braces zero the unused rest of the service pack text, which matters because RequestBytes
// compares the whole structure byte by byte.
win::OSVERSIONINFOA XpVersion() {
  win::OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwMajorVersion = 5;
  version.dwMinorVersion = 1;
  version.dwBuildNumber = 2600;
  version.dwPlatformId = 2;
  std::strcpy(version.szCSDVersion, "Service Pack 2");
  return version;
}

// The constructor takes computer, organization, user; the datagram stores user, computer,
// organization.
MachineRecord Sample() {
  return MachineRecord("PC-B", "Acme", "Ann", XpVersion());
}

std::vector<std::uint8_t> BytesOf(const LocatorInfoCommandBlock& block) {
  return std::vector<std::uint8_t>(block.GetBuffer(), block.GetBuffer() + block.GetLength());
}

// Copies instead of casting, so alignment does not matter; the value is read in the host's byte
// order.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

std::uint16_t Half(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint16_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The texts of a datagram from `start`: signature, user, computer, organization, then 3 zeros.
std::string Texts() {
  // The explicit length keeps the zeros inside: 28 + 4 + 5 + 5 bytes for the ended texts and 3
  // closing zeros make 45.
  return std::string("KYVFinder - Talvora Systems\0Ann\0PC-B\0Acme\0\0\0\0", 45);
}

TEST(LocatorDatagramTest, RequestBytes) {
  const auto bytes = BytesOf(LocatorInfoCommandBlock(0, 0x10000000, 0, Sample(), 0u));
  // 211 is the 204-byte header, four terminators and three closing zeros; the names add 38, giving
  // 249.
  ASSERT_EQ(bytes.size(), 211u + 27 + 3 + 4 + 4);
  EXPECT_EQ(Word(bytes, 0), 0u);
  EXPECT_EQ(Word(bytes, 4), 0u);
  EXPECT_EQ(Word(bytes, 8), bytes.size());
  for (std::size_t at = 12; at < 32; at += 4)
    EXPECT_EQ(Word(bytes, at), 0u) << at;
  EXPECT_EQ(Half(bytes, 32), 0u);
  EXPECT_EQ(Half(bytes, 34), 0u);
  EXPECT_EQ(Word(bytes, 36), 0x10000000u);
  const win::OSVERSIONINFOA version = XpVersion();
  // Five 4-byte numbers and 128 bytes of text make 148, so the next field is at 40 + 148 = 188.
  EXPECT_EQ(std::memcmp(bytes.data() + 40, &version, 148), 0);
  EXPECT_EQ(Word(bytes, 188), 0u);
  EXPECT_EQ(Word(bytes, 192), 0u);
  EXPECT_EQ(Half(bytes, 196), 0u);
  // Offsets count from the start of the texts at 204: the user follows the 28 signature bytes, the
  // computer is at 28 + 4 = 32 and the organization at 32 + 5 = 37.
  EXPECT_EQ(Half(bytes, 198), 28u);
  EXPECT_EQ(Half(bytes, 200), 32u);
  EXPECT_EQ(Half(bytes, 202), 37u);
  EXPECT_EQ(std::string(bytes.begin() + 204, bytes.end()), Texts());
}

TEST(LocatorDatagramTest, ReplyBytes) {
  const auto bytes = BytesOf(LocatorInfoCommandBlock(0, 0x10000000, 1, Sample(), true));
  // A reply has one more word in its header, so the texts start at 208 and the total is 253.
  ASSERT_EQ(bytes.size(), 215u + 27 + 3 + 4 + 4);
  EXPECT_EQ(Word(bytes, 4), 1u);
  EXPECT_EQ(Word(bytes, 8), bytes.size());
  EXPECT_EQ(Word(bytes, 36), 0x10000000u);
  EXPECT_EQ(Word(bytes, 188), 1u);
  EXPECT_EQ(Word(bytes, 192), 0u);
  EXPECT_EQ(Word(bytes, 196), 1u);
  EXPECT_EQ(Half(bytes, 200), 0u);
  // The offsets moved 4 bytes on, but their values equal the request's because they count from the
  // texts.
  EXPECT_EQ(Half(bytes, 202), 28u);
  EXPECT_EQ(Half(bytes, 204), 32u);
  EXPECT_EQ(Half(bytes, 206), 37u);
  EXPECT_EQ(std::string(bytes.begin() + 208, bytes.end()), Texts());
}

TEST(LocatorDatagramTest, ReceivedBlocksGiveBackTheMachine) {
  for (const bool reply : {false, true}) {
    SCOPED_TRACE(reply);
    const auto sent = reply ? BytesOf(LocatorInfoCommandBlock(0, 7, 1, Sample(), true))
                            : BytesOf(LocatorInfoCommandBlock(0, 7, 0, Sample(), 0u));
    // A heap array of the exact size lets a memory checker catch a read even one byte past the
    // datagram.
    auto* buffer = new std::uint8_t[sent.size()];
    std::memcpy(buffer, sent.data(), sent.size());
    const LocatorInfoCommandBlock received(buffer, static_cast<std::int32_t>(sent.size()));
    ASSERT_TRUE(received.IsValid());
    EXPECT_EQ(received.GetNetworkVersion(), 7);
    EXPECT_EQ(received.GetRole(), reply ? 1u : 0u);
    EXPECT_EQ(received.IsInstallNeeded(), reply);
    const MachineRecord machine = received.GetMachine();
    // Equality includes the install flag, so this also shows that GetMachine leaves it unset even
    // for a reply that has it.
    EXPECT_EQ(machine, Sample());
    // The datagram holds no address, so the receiver has to add one.
    EXPECT_TRUE(machine.GetAddresses().empty());
  }
}

TEST(LocatorDatagramTest, MalformedDatagramsAreRefused) {
  const auto request = BytesOf(LocatorInfoCommandBlock(0, 7, 0, Sample(), 0u));
  const auto reply = BytesOf(LocatorInfoCommandBlock(0, 7, 1, Sample(), false));
  // Takes the bytes by value, so the original stays whole for the next case, and overwrites two of
  // them.
  auto changed = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
  };
  // The length word at 8 still gives the uncut size.
  auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t length) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length);
  };
  // Where the less obvious numbers land: cutting 4 from 249 leaves 245, which ends right after
  // "Acme" without its zero. A reply cut at 240 ends at 208 + 32, where the computer name would
  // begin. The computer offset becomes 249 - 204 = 45, while the texts fill offsets 0 to 44.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a short header", cut(request, 20)},
      {"no text area", cut(request, 204)},
      {"a signature cut short", cut(request, 220)},
      {"the organization without its end", cut(request, request.size() - 4)},
      {"a reply cut inside its names", cut(reply, 240)},
      {"a user offset past the bytes", changed(request, 198, 0xFFF0)},
      {"a computer offset at the last byte", changed(request, 200, request.size() - 204)},
      {"an organization offset past a reply", changed(reply, 206, 0x2000)},
      {"code 1", changed(request, 32, 1)},
      {"block type 1", changed(request, 0, 1)},
      {"a notification", changed(request, 4, 2)},
      {"another signature", changed(request, 204, 'Q')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* buffer = new std::uint8_t[c.bytes.size()];
    std::memcpy(buffer, c.bytes.data(), c.bytes.size());
    const LocatorInfoCommandBlock received(buffer, static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_FALSE(received.IsValid());
  }
}

TEST(LocatorDatagramTest, RecordsCompareByNamesVersionFirstAddressAndFlag) {
  MachineRecord a = Sample();
  a.AddAddress("127.0.0.5");
  // Adding the same address again leaves the list at one entry.
  a.AddAddress("127.0.0.5");
  EXPECT_EQ(a.GetAddresses().size(), 1u);
  MachineRecord b = a;
  // The first address is still the same, so the extra one does not affect equality.
  b.AddAddress("127.0.0.6");
  EXPECT_EQ(a, b);
  b.SetInstallNeeded(true);
  EXPECT_FALSE(a == b);
  MachineRecord c("PC-B", "Acme", "Ann", XpVersion());
  // Here the differing address is the first, and that alone makes the records unequal.
  c.AddAddress("127.0.0.6");
  EXPECT_FALSE(a == c);
}

}  // namespace

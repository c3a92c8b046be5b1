// Command blocks: their bytes, their copies, the archive over a payload, and what the factory
// and the stream reader make of received bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/network/administrative_command_block.h"
#include "engine/network/command_block.h"
#include "engine/network/command_block_archive.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/command_block_reader.h"
#include "engine/network/serial_command_block.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes, so the result stays valid when `block` is a temporary, as in Request.
Bytes BytesOf(const CommandBlock& block) {
  return Bytes(block.GetBuffer(), block.GetBuffer() + block.GetLength());
}

// Writes the word with its lowest byte first: 0x01020304 becomes 04 03 02 01. The four bytes from
// `offset` must already exist.
void PutWord(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A serial request of `type` with `extra` bytes of extra data, as a peer sends it.
Bytes Request(std::int32_t type, std::uint16_t extra = 0) {
  return BytesOf(SerialCommandBlock(type, 0, extra));
}

TEST(CommandBlockTest, HeaderAndAdministrativeBlockBytes) {
  AdministrativeCommandBlock closed(AdministrativeCommandBlock::kConnectionClosed, 0x01020304);
  // Everything not set below must be zero, the type word at offset 0 included.
  Bytes expected(43, 0);
  PutWord(expected, 4, 2);   // kind: notification
  PutWord(expected, 8, 43);  // size
  PutWord(expected, 32, 0x01020304);
  expected[36] = 1;  // connection closed
  EXPECT_EQ(BytesOf(closed), expected);
  EXPECT_EQ(closed.GetNotification(), AdministrativeCommandBlock::kConnectionClosed);
  EXPECT_EQ(closed.GetValue(), 0x01020304);
}

TEST(CommandBlockTest, AdministrativeBlocksDumpTheirNotification) {
  // The kind is looked at before the code: code 1 reads "connection closed" in a notification but
  // "illegal notification" in a reply.
  struct Case {
    std::uint16_t code;
    std::int32_t kind;
    const char* line;
  } cases[] = {
      {0, kNotificationKind, "> idle time"},
      {1, kNotificationKind, "> connection closed"},
      {7, kNotificationKind, "> unknown notification"},
      {1, kReplyKind, "> illegal notification"},
  };
  for (const auto& c : cases) {
    AdministrativeCommandBlock block(c.code, 0);
    block.SetKind(c.kind);
    RecordingLog log;
    block.Dump(&log, "> ");
    EXPECT_THAT(log.lines(), ::testing::ElementsAre(c.line)) << c.code << "/" << c.kind;
    EXPECT_THAT(log.levels(), ::testing::ElementsAre(1));
  }
}

TEST(CommandBlockTest, CopiesOwnTheirBytesOnlyWhenTheOriginalDid) {
  auto owned = std::make_unique<CommandBlock>(40);
  owned->SetType(6);
  CommandBlock owned_copy(*owned);
  EXPECT_NE(owned_copy.GetBuffer(), owned->GetBuffer());
  // Reading the copy after the original is gone shows that it does not lean on the original's
  // bytes.
  owned.reset();
  EXPECT_EQ(owned_copy.GetType(), 6);
  EXPECT_EQ(owned_copy.GetSize(), 40);

  // Must outlive both blocks below, which point into it without owning it.
  Bytes storage(40, 0);
  CommandBlock wrapper(storage.data(), 40, false);
  CommandBlock shared_copy(wrapper);
  EXPECT_EQ(shared_copy.GetBuffer(), storage.data());
  // Writes into the shared storage, so the wrapper sees the new type too.
  shared_copy.SetType(9);
  EXPECT_EQ(wrapper.GetType(), 9);

  // Assignment follows the same rule as copying: the block that pointed into `storage` now has
  // bytes of its own, apart from those of `owned_copy`.
  shared_copy = owned_copy;
  EXPECT_NE(shared_copy.GetBuffer(), owned_copy.GetBuffer());
  EXPECT_EQ(shared_copy.GetType(), 6);
  const CommandBlock& same = shared_copy;
  // A self-assignment, which must not lose the bytes it is about to copy.
  shared_copy = same;
  EXPECT_EQ(shared_copy.GetType(), 6);
}

TEST(CommandBlockTest, SerialBlocksBytesAndChunkSizes) {
  // Without extra data a request takes 43 bytes, so three bytes of it make 46. The count itself
  // stands at offset 38, and the kind word stays 0 for a request.
  SerialCommandBlock request(kShortcutMapBlock, 0, 3);
  Bytes expected(46, 0);
  PutWord(expected, 0, 6);
  PutWord(expected, 8, 46);
  expected[38] = 3;
  EXPECT_EQ(BytesOf(request), expected);

  // A block of 8192 bytes carries at most 8144 of chunk, so 8145 remaining bytes fill it and set
  // the more flag. Small replies take 51 bytes plus the chunk (1 gives 52), but the full one stops
  // at 8192, not 8195. An error sets its flag without changing the size.
  struct Case {
    std::uint32_t remaining;
    std::uint32_t error;
    std::int32_t size;
    std::uint16_t chunk;
    bool more;
  } cases[] = {
      {8144, 0, 8192, 8144, false}, {8145, 0, 8192, 8144, true}, {1, 0, 52, 1, false},
      {0, 0, 51, 0, false},         {0, 5, 51, 0, false},
  };
  for (const auto& c : cases) {
    SerialCommandBlock reply(kShortcutMapBlock, 8192, c.remaining, 9000, c.error, 0, 0);
    EXPECT_EQ(reply.GetSize(), c.size) << c.remaining;
    EXPECT_EQ(reply.GetChunkLength(), c.chunk) << c.remaining;
    EXPECT_EQ(reply.HasMoreFlag(), c.more) << c.remaining;
    EXPECT_EQ(reply.HasErrorFlag(), c.error != 0) << c.remaining;
    EXPECT_EQ(reply.GetKind(), kReplyKind);
    EXPECT_EQ(reply.GetTotalLength(), 9000u);
    EXPECT_EQ(reply.GetErrorCode(), c.error);
  }
}

TEST(CommandBlockTest, ArchiveStoresIntoThePayloadAndSetsTheSize) {
  CommandBlock block(512);
  {
    // The scope ends the archive before the size is checked. While it is open, the 128 bytes kept
    // back already count against the room left: 512 - 40 - 10 - 128 = 334.
    CommandBlockArchive archive(&block, block.GetBuffer() + 40, mfc::CArchive::store);
    archive.archive().Write("0123456789", 10);
    EXPECT_EQ(archive.GetRemaining(), 512 - 40 - 10 - 128);
  }
  // The payload starts at offset 40, and the 128 bytes are counted into the size: 178 in all.
  EXPECT_EQ(block.GetSize(), 32 + 8 + 10 + 128);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.GetBuffer() + 40), 10), "0123456789");

  // Only 8 bytes are left after offset 40, too few for the 10 written. The flush pushes them out
  // of the archive's buffer, so the failure shows inside the statement.
  CommandBlock small(48);
  EXPECT_THROW(
      {
        CommandBlockArchive archive(&small, small.GetBuffer() + 40, mfc::CArchive::store);
        archive.archive().Write("0123456789", 10);
        archive.archive().Flush();
      },
      mfc::CException);
}

TEST(CommandBlockFactoryTest, TypesWithoutAClassAreDropped) {
  // Only the type word differs between the cases, so the verdict depends on the type alone.
  // Dropped is not malformed: the bytes are well formed but no block is made of them.
  struct Case {
    std::int32_t type;
    BlockCheck check;
  } cases[] = {
      {kAdministrativeBlock, BlockCheck::kDropped},
      {kUnusedBlock, BlockCheck::kDropped},
      {14, BlockCheck::kDropped},
      {-1, BlockCheck::kDropped},
      {kPathMapBlock, BlockCheck::kAccepted},
      {kShortcutMapBlock, BlockCheck::kAccepted},
      {kDocumentTypeListBlock, BlockCheck::kAccepted},
      {kFileRegisterMapBlock, BlockCheck::kAccepted},
      {kImageListBlock, BlockCheck::kAccepted},
  };
  for (const auto& c : cases) {
    Bytes bytes = Request(kShortcutMapBlock);
    PutWord(bytes, 0, static_cast<std::uint32_t>(c.type));
    BlockCheck check;
    auto block = CommandBlockFactory::Instance().CreateFromBytes(
        bytes.data(), static_cast<std::int32_t>(bytes.size()), &check);
    EXPECT_EQ(check, c.check) << c.type;
    EXPECT_EQ(block != nullptr, c.check == BlockCheck::kAccepted) << c.type;
    if (block) {
      // One class serves all the accepted types here.
      EXPECT_NE(dynamic_cast<SerialCommandBlock*>(block.get()), nullptr) << c.type;
    }
  }
}

// Blocks whose own words point outside them.
struct Malformed {
  const char* what;
  Bytes bytes;
};

// Each case spoils one field of an otherwise valid block, so a test that fails names the check
// that is missing.
std::vector<Malformed> MalformedBlocks() {
  std::vector<Malformed> cases;
  Bytes bytes = Request(kShortcutMapBlock);
  PutWord(bytes, 8, 0);
  cases.push_back({"size word 0", bytes});
  bytes = Request(kShortcutMapBlock);
  // Shorter than the header itself, though not zero.
  PutWord(bytes, 8, 10);
  cases.push_back({"size word 10", bytes});
  bytes = Request(kShortcutMapBlock);
  // More than the bytes at hand, and also above the 8192 that the reader tests allow.
  PutWord(bytes, 8, 9000);
  cases.push_back({"size word 9000", bytes});
  bytes = Request(kShortcutMapBlock, 4);
  // The block holds 4 bytes of extra data but now claims 200.
  bytes[38] = 200;
  cases.push_back({"request extra data past the end", bytes});
  bytes = BytesOf(SerialCommandBlock(kShortcutMapBlock, 8192, 10, 10, 0, 0, 0));
  // The low byte of the chunk length: the 10 bytes become 255.
  bytes[44] = 0xFF;
  cases.push_back({"reply chunk past the end", bytes});
  bytes = BytesOf(SerialCommandBlock(kShortcutMapBlock, 8192, 10, 10, 0, 0, 0));
  // Both bytes of the reply's extra data length, which now claims 65535.
  bytes[46] = 0xFF;
  bytes[47] = 0xFF;
  cases.push_back({"reply extra data past the end", bytes});
  bytes = Request(kShortcutMapBlock);
  PutWord(bytes, 4, kNotificationKind);
  cases.push_back({"a serial block of another kind", bytes});
  return cases;
}

TEST(CommandBlockFactoryTest, BlocksReachingOutsideTheirBytesAreMalformed) {
  for (const auto& c : MalformedBlocks()) {
    BlockCheck check;
    auto block = CommandBlockFactory::Instance().CreateFromBytes(
        c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), &check);
    EXPECT_EQ(block, nullptr) << c.what;
    EXPECT_EQ(check, BlockCheck::kMalformed) << c.what;
  }
  BlockCheck check;
  // Cut off at 20 bytes, the block does not even hold its header. The temporary lives until the
  // end of the statement, so the pointer stays valid during the call.
  EXPECT_EQ(CommandBlockFactory::Instance().CreateFromBytes(Request(6).data(), 20, &check),
            nullptr);
  EXPECT_EQ(check, BlockCheck::kMalformed);
}

// Keeps only the sizes; each block is destroyed as soon as it is recorded. The function from
// Collect points to this object, which must outlive it.
struct Delivered {
  std::vector<std::int32_t> sizes;
  CommandBlockReader::Deliver Collect() {
    return [this](std::unique_ptr<CommandBlock> block) { sizes.push_back(block->GetSize()); };
  }
};

TEST(CommandBlockReaderTest, CutsTheStreamIntoBlocksWhereverItWasSplit) {
  Bytes fifty = Request(kShortcutMapBlock, 7);  // 50 bytes
  ASSERT_EQ(fifty.size(), 50u);
  CommandBlockReader reader(8192);
  Delivered delivered;
  // An incomplete block is no error: Append answers true and keeps the 20 bytes for the next call.
  EXPECT_TRUE(reader.Append(fifty.data(), 20, delivered.Collect()));
  EXPECT_TRUE(delivered.sizes.empty());
  EXPECT_TRUE(reader.Append(fifty.data() + 20, 30, delivered.Collect()));
  EXPECT_THAT(delivered.sizes, ::testing::ElementsAre(50));

  // Two blocks, one of a type without a class, and the start of a fourth in one piece.
  Bytes stream = Request(kShortcutMapBlock, 1);
  // Its 45 bytes must be skipped exactly, or the block behind it would be cut at the wrong place.
  Bytes dropped = Request(kShortcutMapBlock, 2);
  PutWord(dropped, 0, kUnusedBlock);
  Bytes second = Request(kImageListBlock, 3);
  stream.insert(stream.end(), dropped.begin(), dropped.end());
  stream.insert(stream.end(), second.begin(), second.end());
  stream.insert(stream.end(), fifty.begin(), fifty.begin() + 40);
  delivered.sizes.clear();
  EXPECT_TRUE(reader.Append(stream.data(), stream.size(), delivered.Collect()));
  // The piece holds 44 + 45 + 46 + 40 bytes: the 45 are dropped, and the last 40 wait for the 10
  // appended below.
  EXPECT_THAT(delivered.sizes, ::testing::ElementsAre(44, 46));
  EXPECT_EQ(reader.GetPendingLength(), 40u);
  EXPECT_TRUE(reader.Append(fifty.data() + 40, 10, delivered.Collect()));
  EXPECT_THAT(delivered.sizes, ::testing::ElementsAre(44, 46, 50));
}

TEST(CommandBlockReaderTest, AMalformedBlockEndsTheStream) {
  for (const auto& c : MalformedBlocks()) {
    CommandBlockReader reader(8192);
    Delivered delivered;
    // A good block in front shows that what came before the malformed one is still delivered.
    Bytes stream = Request(kShortcutMapBlock);
    stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
    // Enough bytes to complete even the block that claims 9000, so the reader has to refuse it and
    // cannot just wait for more.
    Bytes padding(9000, 0);
    stream.insert(stream.end(), padding.begin(), padding.end());
    EXPECT_FALSE(reader.Append(stream.data(), stream.size(), delivered.Collect())) << c.what;
    EXPECT_THAT(delivered.sizes, ::testing::ElementsAre(43)) << c.what;
    EXPECT_TRUE(reader.IsMalformed()) << c.what;
    Bytes good = Request(kShortcutMapBlock);
    // The failure is final: even a good block is refused afterwards, and nothing more is
    // delivered.
    EXPECT_FALSE(reader.Append(good.data(), good.size(), delivered.Collect())) << c.what;
    EXPECT_EQ(delivered.sizes.size(), 1u) << c.what;
  }
}

}  // namespace

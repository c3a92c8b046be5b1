/*
 * Pins the byte formats and path rules that both ends of a remote setup must agree on, without a
 * network connection. Blocks and archived objects are turned into hex and compared with literal
 * strings, then read back from those bytes, some of them damaged on purpose to see that they are
 * refused. The path tests feed listed names to the functions that build local paths, which answer
 * nullopt when a name could leave the folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "deploy/remotesetup/protocol/receive_paths.h"
#include "deploy/remotesetup/protocol/server_ready.h"
#include "engine/network/testing/archive_hex.h"
#include "platform/machine/machine_setup.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/tests/test_machine.h"

namespace {

std::string BlockHex(const CommandBlock& block) {
  return HexOf(std::string_view(reinterpret_cast<const char*>(block.GetBuffer()),
                                static_cast<std::size_t>(block.GetLength())));
}

std::vector<std::uint8_t> Bytes(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
  return bytes;
}

template <class Object>
void ReadFromHex(Object& object, const std::string& hex) {
  std::vector<std::uint8_t> bytes = Bytes(hex);
  mfc::CMemFile file;
  file.Write(bytes.data(), static_cast<win::UINT>(bytes.size()));
  // Writing leaves the position at the end, so without this the archive would find nothing to
  // read.
  file.SeekToBegin();
  mfc::CArchive archive(&file, mfc::CArchive::load);
  object.Serialize(archive);
}

const std::string kZeroWords(40, '0');  // header words 3 to 7

TEST(FileTransferCommandBlockTest, RequestAndRepliesHaveTheirPinnedBytes) {
  // A request: type 2, kind 0, length 0x2c = 44. After the 32-byte header come a 16-bit code at
  // byte 32, a 16-bit path offset at 34 that counts from byte 36, the path, its NUL and three zero
  // bytes: 32 + 4 + 4 + 1 + 3 = 44.
  EXPECT_EQ(BlockHex(FileTransferCommandBlock::MakeRequest("C:\\a")),
            "02000000"
            "00000000"
            "2c000000" +
                kZeroWords +
                "0000"
                "0000"
                "433a5c61"
                "00"
                "000000");

  const std::uint8_t chunk[] = {'x', 'y', 'z'};
  // A data reply has kind 1 and, since more is true, 1 in header word 5. The words at bytes 32, 36
  // and 40 hold the first argument, the chunk length and the error code, then code 1 stands at 44
  // and the chunk at 46: 46 + 3 + 3 = 52 = 0x34.
  EXPECT_EQ(BlockHex(FileTransferCommandBlock::MakeDataReply(10, chunk, true)),
            "02000000"
            "01000000"
            "34000000"
            "00000000"
            "00000000"
            "01000000"
            "00000000"
            "00000000"
            "0a000000"
            "03000000"
            "00000000"
            "0100"
            "78797a"
            "000000");
  // With no chunk the length is 46 + 0 + 3 = 49 = 0x31, so the three bytes at the end are a fixed
  // tail and not padding to a multiple of four.
  EXPECT_EQ(BlockHex(FileTransferCommandBlock::MakeDataReply(0, {}, false)),
            "02000000"
            "01000000"
            "31000000" +
                kZeroWords +
                "00000000"
                "00000000"
                "00000000"
                "0100"
                "000000");

  // An error reply sets header word 4 to 1, keeps the error 2 in the word at byte 40 and has code
  // 0 in place of 1.
  EXPECT_EQ(BlockHex(FileTransferCommandBlock::MakeErrorReply(2)),
            "02000000"
            "01000000"
            "31000000"
            "00000000"
            "01000000"
            "00000000"
            "00000000"
            "00000000"
            "00000000"
            "00000000"
            "02000000"
            "0000"
            "000000");
}

TEST(FileTransferCommandBlockTest, ReceivedBlocksAreReadOnlyInsideTheirBytes) {
  std::vector<std::uint8_t> request =
      Bytes(BlockHex(FileTransferCommandBlock::MakeRequest("C:\\a")));
  FileTransferCommandBlock received(request.data(), static_cast<std::int32_t>(request.size()),
                                    false);
  ASSERT_TRUE(received.IsValid());
  EXPECT_TRUE(received.IsRequest());
  EXPECT_EQ(received.GetCode(), 0);
  EXPECT_EQ(received.GetPath(), "C:\\a");

  // A path without its NUL, or one whose offset points past the block, is refused.
  std::vector<std::uint8_t> unterminated = request;
  // The path starts at byte 36, so this overwrites its NUL and the tail too, leaving no terminator
  // within the 44 bytes.
  std::fill(unterminated.begin() + 36, unterminated.end(), 'a');
  EXPECT_FALSE(FileTransferCommandBlock(unterminated.data(), 44, false).IsValid());
  std::vector<std::uint8_t> far_offset = request;
  // Low byte of the path offset: 0xf0 = 240 lies far outside a 44-byte block. GetPath must then
  // give an empty text instead of following it.
  far_offset[34] = 0xf0;
  FileTransferCommandBlock far(far_offset.data(), 44, false);
  EXPECT_FALSE(far.IsValid());
  EXPECT_EQ(far.GetPath(), "");

  const std::uint8_t chunk[] = {1, 2, 3, 4};
  std::vector<std::uint8_t> reply =
      Bytes(BlockHex(FileTransferCommandBlock::MakeDataReply(4, chunk, false)));
  FileTransferCommandBlock data(reply.data(), static_cast<std::int32_t>(reply.size()), false);
  ASSERT_TRUE(data.IsValid());
  EXPECT_EQ(data.GetCode(), FileTransferCommandBlock::kDataReply);
  EXPECT_EQ(data.GetChunkLength(), 4u);
  EXPECT_EQ(data.GetChunk()[3], 4);
  // A chunk length reaching past the block.
  reply[36] = 5;
  // The block is 46 + 4 + 3 = 53 bytes, and a chunk of 5 with the tail would need 54. The tail
  // does not count as room for the chunk.
  EXPECT_FALSE(
      FileTransferCommandBlock(reply.data(), static_cast<std::int32_t>(reply.size()), false)
          .IsValid());
}

TEST(DynamicInstallInformationTest, WritesAndReadsItsArchiveForm) {
  DynamicInstallInformation information;
  information.SetRoot("C:\\S");
  information.SetLaunchFile("Setup.exe");
  information.SetCommandLine("SERVER");
  information.SetFiles({"C:\\S\\a", "C:\\S\\sub\\b"});
  const std::string hex =
      ArchiveHex([&](mfc::CArchive& archive) { information.Serialize(archive); });
  // Each text is a length byte and its characters, without a NUL: root, launch file, command line.
  // A 32-bit count, low byte first, comes before the paths, here 2.
  EXPECT_EQ(hex,
            "04433a5c53"
            "0953657475702e657865"
            "06534552564552"
            "02000000"
            "06433a5c535c61"
            "0a433a5c535c7375625c62");

  DynamicInstallInformation read;
  ReadFromHex(read, hex);
  EXPECT_EQ(read.GetRoot(), "C:\\S");
  EXPECT_EQ(read.GetLaunchFile(), "Setup.exe");
  EXPECT_EQ(read.GetCommandLine(), "SERVER");
  EXPECT_EQ(read.GetFiles(), information.GetFiles());

  // A text of 255 characters or more takes the 0xFF mark and a 16-bit length.
  DynamicInstallInformation long_line;
  long_line.SetCommandLine(std::string(300, 'x'));
  const std::string long_hex =
      ArchiveHex([&](mfc::CArchive& archive) { long_line.Serialize(archive); });
  // Two zero length bytes for the empty root and launch file, then ff and 300 = 0x012c with its
  // low byte first. The total adds the 300 characters and a 4-byte count of zero files.
  EXPECT_EQ(long_hex.substr(0, 10), "0000ff2c01");
  EXPECT_EQ(long_hex.size(), (2 + 3 + 300 + 4) * 2u);
  DynamicInstallInformation long_read;
  ReadFromHex(long_read, long_hex);
  EXPECT_EQ(long_read.GetCommandLine(), std::string(300, 'x'));

  // A count promising more paths than the bytes hold fails as an archive error.
  DynamicInstallInformation short_read;
  EXPECT_THROW(ReadFromHex(short_read,
                           "000000"
                           "05000000"
                           "0161"),
               mfc::CArchiveException);
}

TEST(ServerReadyTest, WritesOneOrMinusOneAndNotifiesWhenReady) {
  ServerReady ready(true, NetworkCommand());
  EXPECT_EQ(ArchiveHex([&](mfc::CArchive& archive) { ready.Serialize(archive); }), "01000000");
  ServerReady not_ready;
  EXPECT_EQ(ArchiveHex([&](mfc::CArchive& archive) { not_ready.Serialize(archive); }), "ffffffff");

  struct Case {
    const char* hex;
    bool ready;
  };
  // Only 1 is expected to read as ready: 2 counts as not ready just as -1 does, and the flag then
  // stays false.
  for (const Case& c : {Case{"01000000", true}, Case{"ffffffff", false}, Case{"02000000", false}}) {
    SCOPED_TRACE(c.hex);
    bool notified = false;
    ServerReady read(false, NetworkCommand(&notified));
    ReadFromHex(read, c.hex);
    EXPECT_EQ(read.IsReady(), c.ready);
    EXPECT_EQ(notified, c.ready);
  }

  // Writing a ready object notifies as well: that is how the waiting side learns it was asked.
  bool notified = false;
  ServerReady served(true, NetworkCommand(&notified));
  ArchiveHex([&](mfc::CArchive& archive) { served.Serialize(archive); });
  EXPECT_TRUE(notified);
}

TEST(ReceivePathsTest, AcceptsOnlyPathsThatContinueTheRootInsideTheFolder) {
  struct Case {
    std::string root;
    std::string listed;
    std::optional<std::string> local;
  };
  const Case cases[] = {
      {"C:\\Setup", "C:\\Setup\\a.exe", "R\\a.exe"},
      {"C:\\Setup", "c:\\setup\\Sub\\Deeper\\b.txt", "R\\Sub\\Deeper\\b.txt"},
      {"C:\\Setup", "C:\\SetupX\\evil", std::nullopt},
      {"C:\\Setup", "C:\\Setup\\..\\evil", std::nullopt},
      {"C:\\Setup", "C:\\Setup\\sub\\..\\..\\evil", std::nullopt},
      {"C:\\Setup", "C:\\Setup\\sub/../../evil", std::nullopt},
      {"C:\\Setup", "C:\\Setup\\D:evil", std::nullopt},
      {"C:\\Setup", "C:\\Setup\\\\\\server\\evil", std::nullopt},
      {"C:\\Setup", "C:\\Setup\\", std::nullopt},
      {"C:\\Setup", "C:\\Setup", std::nullopt},
      {"C:\\Setup", "D:\\Other\\a.exe", std::nullopt},
      {"", "\\a.exe", std::nullopt},
      // Local paths Windows could not open: "R\" and 258 characters is MAX_PATH in all.
      {"C:\\Setup", "C:\\Setup\\" + std::string(257, 'a'), "R\\" + std::string(257, 'a')},
      {"C:\\Setup", "C:\\Setup\\" + std::string(258, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    EXPECT_EQ(GetReceivePath(c.root, c.listed, "R"), c.local);
  }

  EXPECT_EQ(GetLaunchPath("R", "Setup.exe"), "R\\Setup.exe");
  EXPECT_EQ(GetLaunchPath("R", "disk1\\Setup.exe"), "R\\disk1\\Setup.exe");
  EXPECT_EQ(GetLaunchPath("R", std::string(257, 'a')), "R\\" + std::string(257, 'a'));
  // Launch files are relative to the receive folder, so an empty name, a drive, a leading
  // backslash or a .. part gives no path, and the same length limit holds.
  for (const std::string& launch : std::initializer_list<std::string>{
           "", "..\\x.exe", "C:\\x.exe", "\\x.exe", "a\\..\\..\\x.exe", std::string(258, 'a')}) {
    SCOPED_TRACE(launch);
    EXPECT_EQ(GetLaunchPath("R", launch), std::nullopt);
  }
}

TEST(DynamicInstallInformationTest, ListsEveryFileBelowTheSetupProgramsFolder) {
  win::testing::TestMachine machine(machine::MachineTraits{});
  const auto disk = machine.c() / "Media" / "VRNLInst" / "disk1";
  machine.WriteFile(disk / "Setup.exe", "MZ");
  machine.WriteFile(disk / "data.bin", "");
  machine.WriteFile(disk / "sub" / "deeper" / "x.txt", "x");
  std::filesystem::create_directories(disk / "empty");

  DynamicInstallInformation information("C:\\Media\\VRNLInst\\disk1\\Setup.exe",
                                        "SERVER mingui cleanup");
  EXPECT_EQ(information.GetRoot(), "C:\\Media\\VRNLInst\\disk1");
  EXPECT_EQ(information.GetLaunchFile(), "Setup.exe");
  EXPECT_EQ(information.GetCommandLine(), "SERVER mingui cleanup");
  std::vector<std::string> files = information.GetFiles();
  // Sorting keeps the comparison independent of the order in which the folders were walked.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\Media\\VRNLInst\\disk1\\Setup.exe",
                                             "C:\\Media\\VRNLInst\\disk1\\data.bin",
                                             "C:\\Media\\VRNLInst\\disk1\\sub\\deeper\\x.txt"}));
  // The lookup ignores case as Windows paths do. The folder sub is no entry, though a listed file
  // lies below it.
  EXPECT_TRUE(information.IsListed("c:\\media\\vrnlinst\\DISK1\\setup.exe"));
  EXPECT_FALSE(information.IsListed("C:\\Media\\VRNLInst\\disk1\\sub"));

  const std::string receive = GetReceiveFolder();
  EXPECT_GT(receive.size(), 7u);
  EXPECT_EQ(receive.substr(receive.size() - 7), "\\Tethra");
}

}  // namespace

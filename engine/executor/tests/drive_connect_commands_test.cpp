/*
 * Tests the two commands that connect network drives: one connects a drive for the logged-on user,
 * the other writes a remembered connection into the registry of a given profile. They run on a
 * test machine whose registry, shares and network state the tests set up and read back. For undo,
 * recording has to start before the commands run, and the recorded changes are then played back.
 * The iterator over a profile's remembered drives and the bytes of the undo records are checked
 * too.
 */
#include "engine/executor/drive_connect_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/accounts/personal_volume_access.h"
#include "engine/storage/tests/undo_machine_test.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"
#include "platform/win/registry_values.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/volumes.h"
#include "platform/win/wnet.h"

namespace {

using registry_testing::ReadString;
using registry_testing::SetString;
using undo_testing::Bytes;

// SetUp publishes this share, so connecting to it can succeed while the network is reachable.
constexpr char kShare[] = "\\\\WINPC\\Data";

// Returns 0xFFFFFFFF if the key or value is missing or the value is not a REG_DWORD, so a stored
// 0xFFFFFFFF would look the same. Tests use that result to check that a value is absent.
win::DWORD ReadNumber(win::HKEY root, const std::string& key, const char* name) {
  win::DWORD value = 0;
  // Tells the query how large the buffer is, so a longer value makes it fail instead of writing
  // past `value`.
  win::DWORD size = sizeof(value);
  win::DWORD type = 0;
  win::HKEY opened = nullptr;
  if (win::RegOpenKeyEx(root, key.c_str(), 0, win::KEY_READ, &opened) != win::ERROR_SUCCESS)
    return 0xFFFFFFFF;
  const bool read = win::RegQueryValueEx(opened, name, nullptr, &type,
                                         reinterpret_cast<win::BYTE*>(&value), &size) == 0;
  win::RegCloseKey(opened);
  return read && type == win::REG_DWORD ? value : 0xFFFFFFFF;
}

bool KeyExists(const std::string& path) {
  return RegistryKey(path).Open(win::KEY_READ);
}

class DriveConnectCommandTest : public undo_testing::UndoMachineTest {
 protected:
  void SetUp() override {
    UndoMachineTest::SetUp();
    // The commands share one remembered probe of the network. Without this reset, a result from an
    // earlier test would decide the outcome here.
    NetworkDriveConnectCommand::ResetNetworkTest();
    // The machine shares C:\Data as "Data".
    std::filesystem::create_directories(options_testing::HostOf("C:\\") / "Data");
    const std::string shares = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";
    // A REG_MULTI_SZ ends with an empty string. The written \0 closes the entry and the literal's
    // own closes the list, and sizeof counts both: 12 characters and 2 terminators make 14 bytes.
    const char data[] = "Path=C:\\Data\0";
    registry_testing::SetValue(
        shares, RegistryValue(win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(data),
                              sizeof(data), "Data"));
  }
  // Restores the network here, so a test that stops while it is unreachable does not affect the
  // next one.
  void TearDown() override {
    win::SetNetworkReachable(true);
    UndoMachineTest::TearDown();
  }

  bool Connect(const std::string& remote, const std::string& drive) {
    return NetworkDriveConnectCommand(&executor_, remote, drive).Execute();
  }
  // Writes below the second user's root, so the tests call LoadSecondUserHive first.
  bool Remember(const std::string& remote,
                const std::string& drive,
                const std::string& user,
                const std::string& provider) {
    return PersonalNetworkDriveConnectCommand(&executor_, remote, drive, registry_testing::kBobRoot,
                                              user, provider)
        .Execute();
  }
  // The root needs its trailing backslash, as in "Q:\\", while the commands take the drive as
  // "Q:".
  static bool IsRemote(const char* root) { return win::GetDriveType(root) == win::DRIVE_REMOTE; }
};

TEST_F(DriveConnectCommandTest, APersonalConnectionIsWrittenIntoTheProfileAsTheSystemKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(LoadSecondUserHive());
  ASSERT_TRUE(Remember("\\\\SERVER\\Team", "K:", "Carl", "Microsoft Network"));
  const std::string entry = std::string(registry_testing::kBobRoot) + "\\Network\\K";
  // The provider was passed as "Microsoft Network" but is stored under the name this system uses.
  // The Windows 98 test below shows the opposite change.
  EXPECT_EQ(ReadString(entry, "ProviderName"), "Microsoft Windows Network");
  EXPECT_EQ(ReadString(entry, "RemotePath"), "\\\\SERVER\\Team");
  EXPECT_EQ(ReadString(entry, "UserName"), "Carl");
  EXPECT_EQ(ReadNumber(win::HKEY_USERS, "Bob\\Network\\K", "ConnectionType"), 1u);
  EXPECT_EQ(debug_.entries().back(),
            std::make_pair(
                std::string("Successfully connected network drive \\\\SERVER\\Team to K:"), 1));

  // No user name: the logged-on user's.
  ASSERT_TRUE(Remember("\\\\SERVER\\Other", "L:", "", "Microsoft Windows Network"));
  EXPECT_EQ(ReadString(std::string(registry_testing::kBobRoot) + "\\Network\\L", "UserName"),
            "WINPC\\User");

  // A path that is no UNC path is refused, filed in the event log under the drive's title.
  events_.Clear();
  EXPECT_FALSE(Remember("C:\\Data", "M:", "Carl", "Microsoft Network"));
  EXPECT_FALSE(KeyExists(std::string(registry_testing::kBobRoot) + "\\Network\\M"));
  EXPECT_EQ(events_.lines(),
            std::vector<std::string>{"Could not connect network volume C:\\Data to M:"});
  const std::vector<std::string> contexts = events_.contexts();
  // The drive's title is the context before the last one. The size check keeps the unsigned
  // subtraction from wrapping around.
  ASSERT_GE(contexts.size(), 2u);
  EXPECT_EQ(contexts[contexts.size() - 2], "Connected network drive");
}

// Builds its own machine instead of using the fixture, because the system version is fixed by the
// traits at construction.
TEST(PersonalDriveOnWindows98Test, TheEntryIsPersistentWithoutAConnectionType) {
  machine::MachineTraits traits;
  traits.os = machine::OsVersion::kWin98;
  win::testing::TestMachine machine(traits);
  SetString("HKLM\\Software\\Profile", "Kept", "1");
  // There is no executor here: writing the entry needs only the profile's root and the texts
  // passed in.
  ASSERT_TRUE(PersonalNetworkDriveConnectCommand(nullptr, "\\\\SERVER\\Team",
                                                 "K:", "HKLM\\Software\\Profile", "Carl",
                                                 "Microsoft Windows Network")
                  .Execute());
  const std::string entry = "HKLM\\Software\\Profile\\Network\\Persistent\\K";
  EXPECT_EQ(ReadString(entry, "ProviderName"), "Microsoft Network");
  EXPECT_EQ(ReadString(entry, "RemotePath"), "\\\\SERVER\\Team");
  // 0xFFFFFFFF is how ReadNumber reports that no such number is stored.
  EXPECT_EQ(ReadNumber(win::HKEY_LOCAL_MACHINE, "Software\\Profile\\Network\\Persistent\\K",
                       "ConnectionType"),
            0xFFFFFFFFu);
  EXPECT_FALSE(KeyExists("HKLM\\Software\\Profile\\Network\\K"));
}

TEST_F(DriveConnectCommandTest, TheIteratorVisitsCompleteTextEntriesInLetterOrder) {
  ASSERT_NO_FATAL_FAILURE(LoadSecondUserHive());
  const std::string root = std::string(registry_testing::kBobRoot) + "\\Network\\";
  // The letters are written out of order, so the sorted result below cannot come from the order of
  // creation.
  for (const char* letter : {"K", "E", "G"}) {
    SetString(root + letter, "ProviderName", "Microsoft Windows Network");
    SetString(root + letter, "UserName", "Carl");
    SetString(root + letter, "RemotePath", std::string("\\\\SERVER\\") + letter);
  }
  // G's path is an expandable text: not a remembered connection.
  registry_testing::SetValue(root + "G",
                             RegistryValue("\\\\SERVER\\G", "RemotePath", win::REG_EXPAND_SZ));
  RegistryKey bob(registry_testing::kBobRoot);
  ASSERT_TRUE(bob.Open(win::KEY_READ));
  // The iterator works on the key held by `bob`, which is declared first and so outlives it.
  PersonalVolumeAccessIterator drives(bob.GetKey());
  std::vector<int> visited;
  for (; drives.IsValid(); drives.Next())
    visited.push_back(drives.Current().Drive());
  // Drives are numbered from A = 1, so E is 5 and K is 11. G, which would be 7, is skipped for its
  // path's type.
  EXPECT_EQ(visited, (std::vector<int>{5, 11}));
  // Past the end, Current can still be called and gives a volume without a drive.
  EXPECT_EQ(drives.Current().Drive(), VolumeAccess::kNoDrive);
}

TEST_F(DriveConnectCommandTest, UndoForgetsOnlyTheEntryItMadeAndNeverOneThatWasThere) {
  ASSERT_NO_FATAL_FAILURE(LoadSecondUserHive());
  const std::string network = std::string(registry_testing::kBobRoot) + "\\Network";
  // Both entries exist before recording starts. No command touches J:, and the one for M: fails,
  // so undo must leave the two as they are.
  SetString(network + "\\J", "RemotePath", "\\\\OLD\\j");
  SetString(network + "\\M", "RemotePath", "\\\\OLD\\m");
  ASSERT_NO_FATAL_FAILURE(StartRecording());
  ASSERT_TRUE(Remember("\\\\SERVER\\Team", "K:", "Carl", "Microsoft Network"));
  // A failed command is not recorded, so undo leaves the user's own M: alone.
  EXPECT_FALSE(Remember("not a share", "M:", "Carl", "Microsoft Network"));
  ASSERT_TRUE(CountLines(debug_, "Undo saving network drive connection \\\\SERVER\\Team, K:") == 1);
  UndoRecording();
  EXPECT_FALSE(KeyExists(network + "\\K"));
  EXPECT_EQ(ReadString(network + "\\J", "RemotePath"), "\\\\OLD\\j");
  EXPECT_EQ(ReadString(network + "\\M", "RemotePath"), "\\\\OLD\\m");
  EXPECT_EQ(CountLines(debug_,
                       "Undo successfully disconnected network volume \\\\SERVER\\Team "
                       "from K:"),
            1);
}

TEST_F(DriveConnectCommandTest, TheLoggedOnUsersDriveIsConnectedRememberedAndUndone) {
  // The user's own P: stays when a command for it fails.
  ASSERT_TRUE(VolumeAccess(16).Connect(kShare, nullptr, false));
  ASSERT_NO_FATAL_FAILURE(StartRecording());
  ASSERT_TRUE(Connect(kShare, "Q:"));
  EXPECT_TRUE(IsRemote("Q:\\"));
  EXPECT_EQ(win::ReadRegistryString(win::HKEY_CURRENT_USER, "Network\\Q", "RemotePath"), kShare);
  // P: is already in use and R: gets an empty remote name, so both commands fail.
  EXPECT_FALSE(Connect(kShare, "P:"));
  EXPECT_FALSE(Connect("", "R:"));
  UndoRecording();
  EXPECT_FALSE(IsRemote("Q:\\"));
  // The remembered entry must go along with the live connection, or the drive would still be
  // listed for the user.
  EXPECT_FALSE(win::ReadRegistryString(win::HKEY_CURRENT_USER, "Network\\Q", "RemotePath"));
  EXPECT_TRUE(IsRemote("P:\\"));
  EXPECT_EQ(CountLines(debug_, "Undo successfully disconnected network volume " +
                                   std::string(kShare) + " from Q:"),
            1);
}

TEST_F(DriveConnectCommandTest, AnUnreachableNetworkIsProbedOnceAndStopsEveryCommand) {
  ASSERT_TRUE(win::SetNetworkReachable(false));
  // This first command makes the probe, and its failure is kept for the commands after it.
  EXPECT_FALSE(Connect(kShare, "Q:"));
  // The network is back, but this evaluation keeps what its probe found.
  ASSERT_TRUE(win::SetNetworkReachable(true));
  EXPECT_FALSE(Connect(kShare, "R:"));
  EXPECT_FALSE(IsRemote("R:\\"));
  EXPECT_EQ(events_.lines(),
            (std::vector<std::string>{"Could not connect network volume \\\\WINPC\\Data to Q:",
                                      "Could not connect network volume \\\\WINPC\\Data to R:"}));
  // Forgetting the probe makes the next command test the network again, so the same request for R:
  // that just failed now succeeds.
  NetworkDriveConnectCommand::ResetNetworkTest();
  EXPECT_TRUE(Connect(kShare, "R:"));
  EXPECT_TRUE(IsRemote("R:\\"));
}

// The commands are only serialized, not executed, so the test fixes the record layout without
// connecting a drive.
TEST_F(DriveConnectCommandTest, UndoRecordBytes) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    NetworkDriveConnectCommand(&executor_, "\\\\S\\a", "Q:").Serialize(archive);
    PersonalNetworkDriveConnectCommand(&executor_, "\\\\S\\b", "K:", "HKU\\Bob", "Carl",
                                       "Microsoft Network")
        .Serialize(archive);
  }
  Bytes expected;
  for (const std::vector<std::string>& texts :
       {std::vector<std::string>{"\\\\S\\a", "Q:"},
        std::vector<std::string>{"\\\\S\\b", "K:", "HKU\\Bob", "Carl"}}) {
    // Each record holds its own start offset. With one length byte before each text, the first
    // takes 24 + 1 + 1 + 6 + 3 = 35 bytes, so the second one starts at 35.
    const std::uint64_t start = expected.size();
    undo_testing::Put(expected, ~std::uint64_t{0}, 8);
    undo_testing::Put(expected, ~std::uint64_t{0}, 8);
    undo_testing::Put(expected, start, 8);
    undo_testing::PutText(expected, "");
    expected.push_back(1);
    // The personal command stores its remote path, drive, profile root and user, but not the
    // provider it was given.
    for (const std::string& text : texts)
      undo_testing::PutText(expected, text);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
  // Writing left the position at the end, so reading must start over from the beginning.
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(CountLines(debug_, "Undo saving network drive connection \\\\S\\b, K:"), 1);

  // A record read back without a drive is disabled.
  mfc::CMemFile empty;
  {
    mfc::CArchive archive(&empty, mfc::CArchive::store);
    NetworkDriveConnectCommand(&executor_, "\\\\S\\a", "").Serialize(archive);
  }
  empty.SeekToBegin();
  mfc::CArchive loading(&empty, mfc::CArchive::load);
  // Made without arguments, so its remote path and drive can only come from the archive.
  NetworkDriveConnectCommand loaded;
  loaded.Serialize(loading);
  EXPECT_FALSE(loaded.IsEnabled());
}

}  // namespace

/*
 * Checks the table of drive records together with the defaults made for drives that have just a
 * link in dosdevices. Records go to disk through SaveDriveTable or SetDriveRecord and come back
 * through LoadDriveTable, which returns records alone, or FindDriveRecord, which falls back to the
 * link. The remaining tests cover many processes changing one table and the error for a bad line.
 */
#include "platform/machine/drive_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/machine/machine_root.h"

namespace machine {
namespace {

class DriveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("drive_table_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "dosdevices");
    std::filesystem::create_directories(StateFolder(dir_));
    // Gives the tests a drive that has a link but no record, which is the case the defaults are
    // for.
    std::filesystem::create_directory_symlink("/", dir_ / "dosdevices" / "e:");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(DriveTableTest, RecordsRoundTripAndDefaultsCoverLinkedDrives) {
  // The label holds the byte 0xE9, outside ASCII, so it has to survive saving and loading as it
  // is.
  const DriveRecord cd{'D', DriveType::kCdRom, "TOOLS \xE9", 0x1A2B3C4D, "CDFS", 0};
  const DriveRecord floppy{'a', DriveType::kRemovable, "", 0, "FAT", std::nullopt};
  SaveDriveTable(dir_, {cd, floppy});
  auto records = LoadDriveTable(dir_);
  ASSERT_EQ(records.size(), 2u);
  // The floppy was saved second and as 'a', yet it comes first and as 'A': letters are put in
  // upper case and records are sorted by them.
  EXPECT_EQ(records[0].letter, 'A');
  EXPECT_EQ(records[1], cd);

  DriveRecord full{'D', DriveType::kFixed, "DATA", 7, "NTFS", 1024};
  SetDriveRecord(dir_, full);
  // Setting a drive that has a record replaces it, and the lookup takes the letter in either case.
  EXPECT_EQ(FindDriveRecord(dir_, 'd'), full);
  auto linked = FindDriveRecord(dir_, 'E');
  ASSERT_TRUE(linked);
  // The default serial holds the letter in its low byte: 'E' is 0x45, which gives 0x1D5E0045.
  EXPECT_EQ(linked->serial, 0x1D5E0000u | 'E');
  EXPECT_FALSE(FindDriveRecord(dir_, 'Q'));
}

// A prefix as wineboot makes it: c: to ../drive_c, z: to the host's "/". A drive without a record
// whose folder lies outside the machine root counts as a network drive; a record still wins.
TEST_F(DriveTableTest, UnrecordedDrivesOutsideTheRootAreNetworkDrives) {
  std::filesystem::create_directories(dir_ / "drive_c");
  std::filesystem::create_directories(dir_ / "drive_f" / "sub");
  std::filesystem::create_directory_symlink("../drive_c", dir_ / "dosdevices" / "c:");
  std::filesystem::create_directory_symlink("/", dir_ / "dosdevices" / "z:");
  std::filesystem::create_directory_symlink(dir_ / "drive_f" / "sub", dir_ / "dosdevices" / "f:");
  // The target's path begins with the same characters as the root's, so comparing the two as plain
  // strings would take this folder for one inside the root.
  std::filesystem::create_directory_symlink(dir_.string() + "-elsewhere",
                                            dir_ / "dosdevices" / "g:");
  std::filesystem::create_directories(dir_.string() + "-elsewhere");
  SetDriveRecord(dir_, {'H', DriveType::kFixed, "HOST", 9, "NTFS", std::nullopt});
  std::filesystem::create_directory_symlink("/tmp", dir_ / "dosdevices" / "h:");
  const struct {
    char letter;
    DriveType type;
  } cases[] = {
      {'C', DriveType::kFixed},   // ../drive_c
      {'E', DriveType::kRemote},  // "/", as Wine's z:
      {'Z', DriveType::kRemote},
      {'F', DriveType::kFixed},   // an absolute link to a folder inside the root
      {'G', DriveType::kRemote},  // a folder beside the root, not inside it
      {'H', DriveType::kFixed},   // outside, but recorded as fixed
  };
  for (const auto& c : cases) {
    auto record = FindDriveRecord(dir_, c.letter);
    ASSERT_TRUE(record) << c.letter;
    EXPECT_EQ(record->type, c.type) << c.letter;
  }
  // This folder stands beside dir_, where TearDown does not reach it.
  std::filesystem::remove_all(dir_.string() + "-elsewhere");
}

TEST_F(DriveTableTest, ConcurrentProcessesChangingDrivesLoseNone) {
  // The sixteen children take the letters 'D' to 'S', one each, so a record that is missing at the
  // end was lost to another process's write and not replaced on purpose.
  constexpr int kProcesses = 16;
  constexpr int kChanges = 10;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t child = ::fork();
    // The child must leave through _exit. If it returned from the test it would run TearDown and
    // delete the folder while the other processes still use it.
    if (child == 0) {
      for (int change = 0; change < kChanges; ++change) {
        SetDriveRecord(dir_, {static_cast<char>('D' + i), DriveType::kFixed,
                              "LABEL" + std::to_string(change), 1, "NTFS", std::nullopt});
      }
      // Odd children remove their drive again, so E, G and so on up to S go, and the eight drives
      // D, F and so on up to R remain.
      if (i % 2)
        RemoveDriveRecord(dir_, static_cast<char>('d' + i));
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto records = LoadDriveTable(dir_);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kProcesses / 2));
  for (const auto& record : records) {
    EXPECT_EQ((record.letter - 'D') % 2, 0) << record.letter;
    // The ten changes number their labels from 0, so the last one written is LABEL9.
    EXPECT_EQ(record.label, "LABEL" + std::to_string(kChanges - 1)) << record.letter;
  }
}

TEST_F(DriveTableTest, MalformedTableNamesFileAndLine) {
  // The bad line is the third, after a valid Type line in the same section, so the number must be
  // that of the line itself and not of the section's start.
  std::ofstream(DriveTablePath(dir_)) << "[C:]\nType=fixed\nType=floppy\n";
  try {
    LoadDriveTable(dir_);
    FAIL();
  } catch (const MachineError& e) {
    EXPECT_EQ(std::string(e.what()),
              DriveTablePath(dir_).string() + ":3: unknown drive type \"floppy\"");
  }
}

}  // namespace
}  // namespace machine

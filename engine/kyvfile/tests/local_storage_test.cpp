#include "engine/kyvfile/local_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/kyvfile/quor_file.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/request/tests/options_fixture.h"

namespace {

constexpr win::ULONGLONG kMiB = 1048576;
constexpr win::ULONGLONG kNoLimit = ~win::ULONGLONG{0};

class FileStorage : public LocalStorage {
 public:
  explicit FileStorage(TalvoraFile* file) : file_(file) {}
  TalvoraFile* GetFile() override { return file_; }

 private:
  TalvoraFile* file_;
};

class LocalStorageTest : public request_testing::OptionsManagerTest {
 protected:
  // The size-limit options of every test: a FAT file of 20 MiB, a FAT32 file of 4096 MiB and a
  // margin of 64 KB.
  void SetUp() override {
    OptionsManagerTest::SetUp();
    ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFATFileSizeMb, 20, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFAT32FileSizeMb, 4096, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kFreeDiskSafetyMarginKb, 64, true));
  }

  // Adds drive `letter` to the sample machine with the machine tool, as a user would.
  void AddDrive(char letter,
                const char* type,
                const char* file_system,
                std::optional<win::ULONGLONG> free_limit) {
    std::string command = std::string(VRNL_BINARY_DIR "/bin/winmachine drive '") + dir_.string() +
                          "' " + letter + ": --target drive_" + letter + " --type " + type +
                          " --fs " + file_system;
    if (free_limit)
      command += " --free-limit " + std::to_string(*free_limit);
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  }
};

TEST_F(LocalStorageTest, SizeLimitByVolumeTypeAndFileSystem) {
  // The file: 1000 bytes, read from position 500, so a hundredth of the position is 5 bytes.
  constexpr win::ULONGLONG kFileSize = 1000;
  constexpr win::ULONGLONG kPosition = 500;
  constexpr win::ULONGLONG kReserve = 64 * 1024 + kPosition / 100;
  constexpr win::ULONGLONG kFatLimit = 20 * kMiB - 1;
  constexpr win::ULONGLONG kFat32Limit = 4294967294;
  struct Case {
    char letter;
    const char* type;
    const char* file_system;
    std::optional<win::ULONGLONG> free_limit;
    win::ULONGLONG file_system_limit;
    win::DWORD reason;
    win::ULONGLONG size_limit;
  };
  // Room on a limited drive: the limit less the file already on it, plus the position.
  auto room = [&](win::ULONGLONG limit) { return limit - kFileSize + kPosition; };
  const Case cases[] = {
      // Removable media, CD-ROMs and floppies: the free space is not asked.
      {'A', "removable", "FAT12", std::nullopt, kFatLimit, 38, kFatLimit - kReserve},
      {'E', "removable", "FAT32", 8 * kMiB, kFat32Limit, 38, kFat32Limit - kReserve},
      {'H', "removable", "NTFS", std::nullopt, kNoLimit, 112, kNoLimit - kReserve},
      {'D', "cdrom", "CDUDF", std::nullopt, kFatLimit, 38, kFatLimit - kReserve},
      // Fixed drives keep 1 MiB more.
      {'F', "fixed", "NTFS", 50 * kMiB, kNoLimit, 112, room(50 * kMiB) - kReserve - kMiB},
      {'G', "fixed", "FAT", 50 * kMiB, kFatLimit, 38, kFatLimit - kReserve - kMiB},
      {'J', "fixed", "fat32", 12 * kMiB, kFat32Limit, 112, room(12 * kMiB) - kReserve - kMiB},
      // Network volumes only from 200 MiB.
      {'N', "network", "NTFS", 100 * kMiB, kNoLimit, 112, room(100 * kMiB) - kReserve},
      {'P', "network", "NTFS", 250 * kMiB, kNoLimit, 112, room(250 * kMiB) - kReserve - kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + ": " + c.type + " " + c.file_system);
    AddDrive(c.letter, c.type, c.file_system, c.free_limit);
    options_testing::WriteHostFile(dir_ / ("drive_" + std::string(1, c.letter)) / "set.kyv",
                                   std::string(kFileSize, 'k'));
    const std::string path = std::string(1, c.letter) + ":\\set.kyv";
    EXPECT_EQ(LocalStorage::GetFileSystemSizeLimit(path), c.file_system_limit);

    QuorFile file;
    ASSERT_TRUE(file.Open(path, mfc::CFile::modeRead));
    FileStorage storage(&file);
    EXPECT_EQ(storage.SeekFile(kPosition, mfc::CFile::begin), kPosition);
    EXPECT_EQ(storage.RefreshSizeLimit(), c.size_limit);
    EXPECT_EQ(storage.GetSizeLimit(), c.size_limit);
    EXPECT_EQ(storage.GetSizeLimitReason().GetError(), c.reason);
    EXPECT_EQ(storage.GetPosition(), kPosition);
  }
}

TEST_F(LocalStorageTest, FileSystemLimitsFollowTheOptions) {
  AddDrive('E', "removable", "FAT32", std::nullopt);
  AddDrive('G', "fixed", "FAT16", 50 * kMiB);
  ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFATFileSizeMb, 2048, true));
  EXPECT_EQ(LocalStorage::GetFileSystemSizeLimit("G:\\set.kyv"), 2147483647u);
  EXPECT_EQ(LocalStorage::GetFileSystemSizeLimit("E:\\set.kyv"), 4294967294u);
  // A volume that cannot be asked counts as FAT.
  EXPECT_EQ(LocalStorage::GetFileSystemSizeLimit("Q:\\set.kyv"), 2147483647u);
}

TEST_F(LocalStorageTest, ReserveAtLeastTheLimitLeavesNothing) {
  AddDrive('E', "removable", "FAT32", std::nullopt);
  options_testing::WriteHostFile(dir_ / "drive_E" / "set.kyv", "x");
  QuorFile file;
  ASSERT_TRUE(file.Open("E:\\set.kyv", mfc::CFile::modeRead));
  SystemError reason;
  EXPECT_EQ(file.GetFreeSpace(&reason, 64 * 1024, 64), 0u);
  EXPECT_EQ(reason.GetError(), 38u);
  EXPECT_EQ(file.GetFreeSpace(&reason, 64 * 1024 + 1, 64), 1u);
}

}  // namespace

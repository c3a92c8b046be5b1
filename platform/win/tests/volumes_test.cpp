#include "platform/win/volumes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/drive_table.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

class VolumesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::DriveRecord c;
    c.letter = 'C';
    c.label = "SYSTEM";
    c.serial = 0x12345678;
    machine::SetDriveRecord(machine_.root(), c);
  }
  testing::TestMachine machine_;
};

TEST_F(VolumesTest, DrivesTheirTypesAndVolumeInformation) {
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
  char list[32];
  EXPECT_EQ(GetLogicalDriveStrings(sizeof list, list), 8u);
  EXPECT_EQ(std::string(list, 9), std::string("C:\\\0Z:\\\0\0", 9));

  EXPECT_EQ(GetDriveType("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveType("q:\\"), DRIVE_NO_ROOT_DIR);

  char label[32], file_system[16];
  DWORD serial = 0, longest = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformation("C:\\", label, sizeof label, &serial, &longest, &flags,
                                   file_system, sizeof file_system));
  EXPECT_STREQ(label, "SYSTEM");
  EXPECT_EQ(serial, 0x12345678u);
  EXPECT_STREQ(file_system, "NTFS");
  EXPECT_TRUE(flags & FS_PERSISTENT_ACLS);
  EXPECT_EQ(longest, 255u);
  EXPECT_FALSE(
      GetVolumeInformation("C:", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  ASSERT_TRUE(SetVolumeLabel("C:\\", "WORK"));
  ASSERT_TRUE(
      GetVolumeInformation("C:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(label, "WORK");
  EXPECT_FALSE(SetVolumeLabel("C:\\", "A:B"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(VolumesTest, FreeSpaceLimitEndsWritesWithDiskFull) {
  auto record = *machine::FindDriveRecord(machine_.root(), 'C');
  record.free_space_limit = 10000;
  machine::SetDriveRecord(machine_.root(), record);

  ULARGE_INTEGER free{}, total{}, total_free{};
  ASSERT_TRUE(GetDiskFreeSpaceEx("C:\\", &free, &total, &total_free));
  EXPECT_EQ(free.QuadPart, 10000u);
  EXPECT_EQ(total.QuadPart, 10000u);

  HANDLE file = CreateFile("C:\\big.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string chunk(6000, 'x');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, chunk.data(), 6000, &written, nullptr));
  ASSERT_TRUE(GetDiskFreeSpaceEx("C:\\", &free, nullptr, nullptr));
  EXPECT_EQ(free.QuadPart, 4000u);
  // Windows writes nothing of a write that does not fit: the file keeps what it had.
  EXPECT_FALSE(WriteFile(file, chunk.data(), 6000, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetFileSize(file, nullptr), 6000u);
  // Overwriting in place needs no room.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(file, chunk.data(), 6000, &written, nullptr));
  CloseHandle(file);

  // A copy that does not fit fails and leaves no partial file behind.
  EXPECT_FALSE(CopyFile("C:\\big.bin", "C:\\copy.bin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(GetFileAttributes("C:\\copy.bin"), INVALID_FILE_ATTRIBUTES);

  // Programs may take the call from kernel32 at run time.
  using FreeSpaceCall = BOOL (*)(const char*, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);
  auto call = reinterpret_cast<FreeSpaceCall>(
      GetProcAddress(LoadLibrary("kernel32.dll"), "GetDiskFreeSpaceExA"));
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(call("C:\\", &free, nullptr, nullptr));
  EXPECT_EQ(free.QuadPart, 4000u);

  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpace("C:\\", &sectors, &bytes, &free_clusters, &clusters));
  EXPECT_EQ(static_cast<ULONGLONG>(free_clusters) * sectors * bytes, 0u);
}

TEST_F(VolumesTest, RemovableMediaCanBeSwapped) {
  auto disk1 = machine_.root() / "disk1";
  auto disk2 = machine_.root() / "disk2";
  machine_.WriteFile(disk1 / "part1.dat", "one");
  machine_.WriteFile(disk2 / "part2.dat", "two");
  InsertMedium('A', disk1, "DISK1", 0x1111);
  EXPECT_EQ(GetDriveType("A:\\"), DRIVE_REMOVABLE);
  EXPECT_NE(GetFileAttributes("A:\\part1.dat"), INVALID_FILE_ATTRIBUTES);

  EjectMedium('A');
  EXPECT_EQ(GetDriveType("A:\\"), DRIVE_REMOVABLE);
  EXPECT_TRUE(GetLogicalDrives() & 1u);
  EXPECT_EQ(GetFileAttributes("A:\\part1.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_FALSE(GetVolumeInformation("A:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);

  InsertMedium('a', disk2, "DISK2", 0x2222);
  char label[16];
  DWORD serial = 0;
  ASSERT_TRUE(
      GetVolumeInformation("A:\\", label, sizeof label, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(label, "DISK2");
  EXPECT_EQ(serial, 0x2222u);
  EXPECT_EQ(GetFileAttributes("A:\\part1.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributes("A:\\part2.dat"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace win

#include "platform/win/device_io.h"

#include <gtest/gtest.h>

#include "platform/machine/drive_table.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

TEST(DeviceIoTest, DriveDevicesAnswerMediaTypesFromTheDriveRecord) {
  testing::TestMachine machine;
  struct Case {
    char letter;
    machine::DriveType type;
    const char* file_system;
    DWORD media;
  } cases[] = {
      {'A', machine::DriveType::kRemovable, "FAT", F3_1Pt44_512},
      {'F', machine::DriveType::kRemovable, "FAT12", F3_1Pt44_512},
      {'E', machine::DriveType::kRemovable, "FAT32", RemovableMedia},
      {'C', machine::DriveType::kFixed, "NTFS", FixedMedia},
  };
  for (const auto& c : cases) {
    if (c.letter != 'C') {
      machine.Link(static_cast<char>(c.letter | 0x20), machine.c());
      machine::DriveRecord record;
      record.letter = c.letter;
      record.type = c.type;
      record.file_system = c.file_system;
      machine::SetDriveRecord(machine.root(), record);
    }
    std::string name = std::string("\\\\.\\") + c.letter + ":";
    HANDLE device =
        CreateFile(name.c_str(), 0, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << c.letter;
    DISK_GEOMETRY media[20] = {};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(device, IOCTL_DISK_GET_MEDIA_TYPES, nullptr, 0, media,
                                sizeof(media), &returned, nullptr))
        << c.letter;
    EXPECT_EQ(returned, sizeof(DISK_GEOMETRY));
    EXPECT_EQ(media[0].MediaType, c.media) << c.letter;
    EXPECT_FALSE(DeviceIoControl(device, IOCTL_DISK_GET_MEDIA_TYPES, nullptr, 0, media, 8,
                                 &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(
        DeviceIoControl(device, 0x12345, nullptr, 0, media, sizeof(media), &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(device);
  }
  EXPECT_EQ(CreateFile("\\\\.\\Q:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace win

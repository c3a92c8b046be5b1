#include "platform/win/device_io.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "platform/machine/drive_table.h"
#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/handle_table.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

class DriveDevice : public KernelObject {
 public:
  explicit DriveDevice(char letter) : letter_(letter) {}
  char letter() const { return letter_; }

 private:
  char letter_;
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

bool IsDeviceName(const char* file_name) {
  return file_name && std::strncmp(file_name, "\\\\.\\", 4) == 0;
}

HANDLE OpenDevice(const char* file_name) {
  std::string_view name(file_name + 4);
  if (name.size() == 2 && name[1] == ':') {
    char letter = FoldNameChar(name[0]);
    const std::filesystem::path* root = MachineRoot();
    if (!root)
      return INVALID_HANDLE_VALUE;
    if (letter >= 'A' && letter <= 'Z' && machine::FindDriveRecord(*root, letter))
      return InsertHandle(std::make_shared<DriveDevice>(letter));
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

BOOL DeviceIoControl(HANDLE device,
                     DWORD control_code,
                     const void*,
                     DWORD,
                     void* out_buffer,
                     DWORD out_size,
                     DWORD* returned,
                     OVERLAPPED*) {
  auto drive = LookupHandleAs<DriveDevice>(device);
  if (!drive)
    return FALSE;
  if (returned)
    *returned = 0;
  if (control_code != IOCTL_DISK_GET_MEDIA_TYPES && control_code != IOCTL_DISK_GET_DRIVE_GEOMETRY)
    return Fail(ERROR_INVALID_FUNCTION);
  auto record = machine::FindDriveRecord(machine::CurrentRoot(), drive->letter());
  if (!record)
    return Fail(ERROR_NOT_READY);
  DISK_GEOMETRY geometry{};
  geometry.BytesPerSector = 512;
  if (record->type == machine::DriveType::kRemovable &&
      (drive->letter() <= 'B' || record->file_system == "FAT12")) {
    geometry = {80, F3_1Pt44_512, 2, 18, 512};
  } else if (record->type == machine::DriveType::kRemovable) {
    geometry.MediaType = RemovableMedia;
  } else if (record->type == machine::DriveType::kFixed ||
             record->type == machine::DriveType::kRamDisk) {
    geometry.MediaType = FixedMedia;
  } else {
    return Fail(ERROR_INVALID_FUNCTION);
  }
  if (control_code == IOCTL_DISK_GET_DRIVE_GEOMETRY && geometry.MediaType != F3_1Pt44_512) {
    auto folder = DriveFolder(drive->letter());
    std::error_code ec;
    if (!folder || !std::filesystem::is_directory(*folder, ec))
      return Fail(ERROR_NOT_READY);
  }
  if (!out_buffer || out_size < sizeof(geometry))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out_buffer, &geometry, sizeof(geometry));
  if (returned)
    *returned = sizeof(geometry);
  return TRUE;
}

}  // namespace win

// Devices opened by name ("\\.\A:") and the control codes asked of them. A drive's device answers
// from the drive's record: a removable drive that is A: or B:, or whose file system is FAT12, holds
// a 3.5-inch 1.44 MB floppy disk.
#ifndef PLATFORM_WIN_DEVICE_IO_H_
#define PLATFORM_WIN_DEVICE_IO_H_

#include <cstdint>

#include "platform/win/types.h"

namespace win {

struct OVERLAPPED;

inline constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
inline constexpr DWORD IOCTL_DISK_GET_MEDIA_TYPES = 0x00070C00;

// MEDIA_TYPE values.
inline constexpr DWORD F5_1Pt2_512 = 1;
inline constexpr DWORD F3_1Pt44_512 = 2;
inline constexpr DWORD RemovableMedia = 11;
inline constexpr DWORD FixedMedia = 12;

struct DISK_GEOMETRY {
  std::int64_t Cylinders;
  DWORD MediaType;
  DWORD TracksPerCylinder;
  DWORD SectorsPerTrack;
  DWORD BytesPerSector;
};
static_assert(sizeof(DISK_GEOMETRY) == 24);

// True for "\\.\<name>", the names CreateFile hands to OpenDevice.
bool IsDeviceName(const char* file_name);
// A handle on the device; ERROR_FILE_NOT_FOUND for a drive that does not exist or a device this
// machine does not have.
HANDLE OpenDevice(const char* file_name);

// ERROR_INVALID_FUNCTION for a code the device does not know, ERROR_INSUFFICIENT_BUFFER when not
// even one answer fits, ERROR_NOT_READY for a removable drive without a medium.
BOOL DeviceIoControl(HANDLE device,
                     DWORD control_code,
                     const void* in_buffer,
                     DWORD in_size,
                     void* out_buffer,
                     DWORD out_size,
                     DWORD* returned,
                     OVERLAPPED* overlapped);

}  // namespace win

#endif  // PLATFORM_WIN_DEVICE_IO_H_

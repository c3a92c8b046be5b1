// What the file calls need to know of a drive: its serial number and its room. A drive whose
// record sets a free-space limit holds at most that many bytes: what its folder holds counts
// against it.
#ifndef PLATFORM_WIN_VOLUME_SPACE_H_
#define PLATFORM_WIN_VOLUME_SPACE_H_

#include <optional>

#include "platform/win/types.h"

namespace win {

struct DriveSpace {
  ULONGLONG free = 0;
  ULONGLONG total = 0;
};

// Nothing when the drive does not exist or has no medium.
std::optional<DriveSpace> DriveSpaceOf(char drive);

// Whether drive `drive` can take `growth` more bytes for the file open as `host_file` on it.
bool FitsFreeSpace(char drive, int host_file, ULONGLONG growth);

// The serial number of the volume of drive `drive` (0 for a UNC path).
DWORD VolumeSerialOf(char drive);

}  // namespace win

#endif  // PLATFORM_WIN_VOLUME_SPACE_H_

// What the file calls need to know of a drive: its serial number and whether it has room.
#ifndef PLATFORM_WIN_VOLUME_SPACE_H_
#define PLATFORM_WIN_VOLUME_SPACE_H_

#include "platform/win/types.h"

namespace win {

// Whether drive `drive` can take `growth` more bytes.
bool FitsFreeSpace(char drive, ULONGLONG growth);

// The serial number of the volume of drive `drive` (0 for a UNC path).
DWORD VolumeSerialOf(char drive);

}  // namespace win

#endif  // PLATFORM_WIN_VOLUME_SPACE_H_

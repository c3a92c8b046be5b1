#include "platform/win/volume_space.h"

#include <sys/statvfs.h>

#include <functional>

#include "platform/win/path_resolver.h"

namespace win {

bool FitsFreeSpace(char drive, ULONGLONG growth) {
  auto folder = DriveFolder(drive);
  struct statvfs info {};
  if (!folder || ::statvfs(folder->c_str(), &info) != 0)
    return true;
  return growth <= static_cast<ULONGLONG>(info.f_bavail) * info.f_frsize;
}

DWORD VolumeSerialOf(char drive) {
  auto folder = DriveFolder(drive);
  if (!folder)
    return 0;
  return static_cast<DWORD>(std::hash<std::string>{}(folder->string()));
}

}  // namespace win

#include "platform/win/volume_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

#include "platform/machine/drive_table.h"
#include "platform/machine/machine_root.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

namespace fs = std::filesystem;

ULONGLONG BytesUnder(const fs::path& folder) {
  ULONGLONG bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec))
      bytes += it->file_size(ec);
  }
  return bytes;
}

}  // namespace

std::optional<DriveSpace> DriveSpaceOf(char drive) {
  auto folder = DriveFolder(drive);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec))
    return std::nullopt;
  DriveSpace space;
  struct statvfs info {};
  if (::statvfs(folder->c_str(), &info) == 0) {
    space.free = static_cast<ULONGLONG>(info.f_bavail) * info.f_frsize;
    space.total = static_cast<ULONGLONG>(info.f_blocks) * info.f_frsize;
  }
  auto record = machine::FindDriveRecord(machine::CurrentRoot(), drive);
  if (record && record->free_space_limit) {
    ULONGLONG limit = *record->free_space_limit;
    ULONGLONG used = BytesUnder(*folder);
    space.free = std::min(space.free, used >= limit ? 0 : limit - used);
    space.total = limit;
  }
  return space;
}

bool FitsFreeSpace(char drive, ULONGLONG growth) {
  auto space = DriveSpaceOf(drive);
  return !space || growth <= space->free;
}

DWORD VolumeSerialOf(char drive) {
  auto record = machine::FindDriveRecord(machine::CurrentRoot(), drive);
  return record ? record->serial : 0;
}

}  // namespace win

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

bool FitsFreeSpace(char drive, int host_file, ULONGLONG growth) {
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  if (!letter)
    return true;
  std::optional<machine::DriveRecord> record;
  try {
    record = machine::FindDriveRecord(machine::CurrentRoot(), drive);
  } catch (const machine::MachineError&) {
    return true;
  }
  if (record && record->free_space_limit) {
    auto space = DriveSpaceOf(drive);
    return !space || growth <= space->free;
  }
  // The host's room, asked of the open file itself: no path to follow on each write.
  struct statvfs info {};
  if (::fstatvfs(host_file, &info) != 0)
    return false;
  return growth <= static_cast<ULONGLONG>(info.f_bavail) * info.f_frsize;
}

DWORD VolumeSerialOf(char drive) {
  auto record = machine::FindDriveRecord(machine::CurrentRoot(), drive);
  return record ? record->serial : 0;
}

}  // namespace win

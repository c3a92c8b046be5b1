// What Windows knows of each drive beyond the folder its dosdevices link leads to: its type,
// volume label, serial number, file system name and an optional limit on the free space it
// reports (so full disks can be tried). Kept in "drives.ini" in the machine's state folder:
//
//   [D:]
//   Type=cdrom
//   Label=TOOLS_CD
//   Serial=1A2B3C4D
//   FileSystem=CDFS
//   FreeSpaceLimit=0
#ifndef PLATFORM_MACHINE_DRIVE_TABLE_H_
#define PLATFORM_MACHINE_DRIVE_TABLE_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// Win32's DRIVE_* numbers.
enum class DriveType : std::uint32_t {
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6,
};

struct DriveRecord {
  char letter = 'C';  // 'A' to 'Z'
  DriveType type = DriveType::kFixed;
  std::string label;  // ANSI code page
  std::uint32_t serial = 0;
  std::string file_system = "NTFS";
  std::optional<std::uint64_t> free_space_limit;  // bytes; none: the host's free space

  bool operator==(const DriveRecord&) const = default;
};

// "removable", "fixed", "network", "cdrom", "ramdisk".
std::string_view DriveTypeName(DriveType type);
std::optional<DriveType> ParseDriveTypeName(std::string_view name);

std::filesystem::path DriveTablePath(const std::filesystem::path& root);

// Every stored record, in letter order; none when the file is missing. Throws MachineError
// naming the file and line when it is malformed.
std::vector<DriveRecord> LoadDriveTable(const std::filesystem::path& root);
// Writes the records (temporary file, then rename). Throws MachineError when it cannot.
void SaveDriveTable(const std::filesystem::path& root, const std::vector<DriveRecord>& records);

// The record of a drive: the stored one, else, for a drive with a dosdevices link, an NTFS drive
// without label whose serial number derives from the letter, fixed when its link leads to a
// folder inside the machine root and network when it leads outside (Wine's Z: to the host's
// "/"); nothing for a drive that does not exist.
std::optional<DriveRecord> FindDriveRecord(const std::filesystem::path& root, char letter);
// Adds the record or replaces the drive's stored one. This and RemoveDriveRecord read, change and
// write the table under a lock shared by the machine's processes, so concurrent changes of
// different drives are all kept.
void SetDriveRecord(const std::filesystem::path& root, const DriveRecord& record);
// Forgets the stored record of a drive.
void RemoveDriveRecord(const std::filesystem::path& root, char letter);

}  // namespace machine

#endif  // PLATFORM_MACHINE_DRIVE_TABLE_H_

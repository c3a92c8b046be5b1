#include "platform/win/volumes.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "platform/machine/drive_table.h"
#include "platform/machine/machine_root.h"
#include "platform/win/current_directory.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/volume_space.h"

namespace win {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kBytesPerSector = 512;
constexpr DWORD kSectorsPerCluster = 8;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The drive letter a root names ("C:\", "C:", or null for the current drive); 0 when it names
// none.
char DriveOfRoot(const char* root, bool need_separator) {
  std::string text = root ? root : CurrentDirectory().substr(0, 3);
  if (text.size() < 2 || !IsLetter(text[0]) || text[1] != ':')
    return 0;
  if (text.size() > 3 || (text.size() == 3 && text[2] != '\\' && text[2] != '/'))
    return 0;
  if (need_separator && text.size() != 3)
    return 0;
  return static_cast<char>(text[0] & ~0x20);
}

fs::path DriveLink(char drive) {
  return machine::CurrentRoot() / "dosdevices" /
         (std::string(1, static_cast<char>(drive | 0x20)) + ":");
}

bool HasMedium(char drive) {
  auto folder = DriveFolder(drive);
  std::error_code ec;
  return folder && fs::is_directory(*folder, ec);
}

DWORD FlagsOf(const std::string& file_system) {
  if (file_system == "NTFS")
    return FS_CASE_SENSITIVE | FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK |
           FS_PERSISTENT_ACLS | FS_FILE_COMPRESSION;
  if (file_system == "CDFS")
    return FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK | FILE_READ_ONLY_VOLUME;
  return FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK;
}

// The record of the drive `root` names ("C:\"), when that drive holds a medium; nothing, with
// the last error set, otherwise.
std::optional<machine::DriveRecord> VolumeRecord(const char* root) {
  char drive = DriveOfRoot(root, true);
  if (!drive) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  const fs::path* machine_root = MachineRoot();
  if (!machine_root)
    return std::nullopt;
  auto record = machine::FindDriveRecord(*machine_root, drive);
  if (!record) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  if (!HasMedium(drive)) {
    SetLastError(ERROR_NOT_READY);
    return std::nullopt;
  }
  return record;
}

bool CopyText(const std::string& text, char* buffer, DWORD size) {
  if (!buffer)
    return true;
  if (text.size() + 1 > size)
    return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

std::atomic<UINT> error_mode{0};

// Programs that also run on the first Windows 95 look this one up at run time.
const bool exported = [] {
  AddSystemExport("kernel32.dll", "GetDiskFreeSpaceExA",
                  reinterpret_cast<FARPROC>(&GetDiskFreeSpaceEx));
  return true;
}();

}  // namespace

DWORD QueryDosDevice(const char* device_name, char* target_path, DWORD max) {
  const std::string name = device_name ? device_name : "";
  const char drive = name.size() == 2 ? DriveOfRoot(name.c_str(), false) : 0;
  std::optional<fs::path> folder = drive ? DriveFolder(drive) : std::nullopt;
  std::error_code ec;
  const fs::path host = folder ? fs::weakly_canonical(*folder, ec) : fs::path();
  if (!folder || ec)
    return Fail(ERROR_FILE_NOT_FOUND);
  const fs::path inside = host.lexically_relative(fs::weakly_canonical(machine::CurrentRoot(), ec));
  const std::string target = !inside.empty() && *inside.begin() != ".."
                                 ? "\\Device\\HarddiskVolume" + std::to_string(drive - 'A' + 1)
                                 : "\\??\\unix" + host.string();
  if (!target_path || target.size() + 2 > max)
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(target_path, target.c_str(), target.size() + 1);
  target_path[target.size() + 1] = '\0';
  return static_cast<DWORD>(target.size() + 2);
}

UINT SetErrorMode(UINT mode) {
  return error_mode.exchange(mode);
}

UINT GetErrorMode() {
  return error_mode.load();
}

DWORD GetLogicalDrives() {
  DWORD drives = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    if (DriveFolder(drive))
      drives |= 1u << (drive - 'A');
  }
  return drives;
}

DWORD GetLogicalDriveStrings(DWORD size, char* buffer) {
  std::string list;
  DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (drives & (1u << i)) {
      list += static_cast<char>('A' + i);
      list += ":\\";
      list += '\0';
    }
  }
  if (!buffer || list.size() + 1 > size)
    return static_cast<DWORD>(list.size() + 1);
  std::memcpy(buffer, list.data(), list.size());
  buffer[list.size()] = '\0';
  return static_cast<DWORD>(list.size());
}

UINT GetDriveType(const char* root) {
  if (root && (std::strncmp(root, "\\\\", 2) == 0 || std::strncmp(root, "//", 2) == 0)) {
    auto resolved = ResolvePath(root);
    return resolved && resolved->is_directory ? DRIVE_REMOTE : DRIVE_NO_ROOT_DIR;
  }
  char drive = DriveOfRoot(root, false);
  if (!drive)
    return DRIVE_NO_ROOT_DIR;
  const fs::path* machine_root = MachineRoot();
  if (!machine_root)
    return DRIVE_UNKNOWN;
  auto record = machine::FindDriveRecord(*machine_root, drive);
  if (!record)
    return DRIVE_NO_ROOT_DIR;
  return static_cast<UINT>(record->type);
}

BOOL GetVolumeInformation(const char* root,
                          char* volume_name,
                          DWORD volume_name_size,
                          DWORD* serial_number,
                          DWORD* max_component_length,
                          DWORD* file_system_flags,
                          char* file_system_name,
                          DWORD file_system_name_size) {
  auto record = VolumeRecord(root);
  if (!record)
    return FALSE;
  if (!CopyText(record->label, volume_name, volume_name_size) ||
      !CopyText(record->file_system, file_system_name, file_system_name_size))
    return Fail(ERROR_BAD_LENGTH);
  if (serial_number)
    *serial_number = record->serial;
  if (max_component_length)
    *max_component_length = 255;
  if (file_system_flags)
    *file_system_flags = FlagsOf(record->file_system);
  return TRUE;
}

BOOL SetVolumeLabel(const char* root, const char* volume_name) {
  auto record = VolumeRecord(root);
  if (!record)
    return FALSE;
  if (record->type == machine::DriveType::kCdRom || record->type == machine::DriveType::kRemote)
    return Fail(ERROR_ACCESS_DENIED);
  std::string label = volume_name ? volume_name : "";
  std::size_t longest = record->file_system == "NTFS" ? 32 : 11;
  if (label.size() > longest || label.find_first_of("\\/:*?\"<>|") != std::string::npos)
    return Fail(ERROR_INVALID_NAME);
  record->label = label;
  machine::SetDriveRecord(machine::CurrentRoot(), *record);
  return TRUE;
}

BOOL GetDiskFreeSpaceEx(const char* directory,
                        ULARGE_INTEGER* free_to_caller,
                        ULARGE_INTEGER* total_bytes,
                        ULARGE_INTEGER* total_free_bytes) {
  auto resolved = ResolvePath(directory ? directory : CurrentDirectory().c_str());
  if (!resolved)
    return FALSE;
  if (!resolved->is_directory)
    return Fail(resolved->exists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
  auto space = DriveSpaceOf(resolved->windows.drive);
  DriveSpace known = space.value_or(DriveSpace{});
  if (free_to_caller)
    free_to_caller->QuadPart = known.free;
  if (total_bytes)
    total_bytes->QuadPart = known.total;
  if (total_free_bytes)
    total_free_bytes->QuadPart = known.free;
  return TRUE;
}

BOOL GetDiskFreeSpace(const char* root,
                      DWORD* sectors_per_cluster,
                      DWORD* bytes_per_sector,
                      DWORD* free_clusters,
                      DWORD* total_clusters) {
  char drive = DriveOfRoot(root, false);
  if (!drive)
    return Fail(ERROR_INVALID_NAME);
  const fs::path* machine_root = MachineRoot();
  if (!machine_root)
    return FALSE;
  if (!machine::FindDriveRecord(*machine_root, drive))
    return Fail(ERROR_PATH_NOT_FOUND);
  auto space = DriveSpaceOf(drive);
  if (!space)
    return Fail(ERROR_NOT_READY);
  constexpr ULONGLONG kCluster = kBytesPerSector * kSectorsPerCluster;
  if (sectors_per_cluster)
    *sectors_per_cluster = kSectorsPerCluster;
  if (bytes_per_sector)
    *bytes_per_sector = kBytesPerSector;
  if (free_clusters)
    *free_clusters = static_cast<DWORD>(std::min<ULONGLONG>(space->free / kCluster, 0xFFFFFFFF));
  if (total_clusters)
    *total_clusters = static_cast<DWORD>(std::min<ULONGLONG>(space->total / kCluster, 0xFFFFFFFF));
  return TRUE;
}

void EjectMedium(char drive) {
  fs::path link = DriveLink(drive);
  std::error_code ec;
  fs::remove(link, ec);
  // A link to a folder that never exists: the drive stays, without a medium.
  fs::create_directory_symlink(fs::path("..") / machine::StateFolder("") / "no-medium", link, ec);
}

void InsertMedium(char drive, const fs::path& folder, const std::string& label, DWORD serial) {
  fs::path link = DriveLink(drive);
  std::error_code ec;
  fs::remove(link, ec);
  fs::create_directory_symlink(fs::absolute(folder), link, ec);
  auto record = machine::FindDriveRecord(machine::CurrentRoot(), drive);
  machine::DriveRecord updated = record ? *record : machine::DriveRecord{};
  updated.letter = static_cast<char>(drive & ~0x20);
  updated.type = machine::DriveType::kRemovable;
  updated.label = label;
  updated.serial = serial;
  machine::SetDriveRecord(machine::CurrentRoot(), updated);
}

}  // namespace win

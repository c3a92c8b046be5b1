// Drives and volumes: which drives exist, their type, label, serial number and file system (as
// the machine's drive table records them), their free space, and the media of removable drives.
#ifndef PLATFORM_WIN_VOLUMES_H_
#define PLATFORM_WIN_VOLUMES_H_

#include <filesystem>
#include <string>

#include "platform/win/types.h"

namespace win {

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

inline constexpr DWORD FS_CASE_SENSITIVE = 0x1;
inline constexpr DWORD FS_CASE_IS_PRESERVED = 0x2;
inline constexpr DWORD FS_UNICODE_STORED_ON_DISK = 0x4;
inline constexpr DWORD FS_PERSISTENT_ACLS = 0x8;
inline constexpr DWORD FS_FILE_COMPRESSION = 0x10;
inline constexpr DWORD FILE_READ_ONLY_VOLUME = 0x80000;

// Bit 0 for A: ... one bit per drive letter with a dosdevices link.
DWORD GetLogicalDrives();
// "A:\", "C:\" ... each followed by a NUL, then one more NUL.
DWORD GetLogicalDriveStrings(DWORD size, char* buffer);
// `root`: "C:\" (or "C:"), a UNC share root, or null for the current drive.
UINT GetDriveType(const char* root);
// `root` must end in "\". ERROR_NOT_READY for a removable drive without a medium.
BOOL GetVolumeInformation(const char* root,
                          char* volume_name,
                          DWORD volume_name_size,
                          DWORD* serial_number,
                          DWORD* max_component_length,
                          DWORD* file_system_flags,
                          char* file_system_name,
                          DWORD file_system_name_size);
// A null or empty label removes it.
BOOL SetVolumeLabel(const char* root, const char* volume_name);
BOOL GetDiskFreeSpace(const char* root,
                      DWORD* sectors_per_cluster,
                      DWORD* bytes_per_sector,
                      DWORD* free_clusters,
                      DWORD* total_clusters);
// `directory`: any folder of the volume.
BOOL GetDiskFreeSpaceEx(const char* directory,
                        ULARGE_INTEGER* free_to_caller,
                        ULARGE_INTEGER* total_bytes,
                        ULARGE_INTEGER* total_free_bytes);

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
inline constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// The device the drive name `device_name` ("C:") stands for, written to `target_path` followed by
// one more NUL: "\Device\HarddiskVolume<N>" (N counting from 1 for A:) for a drive whose folder
// lies inside the machine root, "\??\unix<host folder>" for one that leads outside it, as Wine
// names host folders. The number of characters written; 0 on failure (ERROR_FILE_NOT_FOUND for a
// drive that does not exist or has no folder now, ERROR_INSUFFICIENT_BUFFER).
DWORD QueryDosDevice(const char* device_name, char* target_path, DWORD max);

// The process's error mode; gives the previous one. No box is ever shown here: a drive without
// a medium fails with ERROR_NOT_READY whatever the mode.
UINT SetErrorMode(UINT mode);
UINT GetErrorMode();

// Takes the medium out of removable drive `drive`: the drive stays, its files are gone and its
// calls fail with ERROR_NOT_READY until a medium is inserted.
void EjectMedium(char drive);
// Puts `folder` in removable drive `drive` as its medium, with that medium's label and serial
// number.
void InsertMedium(char drive,
                  const std::filesystem::path& folder,
                  const std::string& label,
                  DWORD serial);

}  // namespace win

#endif  // PLATFORM_WIN_VOLUMES_H_

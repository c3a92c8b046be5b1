// Win32 file calls on the machine root: opening files with access and share modes (sharing is
// enforced across threads and processes of one machine), reading, writing, sizes and positions,
// attributes and times, and the operations on names (delete, copy, move, folders).
#ifndef PLATFORM_WIN_FILES_H_
#define PLATFORM_WIN_FILES_H_

#include "platform/win/types.h"

namespace win {

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
inline constexpr DWORD DELETE = 0x00010000;

// Share modes.
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

// Attributes.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
// A link on the host: what it points at is not part of the folder that holds it.
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Flags of CreateFile.
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

// Move methods.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// MoveFileEx flags.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct OVERLAPPED;

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

HANDLE CreateFile(const char* file_name,
                  DWORD desired_access,
                  DWORD share_mode,
                  const SECURITY_ATTRIBUTES* security,
                  DWORD creation_disposition,
                  DWORD flags_and_attributes,
                  HANDLE template_file);
BOOL ReadFile(HANDLE file, void* buffer, DWORD to_read, DWORD* read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file,
               const void* buffer,
               DWORD to_write,
               DWORD* written,
               OVERLAPPED* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD move_method);
BOOL SetFilePointerEx(HANDLE file,
                      LARGE_INTEGER distance,
                      LARGE_INTEGER* new_position,
                      DWORD move_method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* size_high);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write);
BOOL SetFileTime(HANDLE file,
                 const FILETIME* creation,
                 const FILETIME* last_access,
                 const FILETIME* last_write);

DWORD GetFileAttributes(const char* file_name);
BOOL GetFileAttributesEx(const char* file_name, GET_FILEEX_INFO_LEVELS level, void* information);
BOOL SetFileAttributes(const char* file_name, DWORD attributes);

BOOL DeleteFile(const char* file_name);
BOOL CopyFile(const char* existing, const char* new_name, BOOL fail_if_exists);
BOOL MoveFile(const char* existing, const char* new_name);
// With MOVEFILE_DELAY_UNTIL_REBOOT the rename (or, with no new name, the deletion) is recorded in
// the machine's PendingFileRenameOperations and carried out by RunPendingFileRenames at boot; a
// process that is not an administrator's gets ERROR_ACCESS_DENIED.
BOOL MoveFileEx(const char* existing, const char* new_name, DWORD flags);
// Records a rename (or, with no new name, a deletion) for the next boot.
BOOL RecordPendingRename(const char* existing, const char* new_name, DWORD flags);
// Carries out, in order, the renames and deletions recorded for this boot and clears the record,
// then those of the section [Rename] of wininit.ini (kept afterwards as wininit.bak). Called when
// the machine boots; gives how many of them succeeded.
DWORD RunPendingFileRenames();
BOOL CreateDirectory(const char* path_name, const SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectory(const char* path_name);

}  // namespace win

#endif  // PLATFORM_WIN_FILES_H_

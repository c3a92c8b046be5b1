// Memory-mapped files: mappings of a file, and mappings in the paging file that processes of one
// machine share by name.
#ifndef PLATFORM_WIN_FILE_MAPPING_H_
#define PLATFORM_WIN_FILE_MAPPING_H_

#include "platform/win/types.h"

namespace win {

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_WRITECOPY = 0x08;
inline constexpr DWORD SEC_COMMIT = 0x08000000;

inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Views start at multiples of this.
inline constexpr DWORD kAllocationGranularity = 0x10000;

// `file` INVALID_HANDLE_VALUE: a mapping in the paging file of the given size, shared by name
// between the processes of the machine (an existing one is opened, with ERROR_ALREADY_EXISTS).
// Otherwise a mapping of the file, grown to the maximum size when that is larger (a size of 0
// means the file's size; an empty file gives ERROR_FILE_INVALID).
HANDLE CreateFileMapping(HANDLE file,
                         const SECURITY_ATTRIBUTES* security,
                         DWORD protect,
                         DWORD maximum_size_high,
                         DWORD maximum_size_low,
                         const char* name);
// ERROR_FILE_NOT_FOUND when no process of the machine holds a mapping of that name.
HANDLE OpenFileMapping(DWORD desired_access, BOOL inherit_handle, const char* name);
// `bytes` 0 maps to the end of the mapping. The view keeps the mapping alive until unmapped.
void* MapViewOfFile(HANDLE mapping,
                    DWORD desired_access,
                    DWORD offset_high,
                    DWORD offset_low,
                    SIZE_T bytes);
BOOL UnmapViewOfFile(const void* base);
// `bytes` 0 flushes to the end of the view.
BOOL FlushViewOfFile(const void* base, SIZE_T bytes);

}  // namespace win

#endif  // PLATFORM_WIN_FILE_MAPPING_H_

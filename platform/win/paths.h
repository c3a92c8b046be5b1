// Win32 calls on Windows paths and the current folder.
#ifndef PLATFORM_WIN_PATHS_H_
#define PLATFORM_WIN_PATHS_H_

#include "platform/win/types.h"

namespace win {

// The full path of `file_name` (no host access). `file_part`, when given, receives the address of
// the last component inside `buffer` (null when the path ends in a separator).
DWORD GetFullPathName(const char* file_name, DWORD buffer_length, char* buffer, char** file_part);

DWORD GetCurrentDirectory(DWORD buffer_length, char* buffer);
// Fails with ERROR_FILE_NOT_FOUND for a missing folder and ERROR_DIRECTORY for a file.
BOOL SetCurrentDirectory(const char* path_name);

}  // namespace win

#endif  // PLATFORM_WIN_PATHS_H_

// Win32 calls on Windows paths and the current folder.
#ifndef PLATFORM_WIN_PATHS_H_
#define PLATFORM_WIN_PATHS_H_

#include "platform/win/types.h"

namespace win {

// The full path of `file_name` (no host access). `file_part`, when given, receives the address of
// the last component inside `buffer` (null when the path ends in a separator).
DWORD GetFullPathName(const char* file_name, DWORD buffer_length, char* buffer, char** file_part);

DWORD GetCurrentDirectory(DWORD buffer_length, char* buffer);
// The current drive as a number: 1 for A: ... 26 for Z:; 0 when the current folder is a UNC path.
int _getdrive();
// Fails with ERROR_FILE_NOT_FOUND for a missing folder and ERROR_DIRECTORY for a file.
BOOL SetCurrentDirectory(const char* path_name);

// The path of an existing entry with each component in its 8.3 form (a component that has no
// short name keeps its own).
DWORD GetShortPathName(const char* long_path, char* buffer, DWORD buffer_length);
// The path of an existing entry with each component in its long form, as stored.
DWORD GetLongPathName(const char* short_path, char* buffer, DWORD buffer_length);

// The folder for temporary files, ending in "\": TMP, else TEMP, else USERPROFILE, else the
// Windows folder.
DWORD GetTempPath(DWORD buffer_length, char* buffer);
// "<path>\<first three characters of prefix><hex number>.TMP" in a buffer of MAX_PATH
// characters. With `unique` 0 a free number is chosen and the file is made; gives the number.
UINT GetTempFileName(const char* path_name, const char* prefix, UINT unique, char* temp_file_name);

}  // namespace win

#endif  // PLATFORM_WIN_PATHS_H_

// Searching a folder by pattern: FindFirstFile, FindNextFile, FindClose. Entries come in
// Windows' order (names compared in upper case, "." and ".." first outside a drive's root), and
// `*` and `?` match long and short names alike.
#ifndef PLATFORM_WIN_FIND_FILE_H_
#define PLATFORM_WIN_FIND_FILE_H_

#include "platform/win/types.h"

namespace win {

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
static_assert(sizeof(WIN32_FIND_DATA) == 320);

// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFile(const char* file_name, WIN32_FIND_DATA* find_data);
// ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* find_data);
BOOL FindClose(HANDLE find);

}  // namespace win

#endif  // PLATFORM_WIN_FIND_FILE_H_

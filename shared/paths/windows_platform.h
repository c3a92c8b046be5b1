// Which family of Windows the machine runs, as GetVersionExA reports it.
#ifndef SHARED_PATHS_WINDOWS_PLATFORM_H_
#define SHARED_PATHS_WINDOWS_PLATFORM_H_

// True on Windows NT; false on 95, 98 and Me, and when the version cannot be read.
bool IsWindowsNTPlatform();

#endif  // SHARED_PATHS_WINDOWS_PLATFORM_H_

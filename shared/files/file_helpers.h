// Small file helpers: folder chains, existence, 16-bit programs, fixed version information and
// 64-bit positions.
#ifndef SHARED_FILES_FILE_HELPERS_H_
#define SHARED_FILES_FILE_HELPERS_H_

#include <cstdint>
#include <string>

#include "platform/win/types.h"

namespace win {
struct VS_FIXEDFILEINFO;
}  // namespace win

// Creates a folder and its missing parents.
bool CreateFolderPath(const std::string& path);
bool PathExists(const std::string& path);
bool Is16BitExecutable(const std::string& path);
// "exe", "com", "dll", "drv", "sys", "scr", "ocx" or "cpl", case ignored.
bool HasExecutableExtension(const std::string& path);
bool GetFixedFileInfo(const std::string& path, win::VS_FIXEDFILEINFO* info);
// The new position, or -1.
std::int64_t Seek64(win::HANDLE file, std::int64_t distance, win::DWORD move_method);
std::int64_t GetLength64(win::HANDLE file);

#endif  // SHARED_FILES_FILE_HELPERS_H_

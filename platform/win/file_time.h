// Conversions between FILETIME (100-ns intervals since 1601-01-01 UTC) and host times.
#ifndef PLATFORM_WIN_FILE_TIME_H_
#define PLATFORM_WIN_FILE_TIME_H_

#include <ctime>

#include "platform/win/types.h"

namespace win {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;

inline ULONGLONG FileTimeValue(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME MakeFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(const FILETIME& time);
FILETIME CurrentFileTime();

}  // namespace win

#endif  // PLATFORM_WIN_FILE_TIME_H_

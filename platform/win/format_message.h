// FormatMessage: the system's texts for Win32 and Windows Sockets error numbers, worded as
// Windows (English) words them, and messages built from a format string with inserts.
#ifndef PLATFORM_WIN_FORMAT_MESSAGE_H_
#define PLATFORM_WIN_FORMAT_MESSAGE_H_

#include <cstdarg>

#include "platform/win/types.h"

namespace win {

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x0400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x0800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;

constexpr DWORD MAKELANGID(WORD primary, WORD sub) {
  return (static_cast<DWORD>(sub) << 10) | primary;
}
inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr DWORD LANG_USER_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// Inserts %1 to %99 take texts (char*): from `arguments` as an array of pointer-sized values
// with FORMAT_MESSAGE_ARGUMENT_ARRAY, else from the va_list. %n is a line break, %% a percent
// sign, %0 ends the message without its final line break. With FORMAT_MESSAGE_ALLOCATE_BUFFER,
// `buffer` receives (as char**) a block to free with LocalFree. Gives the characters stored
// without the NUL; 0 on failure (ERROR_MR_MID_NOT_FOUND for a number without a text,
// ERROR_INSUFFICIENT_BUFFER).
DWORD FormatMessage(DWORD flags,
                    const void* source,
                    DWORD message_id,
                    DWORD language_id,
                    char* buffer,
                    DWORD size,
                    va_list* arguments);

}  // namespace win

#endif  // PLATFORM_WIN_FORMAT_MESSAGE_H_

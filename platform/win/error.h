// The calling thread's last-error value, the Win32 error numbers (platform/machine/error_numbers.h)
// and the wait results.
#ifndef PLATFORM_WIN_ERROR_H_
#define PLATFORM_WIN_ERROR_H_

#include "platform/machine/error_numbers.h"
#include "platform/win/types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD error);

using namespace machine::errors;

// Wait results.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;

}  // namespace win

#endif  // PLATFORM_WIN_ERROR_H_

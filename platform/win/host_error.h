// Win32 error numbers for host failures.
#ifndef PLATFORM_WIN_HOST_ERROR_H_
#define PLATFORM_WIN_HOST_ERROR_H_

#include "platform/win/types.h"

namespace win {

// The Win32 error for an errno value of a failed host call.
DWORD ErrorFromErrno(int error);

// Sets the last error from errno and gives FALSE, for the many calls that fail that way.
BOOL FailFromErrno();

}  // namespace win

#endif  // PLATFORM_WIN_HOST_ERROR_H_

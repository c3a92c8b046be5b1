// The process environment. A process starts with the environment Windows gives a program of the
// logged-on user: system and user variables from the machine's registry and the variables the
// logon sets (USERPROFILE, COMPUTERNAME, USERNAME, SystemRoot, windir ...). Names compare
// case-insensitively and keep their case.
#ifndef PLATFORM_WIN_ENVIRONMENT_H_
#define PLATFORM_WIN_ENVIRONMENT_H_

#include "platform/win/types.h"

namespace win {

// The value's length on success; the size needed (NUL included) when the buffer is too small;
// 0 with ERROR_ENVVAR_NOT_FOUND for a missing variable.
DWORD GetEnvironmentVariable(const char* name, char* buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariable(const char* name, const char* value);
// "NAME=value" strings, each NUL-terminated, then one more NUL; free with
// FreeEnvironmentStrings.
char* GetEnvironmentStrings();
BOOL FreeEnvironmentStrings(char* block);
// Replaces each %NAME% of a variable that exists by its value (others stay as written). Gives
// the size of the result with its NUL, whether or not it fit in `size` characters.
DWORD ExpandEnvironmentStrings(const char* source, char* destination, DWORD size);

}  // namespace win

#endif  // PLATFORM_WIN_ENVIRONMENT_H_

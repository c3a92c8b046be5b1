// INI files through the private-profile calls, and win.ini through the profile calls. A file
// named without a folder is in the Windows folder.
#ifndef PLATFORM_WIN_PROFILE_H_
#define PLATFORM_WIN_PROFILE_H_

#include "platform/win/types.h"

namespace win {

// With a null section: every section name; with a null key: every key of the section; each
// followed by a NUL and the list by another. Otherwise the value, or the default (blanks at its
// end removed). Gives the characters copied without the final NUL: size - 1 for a value cut to
// fit, size - 2 for a list cut to fit.
DWORD GetPrivateProfileString(const char* section,
                              const char* key,
                              const char* default_value,
                              char* buffer,
                              DWORD size,
                              const char* file_name);
UINT GetPrivateProfileInt(const char* section,
                          const char* key,
                          INT default_value,
                          const char* file_name);
// A null value deletes the key, a null key the whole section. The file is made when missing.
BOOL WritePrivateProfileString(const char* section,
                               const char* key,
                               const char* value,
                               const char* file_name);

DWORD GetProfileString(const char* section,
                       const char* key,
                       const char* default_value,
                       char* buffer,
                       DWORD size);
UINT GetProfileInt(const char* section, const char* key, INT default_value);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

}  // namespace win

#endif  // PLATFORM_WIN_PROFILE_H_

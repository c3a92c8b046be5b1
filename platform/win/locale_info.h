// What the user's locale says about itself, read from the locale the machine's user chose
// ("Control Panel\International" "Locale" of HKEY_CURRENT_USER, English (United States) when it
// is missing).
#ifndef PLATFORM_WIN_LOCALE_INFO_H_
#define PLATFORM_WIN_LOCALE_INFO_H_

#include "platform/win/date_format.h"
#include "platform/win/types.h"

namespace win {

using LCTYPE = DWORD;

inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x1;
inline constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x3;

// The locale's text of `type` with its terminating NUL: the characters written, or, with a
// buffer size of 0, the size needed; 0 on failure (ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER for an unknown locale, ERROR_INVALID_FLAGS for an unknown type).
// LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT stand for the user's locale.
int GetLocaleInfo(LCID locale, LCTYPE type, char* buffer, int buffer_size);

}  // namespace win

#endif  // PLATFORM_WIN_LOCALE_INFO_H_

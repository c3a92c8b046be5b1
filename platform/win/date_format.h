// Dates and times as text in the user's locale (English, United States), by picture or by the
// locale's short and long forms.
#ifndef PLATFORM_WIN_DATE_FORMAT_H_
#define PLATFORM_WIN_DATE_FORMAT_H_

#include "platform/win/locale_id.h"
#include "platform/win/types.h"

namespace win {

inline constexpr DWORD DATE_SHORTDATE = 0x1;
inline constexpr DWORD DATE_LONGDATE = 0x2;
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
inline constexpr DWORD TIME_NOSECONDS = 0x2;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x4;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

// The locale the machine's user chose (see locale_info.h).
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

// Pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg; text in single quotes ('' is a quote).
// A null time is the local time now. Gives the characters written with the terminating NUL, or,
// with a buffer size of 0, the size needed; 0 on failure (ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS).
int GetDateFormat(LCID locale,
                  DWORD flags,
                  const SYSTEMTIME* date,
                  const char* format,
                  char* buffer,
                  int buffer_size);
// Pictures: h hh H HH m mm s ss t tt; quoting as above.
int GetTimeFormat(LCID locale,
                  DWORD flags,
                  const SYSTEMTIME* time,
                  const char* format,
                  char* buffer,
                  int buffer_size);

}  // namespace win

#endif  // PLATFORM_WIN_DATE_FORMAT_H_

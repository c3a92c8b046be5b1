// The locale identifiers that stand for "whichever locale the user or the system chose".
#ifndef PLATFORM_WIN_LOCALE_ID_H_
#define PLATFORM_WIN_LOCALE_ID_H_

#include "platform/win/types.h"

namespace win {

inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

}  // namespace win

#endif  // PLATFORM_WIN_LOCALE_ID_H_

// Win32's rule for texts returned in a caller's buffer.
#ifndef PLATFORM_WIN_STRING_BUFFER_H_
#define PLATFORM_WIN_STRING_BUFFER_H_

#include <string_view>

#include "platform/win/types.h"

namespace win {

// When `text` and its terminating NUL fit in `size` characters: copies them and gives the length
// without the NUL. Otherwise leaves the buffer alone and gives the size needed, NUL included.
DWORD CopyToBuffer(std::string_view text, char* buffer, DWORD size);

}  // namespace win

#endif  // PLATFORM_WIN_STRING_BUFFER_H_

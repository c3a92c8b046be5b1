// Local memory blocks, as FormatMessage and other calls hand them to their callers.
#ifndef PLATFORM_WIN_LOCAL_MEMORY_H_
#define PLATFORM_WIN_LOCAL_MEMORY_H_

#include "platform/win/types.h"

namespace win {

using HLOCAL = HANDLE;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Fixed blocks only: the handle is the block's address. Null with ERROR_NOT_ENOUGH_MEMORY.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Gives null (a null block is accepted).
HLOCAL LocalFree(HLOCAL block);

}  // namespace win

#endif  // PLATFORM_WIN_LOCAL_MEMORY_H_

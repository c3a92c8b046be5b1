#include "platform/win/local_memory.h"

#include <cstdlib>

#include "platform/win/error.h"

namespace win {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  void* block =
      (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!block)
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

}  // namespace win

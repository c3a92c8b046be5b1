#include "platform/win/string_buffer.h"

#include <cstring>

namespace win {

DWORD CopyToBuffer(std::string_view text, char* buffer, DWORD size) {
  if (!buffer || text.size() + 1 > size)
    return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return static_cast<DWORD>(text.size());
}

}  // namespace win

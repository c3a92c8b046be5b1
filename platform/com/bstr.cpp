#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/win/codepage.h"

namespace win {
namespace {

// Layout: a 32-bit byte count, the characters, then a 16-bit NUL (two when the count is odd).
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

BSTR AllocateBytes(const void* bytes, std::size_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max() - 8)
    return nullptr;
  auto* block = static_cast<char*>(std::malloc(kPrefix + length + 2 * sizeof(OLECHAR)));
  if (!block)
    return nullptr;
  auto count = static_cast<std::uint32_t>(length);
  std::memcpy(block, &count, kPrefix);
  char* data = block + kPrefix;
  if (bytes)
    std::memcpy(data, bytes, length);
  else
    std::memset(data, 0, length);
  std::memset(data + length, 0, 2 * sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(data);
}

char* BlockOf(BSTR string) {
  return reinterpret_cast<char*>(string) - kPrefix;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (!text)
    return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  return AllocateBytes(text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  return AllocateBytes(bytes, length);
}

INT SysReAllocString(BSTR* string, LPCOLESTR text) {
  if (!string)
    return FALSE;
  BSTR copy = SysAllocString(text);
  if (text && !copy)
    return FALSE;
  SysFreeString(*string);
  *string = copy;
  return TRUE;
}

INT SysReAllocStringLen(BSTR* string, LPCOLESTR text, UINT length) {
  if (!string)
    return FALSE;
  BSTR copy = SysAllocStringLen(text, length);
  if (!copy)
    return FALSE;
  SysFreeString(*string);
  *string = copy;
  return TRUE;
}

void SysFreeString(BSTR string) {
  if (string)
    std::free(BlockOf(string));
}

UINT SysStringLen(BSTR string) {
  return SysStringByteLen(string) / sizeof(OLECHAR);
}

UINT SysStringByteLen(BSTR string) {
  if (!string)
    return 0;
  std::uint32_t count;
  std::memcpy(&count, BlockOf(string), kPrefix);
  return count;
}

BSTR AnsiToBstr(std::string_view text) {
  return WideToBstr(AnsiToWide(text));
}

std::optional<std::string> BstrToAnsi(BSTR string) {
  return WideToAnsi(BstrView(string));
}

BSTR WideToBstr(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

std::u16string_view BstrView(BSTR string) {
  if (!string)
    return {};
  return {string, SysStringLen(string)};
}

}  // namespace win

// GUIDs (class, interface and library identifiers) and their "{XXXXXXXX-XXXX-...}" text form.
#ifndef PLATFORM_COM_GUID_H_
#define PLATFORM_COM_GUID_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace win {

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL = {};
inline constexpr CLSID CLSID_NULL = {};

namespace guid_internal {
consteval int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  throw "not a hexadecimal digit";
}
consteval unsigned long long Hex(const char* text, int digits) {
  unsigned long long value = 0;
  for (int i = 0; i < digits; ++i)
    value = value * 16 + static_cast<unsigned>(HexDigit(text[i]));
  return value;
}
}  // namespace guid_internal

// A GUID from its 36-character form without braces, checked at compile time:
// MakeGuid("00000000-0000-0000-C000-000000000046").
consteval GUID MakeGuid(const char (&text)[37]) {
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    throw "misplaced hyphen";
  GUID guid{};
  guid.Data1 = static_cast<DWORD>(guid_internal::Hex(text, 8));
  guid.Data2 = static_cast<WORD>(guid_internal::Hex(text + 9, 4));
  guid.Data3 = static_cast<WORD>(guid_internal::Hex(text + 14, 4));
  guid.Data4[0] = static_cast<BYTE>(guid_internal::Hex(text + 19, 2));
  guid.Data4[1] = static_cast<BYTE>(guid_internal::Hex(text + 21, 2));
  for (int i = 0; i < 6; ++i)
    guid.Data4[2 + i] = static_cast<BYTE>(guid_internal::Hex(text + 24 + 2 * i, 2));
  return guid;
}

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  return a == b;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) {
  return a == b;
}
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
  return a == b;
}

// "{6B29FC40-CA47-1067-B31D-00DD010662DA}": braces, upper-case hexadecimal.
std::string GuidToString(REFGUID guid);
// Accepts the braced form only (any case of hexadecimal digits); nothing for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

// Writes the braced form with its terminating NUL; returns the characters written including the
// NUL, or 0 when the buffer is too small (39 characters are needed).
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// CO_E_CLASSSTRING for text that is not a braced GUID; E_INVALIDARG for null arguments.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// A new random (version 4) GUID.
HRESULT CoCreateGuid(GUID* guid);

struct GuidHash {
  std::size_t operator()(const GUID& guid) const noexcept;
};

}  // namespace win

#endif  // PLATFORM_COM_GUID_H_

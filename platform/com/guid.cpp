#include "platform/com/guid.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace win {
namespace {

std::optional<unsigned> ParseHex(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

std::optional<std::string> NarrowGuidText(LPCOLESTR text) {
  std::string narrow;
  for (; *text; ++text) {
    if (*text > 0x7F || narrow.size() > 38)
      return std::nullopt;
    narrow.push_back(static_cast<char>(*text));
  }
  return narrow;
}

}  // namespace

std::string GuidToString(REFGUID guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::optional<GUID> GuidFromString(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}')
    return std::nullopt;
  std::string_view body = text.substr(1, 36);
  if (body[8] != '-' || body[13] != '-' || body[18] != '-' || body[23] != '-')
    return std::nullopt;
  GUID guid{};
  auto data1 = ParseHex(body.substr(0, 8));
  auto data2 = ParseHex(body.substr(9, 4));
  auto data3 = ParseHex(body.substr(14, 4));
  if (!data1 || !data2 || !data3)
    return std::nullopt;
  guid.Data1 = *data1;
  guid.Data2 = static_cast<WORD>(*data2);
  guid.Data3 = static_cast<WORD>(*data3);
  for (int i = 0; i < 8; ++i) {
    std::size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
    auto byte = ParseHex(body.substr(at, 2));
    if (!byte)
      return std::nullopt;
    guid.Data4[i] = static_cast<BYTE>(*byte);
  }
  return guid;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  if (!buffer || size < 39)
    return 0;
  std::string text = GuidToString(guid);
  for (std::size_t i = 0; i < text.size(); ++i)
    buffer[i] = static_cast<OLECHAR>(text[i]);
  buffer[text.size()] = 0;
  return static_cast<int>(text.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid)
    return E_INVALIDARG;
  auto narrow = NarrowGuidText(text);
  auto guid = narrow ? GuidFromString(*narrow) : std::nullopt;
  if (!guid)
    return CO_E_CLASSSTRING;
  *clsid = *guid;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  HRESULT hr = CLSIDFromString(text, iid);
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid)
    return E_INVALIDARG;
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uint64_t high = engine();
  std::uint64_t low = engine();
  high = (high & ~0xF000ull) | 0x4000ull;
  low = (low & ~(0xC0ull << 56)) | (0x80ull << 56);
  guid->Data1 = static_cast<DWORD>(high >> 32);
  guid->Data2 = static_cast<WORD>(high >> 16);
  guid->Data3 = static_cast<WORD>(high);
  for (int i = 0; i < 8; ++i)
    guid->Data4[i] = static_cast<BYTE>(low >> (56 - 8 * i));
  return S_OK;
}

std::size_t GuidHash::operator()(const GUID& guid) const noexcept {
  std::uint64_t parts[2];
  static_assert(sizeof parts == sizeof(GUID));
  std::memcpy(parts, &guid, sizeof parts);
  return std::hash<std::uint64_t>()(parts[0] * 0x9E3779B97F4A7C15ull ^ parts[1]);
}

}  // namespace win

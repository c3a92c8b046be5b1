#include "platform/win/sid.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win/error.h"

namespace win {
namespace {

constexpr DWORD kHeaderSize = offsetof(SID, SubAuthority);

const SID* AsSid(const void* sid) {
  return static_cast<const SID*>(sid);
}

DWORD SidSize(BYTE count) {
  return kHeaderSize + count * static_cast<DWORD>(sizeof(DWORD));
}

// A decimal number of the text form; nothing when it is empty, not all digits or too large.
std::optional<unsigned long long> Decimal(std::string_view text, unsigned long long max) {
  if (text.empty() || text.size() > 20)
    return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (max - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority,
                              BYTE count,
                              DWORD sub0,
                              DWORD sub1,
                              DWORD sub2,
                              DWORD sub3,
                              DWORD sub4,
                              DWORD sub5,
                              DWORD sub6,
                              DWORD sub7,
                              PSID* sid) {
  if (!authority || !sid || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* made = static_cast<SID*>(std::calloc(1, SidSize(8)));
  if (!made) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  InitializeSid(made, authority, count);
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  std::memcpy(made->SubAuthority, subs, count * sizeof(DWORD));
  *sid = made;
  return TRUE;
}

void* FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

BOOL InitializeSid(PSID sid, const SID_IDENTIFIER_AUTHORITY* authority, BYTE count) {
  if (!sid || !authority || count > SID_MAX_SUB_AUTHORITIES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* made = static_cast<SID*>(sid);
  made->Revision = SID_REVISION;
  made->SubAuthorityCount = count;
  made->IdentifierAuthority = *authority;
  return TRUE;
}

BOOL IsValidSid(PSID sid) {
  return sid && AsSid(sid)->Revision == SID_REVISION &&
         AsSid(sid)->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

BOOL EqualSid(PSID first, PSID second) {
  if (!IsValidSid(first) || !IsValidSid(second)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetLengthSid(first);
  return length == GetLengthSid(second) && std::memcmp(first, second, length) == 0;
}

DWORD GetLengthSid(PSID sid) {
  return IsValidSid(sid) ? SidSize(AsSid(sid)->SubAuthorityCount) : 0;
}

BOOL CopySid(DWORD length, PSID destination, PSID source) {
  if (!IsValidSid(source) || !destination) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  DWORD needed = GetLengthSid(source);
  if (length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memmove(destination, source, needed);
  return TRUE;
}

SID_IDENTIFIER_AUTHORITY* GetSidIdentifierAuthority(PSID sid) {
  SetLastError(ERROR_SUCCESS);
  return &static_cast<SID*>(sid)->IdentifierAuthority;
}

DWORD* GetSidSubAuthority(PSID sid, DWORD index) {
  SetLastError(ERROR_SUCCESS);
  return &static_cast<SID*>(sid)->SubAuthority[0] + index;
}

BYTE* GetSidSubAuthorityCount(PSID sid) {
  SetLastError(ERROR_SUCCESS);
  return &static_cast<SID*>(sid)->SubAuthorityCount;
}

std::optional<std::vector<BYTE>> SidFromText(std::string_view text) {
  if (text.size() < 2 || (text[0] != 'S' && text[0] != 's') || text[1] != '-')
    return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 2;
  while (true) {
    auto end = text.find('-', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  if (parts.size() < 3 || parts.size() - 2 > SID_MAX_SUB_AUTHORITIES)
    return std::nullopt;
  auto revision = Decimal(parts[0], 255);
  auto authority = Decimal(parts[1], 0xFFFFFFFFFFFFull);
  if (!revision || *revision != SID_REVISION || !authority)
    return std::nullopt;
  auto count = static_cast<BYTE>(parts.size() - 2);
  std::vector<BYTE> bytes(SidSize(count));
  bytes[0] = SID_REVISION;
  bytes[1] = count;
  for (int i = 0; i < 6; ++i)
    bytes[2 + i] = static_cast<BYTE>(*authority >> (8 * (5 - i)));
  for (BYTE i = 0; i < count; ++i) {
    auto sub = Decimal(parts[2 + i], 0xFFFFFFFFull);
    if (!sub)
      return std::nullopt;
    auto value = static_cast<DWORD>(*sub);
    std::memcpy(bytes.data() + kHeaderSize + i * sizeof(DWORD), &value, sizeof(DWORD));
  }
  return bytes;
}

std::string SidToText(const void* sid) {
  if (!IsValidSid(const_cast<void*>(sid)))
    return {};
  const SID* value = AsSid(sid);
  unsigned long long authority = 0;
  for (BYTE byte : value->IdentifierAuthority.Value)
    authority = (authority << 8) | byte;
  std::string text = "S-" + std::to_string(value->Revision) + "-" + std::to_string(authority);
  for (BYTE i = 0; i < value->SubAuthorityCount; ++i) {
    DWORD sub = 0;
    std::memcpy(&sub, reinterpret_cast<const BYTE*>(value) + kHeaderSize + i * sizeof(DWORD),
                sizeof(DWORD));
    text += "-" + std::to_string(sub);
  }
  return text;
}

}  // namespace win

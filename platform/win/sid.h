// Security identifiers in Windows's binary layout: revision, count of sub-authorities, a 48-bit
// big-endian identifier authority, then up to 15 32-bit sub-authorities.
#ifndef PLATFORM_WIN_SID_H_
#define PLATFORM_WIN_SID_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

using PSID = void*;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};

struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];  // SubAuthorityCount entries
};

inline constexpr BYTE SID_REVISION = 1;
inline constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
inline constexpr DWORD SECURITY_MAX_SID_SIZE = 68;

inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NULL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 0}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_CREATOR_SID_AUTHORITY = {{0, 0, 0, 0, 0, 3}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};

inline constexpr DWORD SECURITY_WORLD_RID = 0;
inline constexpr DWORD SECURITY_INTERACTIVE_RID = 4;
inline constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;
inline constexpr DWORD SECURITY_NT_NON_UNIQUE = 21;
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_USER_RID_ADMIN = 500;
inline constexpr DWORD DOMAIN_USER_RID_GUEST = 501;
inline constexpr DWORD DOMAIN_GROUP_RID_ADMINS = 512;
inline constexpr DWORD DOMAIN_GROUP_RID_USERS = 513;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
inline constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;
inline constexpr DWORD DOMAIN_ALIAS_RID_GUESTS = 546;
inline constexpr DWORD DOMAIN_ALIAS_RID_POWER_USERS = 547;
inline constexpr DWORD DOMAIN_ALIAS_RID_BACKUP_OPS = 551;

// Up to eight sub-authorities (`count` of them); the SID is freed with FreeSid.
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
                              PSID* sid);
void* FreeSid(PSID sid);
BOOL InitializeSid(PSID sid, const SID_IDENTIFIER_AUTHORITY* authority, BYTE count);
BOOL IsValidSid(PSID sid);
BOOL EqualSid(PSID first, PSID second);
// The SID's length in bytes; 0 for an invalid SID.
DWORD GetLengthSid(PSID sid);
// ERROR_INSUFFICIENT_BUFFER when `length` is smaller than the SID.
BOOL CopySid(DWORD length, PSID destination, PSID source);
SID_IDENTIFIER_AUTHORITY* GetSidIdentifierAuthority(PSID sid);
DWORD* GetSidSubAuthority(PSID sid, DWORD index);
BYTE* GetSidSubAuthorityCount(PSID sid);

// The bytes of a SID written "S-1-5-21-..." (decimal parts, at least one and at most 15
// sub-authorities), or nothing.
std::optional<std::vector<BYTE>> SidFromText(std::string_view text);
// "S-<revision>-<authority>-<sub>..."; empty for an invalid SID.
std::string SidToText(const void* sid);

}  // namespace win

#endif  // PLATFORM_WIN_SID_H_

// Access tokens and privileges. The process's token holds the logged-on user of the machine
// (Winlogon's DefaultUserName and its account under HKLM\SAM; also the owner of what it makes),
// the groups the user belongs to (local groups, a domain's global groups, Everyone, INTERACTIVE,
// Authenticated Users) and the privileges the account allows: an administrator holds SeBackup,
// SeRestore, SeShutdown, SeDebug and SeTakeOwnership, every user SeChangeNotify (enabled) and
// SeShutdown. Changes made through any handle of the process's token last for the process.
#ifndef PLATFORM_WIN_TOKEN_H_
#define PLATFORM_WIN_TOKEN_H_

#include <vector>

#include "platform/win/sid.h"
#include "platform/win/types.h"

namespace win {

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];  // PrivilegeCount entries
};

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};

struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};

struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];  // GroupCount entries
};

struct TOKEN_OWNER {
  PSID Owner;
};

enum TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups = 2,
  TokenPrivileges = 3,
  TokenOwner = 4,
};

inline constexpr DWORD TOKEN_ASSIGN_PRIMARY = 0x0001;
inline constexpr DWORD TOKEN_DUPLICATE = 0x0002;
inline constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_QUERY_SOURCE = 0x0010;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD TOKEN_ADJUST_GROUPS = 0x0040;
inline constexpr DWORD TOKEN_ADJUST_DEFAULT = 0x0080;
inline constexpr DWORD TOKEN_ALL_ACCESS = 0x000F01FF;

inline constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 0x00000001;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
inline constexpr DWORD SE_PRIVILEGE_REMOVED = 0x00000004;

inline constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
inline constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
inline constexpr DWORD SE_GROUP_ENABLED = 0x00000004;

inline constexpr const char* SE_TAKE_OWNERSHIP_NAME = "SeTakeOwnershipPrivilege";
inline constexpr const char* SE_BACKUP_NAME = "SeBackupPrivilege";
inline constexpr const char* SE_RESTORE_NAME = "SeRestorePrivilege";
inline constexpr const char* SE_SHUTDOWN_NAME = "SeShutdownPrivilege";
inline constexpr const char* SE_DEBUG_NAME = "SeDebugPrivilege";
inline constexpr const char* SE_CHANGE_NOTIFY_NAME = "SeChangeNotifyPrivilege";

BOOL OpenProcessToken(HANDLE process, DWORD desired_access, HANDLE* token);
// No thread impersonates: ERROR_NO_TOKEN.
BOOL OpenThreadToken(HANDLE thread, DWORD desired_access, BOOL open_as_self, HANDLE* token);
// ERROR_NO_SUCH_PRIVILEGE for a name that is not a privilege.
BOOL LookupPrivilegeValue(const char* system_name, const char* name, LUID* luid);
// Succeeds with the last error ERROR_NOT_ALL_ASSIGNED when the token lacks a privilege asked for,
// ERROR_SUCCESS otherwise. Needs TOKEN_ADJUST_PRIVILEGES.
BOOL AdjustTokenPrivileges(HANDLE token,
                           BOOL disable_all,
                           const TOKEN_PRIVILEGES* new_state,
                           DWORD buffer_length,
                           TOKEN_PRIVILEGES* previous_state,
                           DWORD* return_length);
// The SIDs come right after the structure in `information`; ERROR_INSUFFICIENT_BUFFER with the
// size needed in `return_length` when it does not fit.
BOOL GetTokenInformation(HANDLE token,
                         TOKEN_INFORMATION_CLASS information_class,
                         void* information,
                         DWORD length,
                         DWORD* return_length);

// True when the calling process's token holds `privilege` enabled.
bool IsPrivilegeEnabled(const char* privilege);

// The SIDs of the calling process's token: its user first, then its enabled groups.
std::vector<std::vector<BYTE>> TokenSids();

// True when the calling process's token holds the Administrators group enabled.
bool IsAdministrator();

}  // namespace win

#endif  // PLATFORM_WIN_TOKEN_H_

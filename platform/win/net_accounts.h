// Account, group and domain calls of the network management API, and the account-name lookups,
// on the accounts of the machine root (see account_store.h). A server name is empty, null or
// this computer ("\\WINPC") for the machine itself, or the controller of the joined domain for
// the domain's accounts; any other server is not found. Texts are in the ANSI code page;
// buffers that a call hands out are freed with NetApiBufferFree.
#ifndef PLATFORM_WIN_NET_ACCOUNTS_H_
#define PLATFORM_WIN_NET_ACCOUNTS_H_

#include "platform/win/account_store.h"
#include "platform/win/sid.h"
#include "platform/win/types.h"

namespace win {

using NET_API_STATUS = DWORD;

inline constexpr NET_API_STATUS NERR_Success = 0;
inline constexpr NET_API_STATUS NERR_BufTooSmall = 2123;
inline constexpr NET_API_STATUS NERR_GroupNotFound = 2220;
inline constexpr NET_API_STATUS NERR_UserNotFound = 2221;
inline constexpr NET_API_STATUS NERR_GroupExists = 2223;
inline constexpr NET_API_STATUS NERR_UserExists = 2224;
inline constexpr NET_API_STATUS NERR_UserInGroup = 2236;
inline constexpr NET_API_STATUS NERR_UserNotInGroup = 2237;
inline constexpr NET_API_STATUS NERR_InvalidComputer = 2351;
inline constexpr NET_API_STATUS NERR_DCNotFound = 2453;
inline constexpr DWORD ERROR_SPECIAL_ACCOUNT = 1371;
inline constexpr DWORD ERROR_NO_SUCH_ALIAS = 1376;
inline constexpr DWORD ERROR_MEMBER_NOT_IN_ALIAS = 1377;
inline constexpr DWORD ERROR_MEMBER_IN_ALIAS = 1378;
inline constexpr DWORD ERROR_ALIAS_EXISTS = 1379;
inline constexpr DWORD ERROR_NO_SUCH_MEMBER = 1387;

inline constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFF;
inline constexpr DWORD LG_INCLUDE_INDIRECT = 0x0001;

inline constexpr DWORD USER_PRIV_GUEST = 0;
inline constexpr DWORD USER_PRIV_USER = 1;
inline constexpr DWORD USER_PRIV_ADMIN = 2;
inline constexpr DWORD UF_SCRIPT = 0x0001;
inline constexpr DWORD UF_ACCOUNTDISABLE = 0x0002;
inline constexpr DWORD UF_NORMAL_ACCOUNT = 0x0200;
inline constexpr DWORD UF_DONT_EXPIRE_PASSWD = 0x10000;
inline constexpr DWORD TIMEQ_FOREVER = 0xFFFFFFFF;
inline constexpr DWORD USER_MAXSTORAGE_UNLIMITED = 0xFFFFFFFF;

struct USER_INFO_1 {
  char* usri1_name;
  char* usri1_password;
  DWORD usri1_password_age;
  DWORD usri1_priv;
  char* usri1_home_dir;
  char* usri1_comment;
  DWORD usri1_flags;
  char* usri1_script_path;
};

struct USER_INFO_3 {
  char* usri3_name;
  char* usri3_password;
  DWORD usri3_password_age;
  DWORD usri3_priv;
  char* usri3_home_dir;
  char* usri3_comment;
  DWORD usri3_flags;
  char* usri3_script_path;
  DWORD usri3_auth_flags;
  char* usri3_full_name;
  char* usri3_usr_comment;
  char* usri3_parms;
  char* usri3_workstations;
  DWORD usri3_last_logon;
  DWORD usri3_last_logoff;
  DWORD usri3_acct_expires;
  DWORD usri3_max_storage;
  DWORD usri3_units_per_week;
  BYTE* usri3_logon_hours;
  DWORD usri3_bad_pw_count;
  DWORD usri3_num_logons;
  char* usri3_logon_server;
  DWORD usri3_country_code;
  DWORD usri3_code_page;
  DWORD usri3_user_id;
  DWORD usri3_primary_group_id;
  char* usri3_profile;
  char* usri3_home_dir_drive;
  DWORD usri3_password_expired;
};

struct LOCALGROUP_USERS_INFO_0 {
  char* lgrui0_name;
};

struct GROUP_USERS_INFO_0 {
  char* grui0_name;
};

struct LOCALGROUP_MEMBERS_INFO_0 {
  PSID lgrmi0_sid;
};

struct LOCALGROUP_MEMBERS_INFO_3 {
  char* lgrmi3_domainandname;
};

struct USER_MODALS_INFO_2 {
  char* usrmod2_domain_name;
  PSID usrmod2_domain_id;
};

// Levels 1 and 3; ERROR_INVALID_LEVEL for another. `parm_err` is left alone.
NET_API_STATUS NetUserAdd(const char* server, DWORD level, const BYTE* buffer, DWORD* parm_err);
NET_API_STATUS NetUserDel(const char* server, const char* user);
// Level 0, the groups of `user` ("name" or "DOMAIN\name").
NET_API_STATUS NetUserGetLocalGroups(const char* server,
                                     const char* user,
                                     DWORD level,
                                     DWORD flags,
                                     BYTE** buffer,
                                     DWORD max_length,
                                     DWORD* entries_read,
                                     DWORD* total_entries);
// Level 0, the global groups of a user of the domain whose controller is `server`.
NET_API_STATUS NetUserGetGroups(const char* server,
                                const char* user,
                                DWORD level,
                                BYTE** buffer,
                                DWORD max_length,
                                DWORD* entries_read,
                                DWORD* total_entries);
// Levels 0 (SIDs) and 3 (DOMAIN\name).
NET_API_STATUS NetLocalGroupGetMembers(const char* server,
                                       const char* group,
                                       DWORD level,
                                       BYTE** buffer,
                                       DWORD max_length,
                                       DWORD* entries_read,
                                       DWORD* total_entries,
                                       DWORD_PTR* resume_handle);
// Levels 0 and 3, `count` entries.
NET_API_STATUS NetLocalGroupAddMembers(const char* server,
                                       const char* group,
                                       DWORD level,
                                       const BYTE* buffer,
                                       DWORD count);
NET_API_STATUS NetLocalGroupDelMembers(const char* server,
                                       const char* group,
                                       DWORD level,
                                       const BYTE* buffer,
                                       DWORD count);
NET_API_STATUS NetGroupAddUser(const char* server, const char* group, const char* user);
NET_API_STATUS NetGroupDelUser(const char* server, const char* group, const char* user);
// Level 2: the name and SID of this machine's account domain.
NET_API_STATUS NetUserModalsGet(const char* server, DWORD level, BYTE** buffer);
// The controller ("\\DC1") of `domain`, or of the joined domain when it is null or empty.
NET_API_STATUS NetGetDCName(const char* server, const char* domain, BYTE** buffer);
// Controls of the domain's logon service; the machine's domain has nothing to replicate.
NET_API_STATUS I_NetLogonControl(const char* server,
                                 DWORD function_code,
                                 DWORD level,
                                 BYTE** buffer);
NET_API_STATUS NetApiBufferFree(void* buffer);

// `sid_size` and `domain_size` (characters): in, the buffers' sizes; out, the sizes used or, with
// ERROR_INSUFFICIENT_BUFFER, the sizes needed with their NULs. ERROR_NONE_MAPPED for an unknown
// name. Only the local machine answers (`system` empty or this computer).
BOOL LookupAccountName(const char* system,
                       const char* account,
                       PSID sid,
                       DWORD* sid_size,
                       char* domain,
                       DWORD* domain_size,
                       SID_NAME_USE* use);
BOOL LookupAccountSid(const char* system,
                      PSID sid,
                      char* name,
                      DWORD* name_size,
                      char* domain,
                      DWORD* domain_size,
                      SID_NAME_USE* use);

}  // namespace win

#endif  // PLATFORM_WIN_NET_ACCOUNTS_H_

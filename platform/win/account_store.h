// The machine's local accounts, and the domain it is joined to, as kept under HKLM\SAM in a
// readable layout of this system's own:
//
//   SAM                     MachineSid  "S-1-5-21-a-b-c", the account domain of this machine;
//                           NextRid, the RID the next account or group gets (RIDs are never
//                           reused)
//   SAM\Users\<name>        Rid (users from 1000; Administrator 500, Guest 501), Sid (optional,
//                           else MachineSid-Rid), Comment, FullName, Flags, PasswordExpired
//   SAM\Groups\<name>       Members: account names, "DOMAIN\name" for accounts of a domain;
//                           Rid for a group of this machine; the built-in aliases
//                           (Administrators, Users, Guests, Power Users, Backup Operators,
//                           Replicator) have their well-known SIDs under BUILTIN and need no key
//   SAM\Domain              Name, Controller ("\\DC1"), Sid of the joined domain, NextRid
//   SAM\Domain\Users\<n>    Rid
//   SAM\Domain\Groups\<n>   Rid, Members (user names of the domain)
//
// Passwords are not kept: the machine has no logon to check them against.
#ifndef PLATFORM_WIN_ACCOUNT_STORE_H_
#define PLATFORM_WIN_ACCOUNT_STORE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

// What a SID names, with Windows's numbers.
enum SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
};

struct AccountRecord {
  std::string name;
  std::string domain;  // computer name, "BUILTIN", "NT AUTHORITY", a domain, or empty
  std::vector<BYTE> sid;
  SID_NAME_USE use = SidTypeUnknown;
};

struct UserRecord {
  std::string name;
  std::string comment;
  std::string full_name;
  DWORD flags = 0;
  bool password_expired = false;
};

struct DomainRecord {
  std::string name;
  std::string controller;  // "\\DC1"
  std::vector<BYTE> sid;
};

// Nothing on a machine without accounts (the Windows 9x family).
std::optional<std::vector<BYTE>> MachineAccountSid();
std::optional<DomainRecord> JoinedDomain();
// Joins the machine to `name` with a controller; the domain's SID is derived from its name.
// Refused (ERROR_INVALID_PARAMETER) for an empty or bad name or a machine without accounts.
DWORD JoinDomain(const std::string& name, const std::string& controller);

// "name" (this machine, then the joined domain), "DOMAIN\name", a well-known name ("Everyone",
// "NT AUTHORITY\SYSTEM"), or a domain's own name.
std::optional<AccountRecord> FindAccountByName(std::string_view account);
std::optional<AccountRecord> FindAccountBySid(const void* sid);

// Users of this machine, or of the joined domain.
std::vector<std::string> UserNames(bool domain);
// Local groups (built-in aliases first), or the joined domain's global groups.
std::vector<std::string> GroupNames(bool domain);

// Account changes; results are Win32 or network error numbers (0 on success). `domain` chooses
// the joined domain's accounts instead of this machine's.
DWORD AddUser(const UserRecord& user, bool domain);
DWORD DeleteUser(const std::string& name, bool domain);
DWORD AddGroup(const std::string& name, const std::string& comment, bool domain);
DWORD DeleteGroup(const std::string& name, bool domain);
// `member` names an account as FindAccountByName takes it.
DWORD AddGroupMember(const std::string& group, const std::string& member, bool domain);
DWORD DeleteGroupMember(const std::string& group, const std::string& member, bool domain);

// The members of a group as stored: nothing when there is no such group.
std::optional<std::vector<AccountRecord>> GroupMembers(const std::string& group, bool domain);
// The local groups `account` belongs to; with `indirect`, also those that hold one of its
// domain's global groups.
std::vector<std::string> LocalGroupsOf(const AccountRecord& account, bool indirect);
// The joined domain's global groups of a domain user.
std::vector<std::string> GlobalGroupsOf(const AccountRecord& account);

}  // namespace win

#endif  // PLATFORM_WIN_ACCOUNT_STORE_H_

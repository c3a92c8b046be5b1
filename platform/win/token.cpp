#include "platform/win/token.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "platform/win/thread.h"

namespace win {
namespace {

struct PrivilegeName {
  const char* name;
  DWORD luid;
};

// Windows's local identifiers of the privileges.
constexpr PrivilegeName kPrivileges[] = {
    {"SeCreateTokenPrivilege", 2},
    {"SeAssignPrimaryTokenPrivilege", 3},
    {"SeLockMemoryPrivilege", 4},
    {"SeIncreaseQuotaPrivilege", 5},
    {"SeMachineAccountPrivilege", 6},
    {"SeTcbPrivilege", 7},
    {"SeSecurityPrivilege", 8},
    {"SeTakeOwnershipPrivilege", 9},
    {"SeLoadDriverPrivilege", 10},
    {"SeSystemProfilePrivilege", 11},
    {"SeSystemtimePrivilege", 12},
    {"SeProfileSingleProcessPrivilege", 13},
    {"SeIncreaseBasePriorityPrivilege", 14},
    {"SeCreatePagefilePrivilege", 15},
    {"SeCreatePermanentPrivilege", 16},
    {"SeBackupPrivilege", 17},
    {"SeRestorePrivilege", 18},
    {"SeShutdownPrivilege", 19},
    {"SeDebugPrivilege", 20},
    {"SeAuditPrivilege", 21},
    {"SeSystemEnvironmentPrivilege", 22},
    {"SeChangeNotifyPrivilege", 23},
    {"SeRemoteShutdownPrivilege", 24},
    {"SeUndockPrivilege", 25},
    {"SeSyncAgentPrivilege", 26},
    {"SeEnableDelegationPrivilege", 27},
    {"SeManageVolumePrivilege", 28},
    {"SeImpersonatePrivilege", 29},
    {"SeCreateGlobalPrivilege", 30},
};

std::optional<DWORD> PrivilegeValue(std::string_view name) {
  for (const auto& privilege : kPrivileges) {
    if (NamesEqual(privilege.name, name))
      return privilege.luid;
  }
  return std::nullopt;
}

struct TokenState {
  std::string user_sid;
  std::vector<std::pair<std::string, DWORD>> groups;  // SID text and attributes
  std::vector<LUID_AND_ATTRIBUTES> privileges;
};

class TokenObject : public KernelObject {
 public:
  TokenObject(std::shared_ptr<TokenState> state, DWORD access)
      : state(std::move(state)), access(access) {}
  std::shared_ptr<TokenState> state;
  DWORD access;
};

std::mutex& TokenMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::string DefaultUserName() {
  for (const char* path : {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Winlogon"}) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      continue;
    char name[UNLEN + 1] = {};
    DWORD size = sizeof(name) - 1;
    LONG status = RegQueryValueEx(key, "DefaultUserName", nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && name[0])
      return name;
  }
  return {};
}

// The token of the machine's logged-on user.
std::shared_ptr<TokenState> MakeToken() {
  auto state = std::make_shared<TokenState>();
  std::string user = DefaultUserName();
  auto account = user.empty() ? std::nullopt : FindAccountByName(user);
  if (account && account->use != SidTypeUser)
    account.reset();
  constexpr DWORD kGroup = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
  state->user_sid = account ? SidToText(account->sid.data()) : "S-1-5-7";  // else anonymous
  state->groups.emplace_back("S-1-1-0", kGroup);
  bool administrator = false;
  if (account) {
    for (const auto& name : GlobalGroupsOf(*account)) {
      if (auto group = FindAccountByName(account->domain + "\\" + name))
        state->groups.emplace_back(SidToText(group->sid.data()), kGroup);
    }
    for (const auto& name : LocalGroupsOf(*account, true)) {
      auto group = FindAccountByName(name);
      if (!group)
        continue;
      std::string sid = SidToText(group->sid.data());
      administrator = administrator || sid == "S-1-5-32-544";
      state->groups.emplace_back(sid, kGroup);
    }
    state->groups.emplace_back("S-1-5-4", kGroup);
    state->groups.emplace_back("S-1-5-11", kGroup);
  }
  auto grant = [&](const char* name, DWORD attributes) {
    state->privileges.push_back({{*PrivilegeValue(name), 0}, attributes});
  };
  grant(SE_CHANGE_NOTIFY_NAME, SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED);
  if (account)
    grant(SE_SHUTDOWN_NAME, 0);
  if (administrator) {
    for (const char* name :
         {SE_BACKUP_NAME, SE_RESTORE_NAME, SE_DEBUG_NAME, SE_TAKE_OWNERSHIP_NAME})
      grant(name, 0);
  }
  return state;
}

// The process's token on the current machine (one per machine root the process has used).
// While a token is being made from the machine's accounts, the thread making it reads them as
// the system does, with a token of SYSTEM (access checks of those reads need a token too).
thread_local bool making_token = false;

std::shared_ptr<TokenState> SystemToken() {
  static const auto* state = [] {
    auto* made = new std::shared_ptr<TokenState>(std::make_shared<TokenState>());
    constexpr DWORD kGroup = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    (*made)->user_sid = "S-1-5-18";
    (*made)->groups = {{"S-1-5-32-544", kGroup}, {"S-1-1-0", kGroup}};
    return made;
  }();
  return *state;
}

std::shared_ptr<TokenState> ProcessToken() {
  static auto* tokens = new std::map<std::string, std::shared_ptr<TokenState>>;
  if (making_token)
    return SystemToken();
  std::string root;
  try {
    root = machine::CurrentRoot().string();
  } catch (const machine::MachineError&) {
  }
  {
    std::lock_guard lock(TokenMutex());
    auto found = tokens->find(root);
    if (found != tokens->end())
      return found->second;
  }
  std::shared_ptr<TokenState> made;
  if (root.empty()) {
    made = std::make_shared<TokenState>();
    made->user_sid = "S-1-5-7";
  } else {
    making_token = true;
    made = MakeToken();
    making_token = false;
  }
  std::lock_guard lock(TokenMutex());
  auto& token = (*tokens)[root];
  if (!token)
    token = std::move(made);
  return token;
}

std::size_t Aligned(std::size_t size) {
  return (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// Writes SID_AND_ATTRIBUTES entries at `entries` and their SIDs after `sid_area`.
std::size_t LayOut(const std::vector<std::pair<std::string, DWORD>>& sids,
                   std::size_t entries_offset,
                   BYTE* buffer) {
  std::size_t sid_offset = Aligned(entries_offset + sids.size() * sizeof(SID_AND_ATTRIBUTES));
  for (std::size_t i = 0; i < sids.size(); ++i) {
    auto bytes = SidFromText(sids[i].first).value_or(std::vector<BYTE>());
    if (buffer) {
      auto* entry = reinterpret_cast<SID_AND_ATTRIBUTES*>(buffer + entries_offset) + i;
      entry->Sid = buffer + sid_offset;
      entry->Attributes = sids[i].second;
      std::memcpy(buffer + sid_offset, bytes.data(), bytes.size());
    }
    sid_offset += bytes.size();
  }
  return sid_offset;
}

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD desired_access, HANDLE* token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess() && GetProcessId(process) == 0)
    return FALSE;
  *token = InsertHandle(std::make_shared<TokenObject>(ProcessToken(), desired_access));
  return TRUE;
}

BOOL OpenThreadToken(HANDLE, DWORD, BOOL, HANDLE* token) {
  if (token)
    *token = nullptr;
  SetLastError(ERROR_NO_TOKEN);
  return FALSE;
}

BOOL LookupPrivilegeValue(const char*, const char* name, LUID* luid) {
  auto value = name ? PrivilegeValue(name) : std::nullopt;
  if (!value || !luid) {
    SetLastError(value ? ERROR_INVALID_PARAMETER : ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
  }
  *luid = LUID{*value, 0};
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE handle,
                           BOOL disable_all,
                           const TOKEN_PRIVILEGES* new_state,
                           DWORD buffer_length,
                           TOKEN_PRIVILEGES* previous_state,
                           DWORD* return_length) {
  auto token = LookupHandleAs<TokenObject>(handle);
  if (!token)
    return FALSE;
  if (!(token->access & TOKEN_ADJUST_PRIVILEGES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!disable_all && !new_state) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(TokenMutex());
  auto& held = token->state->privileges;
  std::vector<LUID_AND_ATTRIBUTES> changes;
  if (disable_all) {
    for (const auto& privilege : held)
      changes.push_back({privilege.Luid, 0});
  } else {
    changes.assign(new_state->Privileges, new_state->Privileges + new_state->PrivilegeCount);
  }
  std::size_t needed =
      offsetof(TOKEN_PRIVILEGES, Privileges) + changes.size() * sizeof(LUID_AND_ATTRIBUTES);
  if (return_length)
    *return_length = static_cast<DWORD>(needed);
  if (previous_state && buffer_length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  bool all_assigned = true;
  DWORD previous_count = 0;
  for (const auto& change : changes) {
    auto it = std::find_if(held.begin(), held.end(), [&](const LUID_AND_ATTRIBUTES& privilege) {
      return privilege.Luid.LowPart == change.Luid.LowPart &&
             privilege.Luid.HighPart == change.Luid.HighPart;
    });
    if (it == held.end()) {
      all_assigned = false;
      continue;
    }
    if (previous_state)
      previous_state->Privileges[previous_count++] = *it;
    if (change.Attributes & SE_PRIVILEGE_REMOVED)
      it = held.erase(it);
    else if (change.Attributes & SE_PRIVILEGE_ENABLED)
      it->Attributes |= SE_PRIVILEGE_ENABLED;
    else
      it->Attributes &= ~SE_PRIVILEGE_ENABLED;
  }
  if (previous_state)
    previous_state->PrivilegeCount = previous_count;
  SetLastError(all_assigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE handle,
                         TOKEN_INFORMATION_CLASS information_class,
                         void* information,
                         DWORD length,
                         DWORD* return_length) {
  auto token = LookupHandleAs<TokenObject>(handle);
  if (!token)
    return FALSE;
  if (!(token->access & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard lock(TokenMutex());
  const TokenState& state = *token->state;
  std::size_t needed = 0;
  auto* buffer = static_cast<BYTE*>(information);
  switch (information_class) {
    case TokenUser:
    case TokenOwner:
      needed = LayOut({{state.user_sid, 0}}, 0, nullptr);
      break;
    case TokenGroups:
      needed = LayOut(state.groups, offsetof(TOKEN_GROUPS, Groups), nullptr);
      break;
    case TokenPrivileges:
      needed = offsetof(TOKEN_PRIVILEGES, Privileges) +
               state.privileges.size() * sizeof(LUID_AND_ATTRIBUTES);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (return_length)
    *return_length = static_cast<DWORD>(needed);
  if (!buffer || length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  switch (information_class) {
    case TokenUser:
      LayOut({{state.user_sid, 0}}, 0, buffer);
      break;
    case TokenOwner:
      // TOKEN_OWNER is a SID pointer where SID_AND_ATTRIBUTES starts with one.
      LayOut({{state.user_sid, 0}}, 0, buffer);
      reinterpret_cast<SID_AND_ATTRIBUTES*>(buffer)->Attributes = 0;
      break;
    case TokenGroups:
      reinterpret_cast<TOKEN_GROUPS*>(buffer)->GroupCount = static_cast<DWORD>(state.groups.size());
      LayOut(state.groups, offsetof(TOKEN_GROUPS, Groups), buffer);
      break;
    default: {
      auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer);
      privileges->PrivilegeCount = static_cast<DWORD>(state.privileges.size());
      std::memcpy(privileges->Privileges, state.privileges.data(),
                  state.privileges.size() * sizeof(LUID_AND_ATTRIBUTES));
    }
  }
  return TRUE;
}

bool IsPrivilegeEnabled(const char* privilege) {
  auto value = PrivilegeValue(privilege);
  if (!value)
    return false;
  auto token = ProcessToken();
  std::lock_guard lock(TokenMutex());
  for (const auto& held : token->privileges) {
    if (held.Luid.LowPart == *value)
      return (held.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  return false;
}

std::vector<std::vector<BYTE>> TokenSids() {
  auto token = ProcessToken();
  std::lock_guard lock(TokenMutex());
  std::vector<std::vector<BYTE>> sids;
  if (auto user = SidFromText(token->user_sid))
    sids.push_back(std::move(*user));
  for (const auto& [text, attributes] : token->groups) {
    auto sid = SidFromText(text);
    if (sid && (attributes & SE_GROUP_ENABLED))
      sids.push_back(std::move(*sid));
  }
  return sids;
}

bool IsAdministrator() {
  auto token = ProcessToken();
  std::lock_guard lock(TokenMutex());
  for (const auto& [text, attributes] : token->groups) {
    if (text == "S-1-5-32-544" && (attributes & SE_GROUP_ENABLED))
      return true;
  }
  return false;
}

}  // namespace win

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
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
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

std::optional<std::vector<BYTE>> ReadValue(const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD size = 0;
  std::optional<std::vector<BYTE>> data;
  if (RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.emplace(size);
    if (RegQueryValueEx(key, name, nullptr, nullptr, data->data(), &size) != ERROR_SUCCESS)
      data.reset();
    else
      data->resize(size);
  }
  RegCloseKey(key);
  return data;
}

std::vector<std::string> ReadTexts(const char* path, const char* name) {
  std::vector<std::string> texts;
  auto data = ReadValue(path, name);
  if (!data)
    return texts;
  std::string text;
  for (BYTE byte : *data) {
    if (byte != 0) {
      text += static_cast<char>(byte);
    } else if (!text.empty()) {
      texts.push_back(text);
      text.clear();
    }
  }
  if (!text.empty())
    texts.push_back(text);
  return texts;
}

// The token of the machine's logged-on user.
std::shared_ptr<TokenState> MakeToken() {
  auto state = std::make_shared<TokenState>();
  std::string user;
  for (const char* path : {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Winlogon"}) {
    auto names = ReadTexts(path, "DefaultUserName");
    if (!names.empty()) {
      user = names.front();
      break;
    }
  }
  std::string sid;
  bool administrator = false;
  if (!user.empty()) {
    auto sids = ReadTexts(("SAM\\Users\\" + user).c_str(), "Sid");
    if (!sids.empty())
      sid = sids.front();
    for (const auto& member : ReadTexts("SAM\\Groups\\Administrators", "Members"))
      administrator = administrator || NamesEqual(member, user);
  }
  constexpr DWORD kGroup = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
  state->user_sid = sid.empty() ? "S-1-5-7" : sid;  // no account: the anonymous logon
  state->groups.emplace_back("S-1-1-0", kGroup);
  if (!sid.empty()) {
    if (administrator)
      state->groups.emplace_back("S-1-5-32-544", kGroup);
    state->groups.emplace_back("S-1-5-32-545", kGroup);
    state->groups.emplace_back("S-1-5-4", kGroup);
    state->groups.emplace_back("S-1-5-11", kGroup);
  }
  auto grant = [&](const char* name, DWORD attributes) {
    state->privileges.push_back({{*PrivilegeValue(name), 0}, attributes});
  };
  grant(SE_CHANGE_NOTIFY_NAME, SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED);
  if (!sid.empty())
    grant(SE_SHUTDOWN_NAME, 0);
  if (administrator) {
    for (const char* name :
         {SE_BACKUP_NAME, SE_RESTORE_NAME, SE_DEBUG_NAME, SE_TAKE_OWNERSHIP_NAME})
      grant(name, 0);
  }
  return state;
}

// The process's token on the current machine (one per machine root the process has used).
std::shared_ptr<TokenState> ProcessToken() {
  static auto* tokens = new std::map<std::string, std::shared_ptr<TokenState>>;
  std::string root;
  try {
    root = machine::CurrentRoot().string();
  } catch (const machine::MachineError&) {
  }
  std::lock_guard lock(TokenMutex());
  auto& token = (*tokens)[root];
  if (!token)
    token = root.empty() ? std::make_shared<TokenState>() : MakeToken();
  if (root.empty() && token->user_sid.empty())
    token->user_sid = "S-1-5-7";
  return token;
}

std::vector<BYTE> SidBytes(const std::string& text) {
  // "S-1-<authority>-<sub>..." in Windows's binary layout.
  std::vector<unsigned long long> parts;
  std::size_t position = 2;
  while (position < text.size()) {
    std::size_t end = text.find('-', position);
    parts.push_back(std::stoull(text.substr(position, end - position)));
    position = end == std::string::npos ? text.size() : end + 1;
  }
  std::vector<BYTE> bytes = {static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts.size() - 2)};
  for (int shift = 40; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<BYTE>(parts[1] >> shift));
  for (std::size_t i = 2; i < parts.size(); ++i) {
    auto value = static_cast<DWORD>(parts[i]);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<BYTE>(value >> shift));
  }
  return bytes;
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
    auto bytes = SidBytes(sids[i].first);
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

}  // namespace win

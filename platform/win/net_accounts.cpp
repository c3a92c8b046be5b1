#include "platform/win/net_accounts.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/system_info.h"

namespace win {
namespace {

enum class Scope { kMachine, kDomain };

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof(name);
  return GetComputerName(name, &size) ? std::string(name) : std::string();
}

std::string_view WithoutSlashes(std::string_view server) {
  while (!server.empty() && server.front() == '\\')
    server.remove_prefix(1);
  return server;
}

// Which accounts a server name reaches: this machine's, the joined domain's (its controller),
// or none.
std::optional<Scope> ScopeOf(const char* server) {
  if (!server || !*server || NamesEqual(WithoutSlashes(server), ComputerName()))
    return Scope::kMachine;
  auto domain = JoinedDomain();
  if (domain && NamesEqual(WithoutSlashes(server), WithoutSlashes(domain->controller)))
    return Scope::kDomain;
  return std::nullopt;
}

// One block holding `count` records of T followed by the texts and SIDs they point to, freed
// by NetApiBufferFree. Each SID starts on a 4-byte boundary, as its fields need; a record has
// at most one, whose padding the block holds beyond `extra`.
template <class T>
class NetBuffer {
 public:
  explicit NetBuffer(std::size_t count, std::size_t extra)
      : block_(static_cast<BYTE*>(std::calloc(1, count * sizeof(T) + extra + 4 * count + 1))),
        next_(count * sizeof(T)) {}
  ~NetBuffer() { std::free(block_); }
  NetBuffer(const NetBuffer&) = delete;
  NetBuffer& operator=(const NetBuffer&) = delete;

  explicit operator bool() const { return block_ != nullptr; }
  T& operator[](std::size_t index) { return reinterpret_cast<T*>(block_)[index]; }
  char* Text(const std::string& text) {
    return static_cast<char*>(Copy(text.c_str(), text.size() + 1));
  }
  PSID Sid(const std::vector<BYTE>& sid) {
    next_ = (next_ + 3) / 4 * 4;
    return Copy(sid.data(), sid.size());
  }
  BYTE* Release() { return std::exchange(block_, nullptr); }

 private:
  void* Copy(const void* data, std::size_t size) {
    void* place = block_ + next_;
    std::memcpy(place, data, size);
    next_ += size;
    return place;
  }

  BYTE* block_;
  std::size_t next_;
};

// Hands out a list of names as records of T whose only field is a text.
template <class T>
NET_API_STATUS NameList(const std::vector<std::string>& names,
                        BYTE** buffer,
                        DWORD* entries_read,
                        DWORD* total_entries) {
  std::size_t extra = 0;
  for (const auto& name : names)
    extra += name.size() + 1;
  NetBuffer<T> out(names.size(), extra);
  if (!out)
    return ERROR_NOT_ENOUGH_MEMORY;
  for (std::size_t i = 0; i < names.size(); ++i)
    reinterpret_cast<char*&>(out[i]) = out.Text(names[i]);
  *buffer = out.Release();
  *entries_read = *total_entries = static_cast<DWORD>(names.size());
  return NERR_Success;
}

std::string Qualified(const AccountRecord& account) {
  return account.domain.empty() ? account.name : account.domain + "\\" + account.name;
}

// The member named by a level 0 (SID) or level 3 (DOMAIN\name) record.
std::optional<std::string> MemberAt(DWORD level, const BYTE* buffer, DWORD index) {
  if (level == 0) {
    auto found = FindAccountBySid(
        reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_0*>(buffer)[index].lgrmi0_sid);
    return found ? std::optional(Qualified(*found)) : std::nullopt;
  }
  const char* name =
      reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_3*>(buffer)[index].lgrmi3_domainandname;
  return name ? std::optional<std::string>(name) : std::nullopt;
}

template <class Change>
NET_API_STATUS ChangeMembers(const char* server,
                             const char* group,
                             DWORD level,
                             const BYTE* buffer,
                             DWORD count,
                             Change&& change) {
  if (ScopeOf(server) != Scope::kMachine)
    return NERR_InvalidComputer;
  if (level != 0 && level != 3)
    return ERROR_INVALID_LEVEL;
  if (!group || (!buffer && count))
    return ERROR_INVALID_PARAMETER;
  for (DWORD i = 0; i < count; ++i) {
    auto member = MemberAt(level, buffer, i);
    if (!member)
      return ERROR_NO_SUCH_MEMBER;
    if (NET_API_STATUS status = change(group, *member))
      return status;
  }
  return NERR_Success;
}

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// One part of a lookup's answer and the caller's buffer of `*size` units for it. Texts count
// their NUL in the size needed but not in the size used.
struct Answer {
  Answer(void* buffer, DWORD* size, const void* data, std::size_t length, bool text)
      : buffer(buffer),
        size(size),
        data(data),
        needed(static_cast<DWORD>(length + (text ? 1 : 0))),
        used(static_cast<DWORD>(length)) {}
  Answer(char* buffer, DWORD* size, const std::string& text)
      : Answer(buffer, size, text.c_str(), text.size(), true) {}

  void* buffer;
  DWORD* size;
  const void* data;
  DWORD needed;
  DWORD used;
};

// Both parts copied, or ERROR_INSUFFICIENT_BUFFER with the sizes needed for both.
BOOL HandOut(const Answer& first, const Answer& second, SID_NAME_USE found, SID_NAME_USE* use) {
  if (*first.size < first.needed || *second.size < second.needed || !first.buffer ||
      !second.buffer) {
    *first.size = first.needed;
    *second.size = second.needed;
    return Refuse(ERROR_INSUFFICIENT_BUFFER);
  }
  for (const Answer* part : {&first, &second}) {
    std::memcpy(part->buffer, part->data, part->needed);
    *part->size = part->used;
  }
  *use = found;
  return TRUE;
}

bool IsLocalSystem(const char* system) {
  return !system || !*system || NamesEqual(WithoutSlashes(system), ComputerName());
}

}  // namespace

NET_API_STATUS NetUserAdd(const char* server, DWORD level, const BYTE* buffer, DWORD*) {
  auto scope = ScopeOf(server);
  if (!scope)
    return NERR_InvalidComputer;
  if (level != 1 && level != 3)
    return ERROR_INVALID_LEVEL;
  if (!buffer)
    return ERROR_INVALID_PARAMETER;
  UserRecord user;
  const char* name = nullptr;
  const char* comment = nullptr;
  if (level == 1) {
    const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer);
    name = info->usri1_name;
    comment = info->usri1_comment;
    user.flags = info->usri1_flags;
  } else {
    const auto* info = reinterpret_cast<const USER_INFO_3*>(buffer);
    name = info->usri3_name;
    comment = info->usri3_comment;
    user.flags = info->usri3_flags;
    user.full_name = info->usri3_full_name ? info->usri3_full_name : "";
    user.password_expired = info->usri3_password_expired != 0;
  }
  if (!name)
    return ERROR_INVALID_PARAMETER;
  user.name = name;
  user.comment = comment ? comment : "";
  return AddUser(user, *scope == Scope::kDomain);
}

NET_API_STATUS NetUserDel(const char* server, const char* user) {
  auto scope = ScopeOf(server);
  if (!scope)
    return NERR_InvalidComputer;
  if (!user)
    return ERROR_INVALID_PARAMETER;
  return DeleteUser(user, *scope == Scope::kDomain);
}

NET_API_STATUS NetUserGetLocalGroups(const char* server,
                                     const char* user,
                                     DWORD level,
                                     DWORD flags,
                                     BYTE** buffer,
                                     DWORD,
                                     DWORD* entries_read,
                                     DWORD* total_entries) {
  if (ScopeOf(server) != Scope::kMachine)
    return NERR_InvalidComputer;
  if (level != 0)
    return ERROR_INVALID_LEVEL;
  if (!user || !buffer || !entries_read || !total_entries)
    return ERROR_INVALID_PARAMETER;
  auto account = FindAccountByName(user);
  if (!account || account->use != SidTypeUser)
    return NERR_UserNotFound;
  return NameList<LOCALGROUP_USERS_INFO_0>(
      LocalGroupsOf(*account, (flags & LG_INCLUDE_INDIRECT) != 0), buffer, entries_read,
      total_entries);
}

NET_API_STATUS NetUserGetGroups(const char* server,
                                const char* user,
                                DWORD level,
                                BYTE** buffer,
                                DWORD,
                                DWORD* entries_read,
                                DWORD* total_entries) {
  auto scope = ScopeOf(server);
  if (!scope)
    return NERR_InvalidComputer;
  if (level != 0)
    return ERROR_INVALID_LEVEL;
  if (!user || !buffer || !entries_read || !total_entries)
    return ERROR_INVALID_PARAMETER;
  std::vector<std::string> groups;
  if (*scope == Scope::kDomain) {
    auto account = FindAccountByName(JoinedDomain()->name + "\\" + user);
    if (!account)
      return NERR_UserNotFound;
    groups = GlobalGroupsOf(*account);
  } else {
    auto account = FindAccountByName(ComputerName() + "\\" + user);
    if (!account || account->use != SidTypeUser)
      return NERR_UserNotFound;
    groups.emplace_back("None");  // a workstation's users have one global group
  }
  return NameList<GROUP_USERS_INFO_0>(groups, buffer, entries_read, total_entries);
}

NET_API_STATUS NetLocalGroupGetMembers(const char* server,
                                       const char* group,
                                       DWORD level,
                                       BYTE** buffer,
                                       DWORD,
                                       DWORD* entries_read,
                                       DWORD* total_entries,
                                       DWORD_PTR* resume_handle) {
  if (ScopeOf(server) != Scope::kMachine)
    return NERR_InvalidComputer;
  if (level != 0 && level != 3)
    return ERROR_INVALID_LEVEL;
  if (!group || !buffer || !entries_read || !total_entries)
    return ERROR_INVALID_PARAMETER;
  auto members = GroupMembers(group, false);
  if (!members)
    return ERROR_NO_SUCH_ALIAS;
  if (resume_handle)
    *resume_handle = 0;
  if (level == 3) {
    std::vector<std::string> names;
    for (const auto& member : *members)
      names.push_back(Qualified(member));
    return NameList<LOCALGROUP_MEMBERS_INFO_3>(names, buffer, entries_read, total_entries);
  }
  std::size_t extra = 0;
  for (const auto& member : *members)
    extra += member.sid.size();
  NetBuffer<LOCALGROUP_MEMBERS_INFO_0> out(members->size(), extra);
  if (!out)
    return ERROR_NOT_ENOUGH_MEMORY;
  for (std::size_t i = 0; i < members->size(); ++i)
    out[i].lgrmi0_sid = out.Sid((*members)[i].sid);
  *buffer = out.Release();
  *entries_read = *total_entries = static_cast<DWORD>(members->size());
  return NERR_Success;
}

NET_API_STATUS NetLocalGroupAddMembers(const char* server,
                                       const char* group,
                                       DWORD level,
                                       const BYTE* buffer,
                                       DWORD count) {
  return ChangeMembers(
      server, group, level, buffer, count,
      [](const char* g, const std::string& member) { return AddGroupMember(g, member, false); });
}

NET_API_STATUS NetLocalGroupDelMembers(const char* server,
                                       const char* group,
                                       DWORD level,
                                       const BYTE* buffer,
                                       DWORD count) {
  return ChangeMembers(
      server, group, level, buffer, count,
      [](const char* g, const std::string& member) { return DeleteGroupMember(g, member, false); });
}

NET_API_STATUS NetGroupAddUser(const char* server, const char* group, const char* user) {
  if (ScopeOf(server) != Scope::kDomain)
    return NERR_InvalidComputer;
  if (!group || !user)
    return ERROR_INVALID_PARAMETER;
  return AddGroupMember(group, JoinedDomain()->name + "\\" + user, true);
}

NET_API_STATUS NetGroupDelUser(const char* server, const char* group, const char* user) {
  if (ScopeOf(server) != Scope::kDomain)
    return NERR_InvalidComputer;
  if (!group || !user)
    return ERROR_INVALID_PARAMETER;
  return DeleteGroupMember(group, JoinedDomain()->name + "\\" + user, true);
}

NET_API_STATUS NetUserModalsGet(const char* server, DWORD level, BYTE** buffer) {
  if (ScopeOf(server) != Scope::kMachine)
    return NERR_InvalidComputer;
  if (level != 2)
    return ERROR_INVALID_LEVEL;
  if (!buffer)
    return ERROR_INVALID_PARAMETER;
  auto sid = MachineAccountSid();
  if (!sid)
    return ERROR_NOT_SUPPORTED;
  std::string name = ComputerName();
  NetBuffer<USER_MODALS_INFO_2> out(1, name.size() + 1 + sid->size());
  if (!out)
    return ERROR_NOT_ENOUGH_MEMORY;
  out[0].usrmod2_domain_name = out.Text(name);
  out[0].usrmod2_domain_id = out.Sid(*sid);
  *buffer = out.Release();
  return NERR_Success;
}

NET_API_STATUS NetGetDCName(const char* server, const char* domain, BYTE** buffer) {
  if (ScopeOf(server) != Scope::kMachine)
    return NERR_InvalidComputer;
  if (!buffer)
    return ERROR_INVALID_PARAMETER;
  auto joined = JoinedDomain();
  if (!joined || (domain && *domain && !NamesEqual(domain, joined->name)))
    return NERR_DCNotFound;
  NetBuffer<char> out(0, joined->controller.size() + 1);
  if (!out)
    return ERROR_NOT_ENOUGH_MEMORY;
  out.Text(joined->controller);
  *buffer = out.Release();
  return NERR_Success;
}

NET_API_STATUS I_NetLogonControl(const char* server, DWORD, DWORD, BYTE** buffer) {
  if (buffer)
    *buffer = nullptr;
  return ScopeOf(server) ? NERR_Success : NERR_InvalidComputer;
}

NET_API_STATUS NetApiBufferFree(void* buffer) {
  std::free(buffer);
  return NERR_Success;
}

BOOL LookupAccountName(const char* system,
                       const char* account,
                       PSID sid,
                       DWORD* sid_size,
                       char* domain,
                       DWORD* domain_size,
                       SID_NAME_USE* use) {
  if (!account || !sid_size || !domain_size || !use)
    return Refuse(ERROR_INVALID_PARAMETER);
  if (!IsLocalSystem(system))
    return Refuse(RPC_S_SERVER_UNAVAILABLE);
  auto found = FindAccountByName(account);
  if (!found)
    return Refuse(ERROR_NONE_MAPPED);
  return HandOut(Answer(sid, sid_size, found->sid.data(), found->sid.size(), false),
                 Answer(domain, domain_size, found->domain), found->use, use);
}

BOOL LookupAccountSid(const char* system,
                      PSID sid,
                      char* name,
                      DWORD* name_size,
                      char* domain,
                      DWORD* domain_size,
                      SID_NAME_USE* use) {
  if (!IsValidSid(sid) || !name_size || !domain_size || !use)
    return Refuse(ERROR_INVALID_PARAMETER);
  if (!IsLocalSystem(system))
    return Refuse(RPC_S_SERVER_UNAVAILABLE);
  auto found = FindAccountBySid(sid);
  if (!found)
    return Refuse(ERROR_NONE_MAPPED);
  return HandOut(Answer(name, name_size, found->name), Answer(domain, domain_size, found->domain),
                 found->use, use);
}

}  // namespace win

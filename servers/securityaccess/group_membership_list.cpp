/*
 * Collects an account's groups in two independent passes, one asking this machine for local groups
 * and one asking the domain's controller for global groups. Each pass turns the returned names
 * into identifiers and appends them to the shared entry list. Its flag is set only when nothing is
 * left to ask, so a failed query is repeated by the next Read while a finished pass never adds its
 * groups twice.
 */
#include "servers/securityaccess/group_membership_list.h"

#include <string>

#include "platform/win/file_name.h"
#include "platform/win/net_accounts.h"
#include "servers/security_lib/account_server.h"

namespace {

// The names of a level-0 group buffer; the buffer is freed.
template <class Info>
std::vector<std::string> TakeNames(win::BYTE* buffer, win::DWORD count, char* Info::*name) {
  std::vector<std::string> names;
  const auto* infos = reinterpret_cast<const Info*>(buffer);
  for (win::DWORD i = 0; i < count; ++i)
    names.emplace_back(infos[i].*name);
  // The names point into this buffer, so it can be freed only after they are copied.
  win::NetApiBufferFree(buffer);
  return names;
}

}  // namespace

void GroupMembershipList::Read() {
  ReadLocalGroups();
  ReadDomainGroups();
}

void GroupMembershipList::ReadLocalGroups() {
  if (local_read_)
    return;
  const std::string account = JoinAccountName(account_.GetDomain(), account_.GetName());
  win::BYTE* buffer = nullptr;
  win::DWORD read = 0;
  win::DWORD total = 0;
  // The null server is this machine, and flags of 0 leave out groups reached only through a global
  // group.
  if (win::NetUserGetLocalGroups(nullptr, account.c_str(), 0, 0, &buffer, win::MAX_PREFERRED_LENGTH,
                                 &read, &total) != win::NERR_Success)
    return;
  for (const std::string& name :
       TakeNames(buffer, read, &win::LOCALGROUP_USERS_INFO_0::lgrui0_name)) {
    SecurityIdentifier group;
    // A name that cannot be looked up is skipped without failing the pass.
    if (group.LookupByName(name, ""))
      entries_.push_back(
          {group, group.IsBuiltIn() ? kSecurityAccountBuiltIn : kSecurityAccountLocalGroup});
  }
  local_read_ = true;
}

void GroupMembershipList::ReadDomainGroups() {
  if (domain_read_)
    return;
  const std::string domain = account_.GetDomain();
  // An account of this computer itself has no domain controller to ask, so the pass counts as done
  // rather than being retried.
  if (win::NamesEqual(domain, ComputerName())) {
    domain_read_ = true;
    return;
  }
  const std::string controller = GetDomainController(domain);
  if (controller.empty())
    return;
  win::BYTE* buffer = nullptr;
  win::DWORD read = 0;
  win::DWORD total = 0;
  if (win::NetUserGetGroups(controller.c_str(), account_.GetName().c_str(), 0, &buffer,
                            win::MAX_PREFERRED_LENGTH, &read, &total) != win::NERR_Success)
    return;
  for (const std::string& name : TakeNames(buffer, read, &win::GROUP_USERS_INFO_0::grui0_name)) {
    SecurityIdentifier group;
    if (group.LookupByName(name, domain))
      entries_.push_back({group, kSecurityAccountDomainGroup});
  }
  domain_read_ = true;
}

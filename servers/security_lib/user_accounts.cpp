/*
 * Adds and removes accounts through the network management calls, on the server that
 * ResolveAccountServer leaves in a local copy of the given name. Both operations stop if that step
 * fails, and both copy a failing status into the thread's last error, because these calls return
 * their status rather than set it. A creation then waits until the new name can be looked up; a
 * deletion refreshes the identifier cache.
 */
#include "servers/security_lib/user_accounts.h"

#include "platform/win/error.h"
#include "platform/win/net_accounts.h"
#include "platform/win/thread.h"
#include "servers/security_lib/account_server.h"

namespace {

constexpr int kLookupAttempts = 20;
constexpr win::DWORD kLookupPause = 1000;
constexpr win::DWORD kReplicateToBackups = 4;

// The network calls take a null server name as this machine. The result points into the argument,
// so the string must outlive the call it is passed to.
const char* ServerOrLocal(const std::string& server) {
  return server.empty() ? nullptr : server.c_str();
}

}  // namespace

SecurityIdentifier CreateUserAccount(const std::string& user,
                                     const std::string& server,
                                     const std::string& domain,
                                     const std::string& password,
                                     const std::string& comment,
                                     bool require_password_change) {
  std::string target = server;
  if (!ResolveAccountServer(target, domain))
    return SecurityIdentifier();
  std::string name = user;
  std::string secret = password;
  std::string remark = comment;
  win::USER_INFO_3 info{};
  info.usri3_name = name.data();
  info.usri3_password = secret.data();
  info.usri3_priv = win::USER_PRIV_USER;
  info.usri3_comment = remark.data();
  info.usri3_flags = win::UF_SCRIPT | win::UF_NORMAL_ACCOUNT;
  info.usri3_acct_expires = win::TIMEQ_FOREVER;
  info.usri3_max_storage = win::USER_MAXSTORAGE_UNLIMITED;
  info.usri3_primary_group_id = win::DOMAIN_GROUP_RID_USERS;
  info.usri3_password_expired = require_password_change ? 1 : 0;
  win::NET_API_STATUS status =
      win::NetUserAdd(ServerOrLocal(target), 3, reinterpret_cast<win::BYTE*>(&info), nullptr);
  // Has to follow NetUserAdd, which reads the password through the pointer in info.
  secret.assign(secret.size(), '\0');
  if (status != win::NERR_Success) {
    win::SetLastError(status);
    return SecurityIdentifier();
  }
  // The result is not looked at, since the account exists by now whatever this call returns.
  if (!target.empty())
    win::I_NetLogonControl(target.c_str(), kReplicateToBackups, 1, nullptr);
  SecurityIdentifier account;
  // The first attempt runs without a pause, so 20 misses cost 19 pauses of 1000 ms, about 19
  // seconds on top of the lookups.
  for (int attempt = 0; attempt < kLookupAttempts; ++attempt) {
    if (attempt)
      win::Sleep(kLookupPause);
    if (account.LookupByName(user, domain) && account.IsResolvable())
      break;
  }
  return account;
}

bool DeleteUserAccount(const std::string& user,
                       const std::string& server,
                       const std::string& domain) {
  std::string target = server;
  if (!ResolveAccountServer(target, domain))
    return false;
  win::NET_API_STATUS status = win::NetUserDel(ServerOrLocal(target), user.c_str());
  if (status != win::NERR_Success) {
    win::SetLastError(status);
    return false;
  }
  RefreshSidCache();
  return true;
}

void RefreshSidCache() {
  SidCache::Instance().ForEach([](SidCacheEntry& entry) {
    if (entry.kind != AccountKind::kUnresolvable)
      SecurityIdentifier(&entry).Refresh();
  });
}

/*
 * Builds identifiers in three ways: from fixed authorities and sub-authorities, from the machine's
 * account domain plus a RID, and from an access token. The fixed ones are function-local statics,
 * which C++ initialises once even when threads race, so their references stay valid until process
 * exit. The machine accounts depend on the current machine root and come from a locked map
 * instead. Token identifiers are returned by value and read again on each call, since the calling
 * thread's token can change.
 */
#include "servers/security_lib/well_known_identifiers.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"
#include "platform/win/token.h"

namespace {

constexpr win::BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
constexpr win::BYTE kWorldAuthority[6] = {0, 0, 0, 0, 0, 1};

SecurityIdentifier FromAuthority(const win::BYTE (&authority)[6], std::vector<long long> subs) {
  SecurityIdentifier identifier;
  identifier.SetFromAuthority(authority, subs);
  return identifier;
}

SecurityIdentifier DomainAccount(win::DWORD rid) {
  SecurityIdentifier identifier;
  identifier.SetAccountDomainRid(rid);
  return identifier;
}

// A thread has a token of its own only while it impersonates; otherwise the first open fails and
// the process token is used. The TRUE argument has the thread token opened with the process's
// rights rather than those of the impersonated user.
SecurityIdentifier FromToken(win::TOKEN_INFORMATION_CLASS information) {
  win::HANDLE token = nullptr;
  if (!win::OpenThreadToken(win::GetCurrentThread(), win::TOKEN_QUERY, win::TRUE, &token) &&
      !win::OpenProcessToken(win::GetCurrentProcess(), win::TOKEN_QUERY, &token))
    return SecurityIdentifier();
  std::vector<win::BYTE> buffer(80);
  win::DWORD needed = 0;
  bool read = win::GetTokenInformation(token, information, buffer.data(),
                                       static_cast<win::DWORD>(buffer.size()), &needed);
  // Covers a SID too long for the first 80 bytes: if the call reports 96 bytes needed, the buffer
  // grows to 96 and the second call fills it. Any other error goes straight to the failure return.
  if (!read && win::GetLastError() == win::ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(needed);
    read = win::GetTokenInformation(token, information, buffer.data(), needed, &needed);
  }
  // Closed before the result is tested, so that both returns below leave no open handle.
  win::CloseHandle(token);
  if (!read)
    return SecurityIdentifier();
  // TOKEN_USER and TOKEN_OWNER both begin with the SID's address.
  return SecurityIdentifier(*reinterpret_cast<win::PSID*>(buffer.data()));
}

// Each machine draws its own SID: an account of the machine's domain is kept per machine root,
// for a process that works on more than one.
const SecurityIdentifier& MachineAccountSid(win::DWORD rid) {
  // The lock covers the search and the insertion. The returned reference outlives it because
  // std::map never moves its nodes and nothing here erases one.
  static std::mutex mutex;
  static std::map<std::pair<std::string, win::DWORD>, SecurityIdentifier> identifiers;
  std::lock_guard<std::mutex> lock(mutex);
  std::string root;
  try {
    root = machine::CurrentRoot().string();
  } catch (const machine::MachineError&) {
    // No machine: the lookup below fails alike for every caller.
  }
  // The RID is part of the key, so RID 500 and RID 501 under one root are two entries.
  const auto key = std::make_pair(root, rid);
  auto found = identifiers.find(key);
  if (found == identifiers.end())
    found = identifiers.emplace(key, DomainAccount(rid)).first;
  return found->second;
}

}  // namespace

const SecurityIdentifier& AdministratorAccountSid() {
  return MachineAccountSid(win::DOMAIN_USER_RID_ADMIN);
}

const SecurityIdentifier& GuestAccountSid() {
  return MachineAccountSid(win::DOMAIN_USER_RID_GUEST);
}

const SecurityIdentifier& AdministratorsGroupSid() {
  static const SecurityIdentifier identifier =
      FromAuthority(kNtAuthority, {win::SECURITY_BUILTIN_DOMAIN_RID, win::DOMAIN_ALIAS_RID_ADMINS});
  return identifier;
}

const SecurityIdentifier& LocalSystemSid() {
  static const SecurityIdentifier identifier =
      FromAuthority(kNtAuthority, {win::SECURITY_LOCAL_SYSTEM_RID});
  return identifier;
}

const SecurityIdentifier& InteractiveSid() {
  static const SecurityIdentifier identifier = SecurityIdentifier::Parse("S-1-5-4");
  return identifier;
}

const SecurityIdentifier& EveryoneSid() {
  // The lambda allows the kind to be set while the object can still be changed; the static it
  // initialises is const.
  static const SecurityIdentifier identifier = [] {
    SecurityIdentifier everyone = FromAuthority(kWorldAuthority, {win::SECURITY_WORLD_RID});
    everyone.SetKindRaw(AccountKind::kUniversalGroup);
    return everyone;
  }();
  return identifier;
}

SecurityIdentifier TokenUserSid() {
  return FromToken(win::TokenUser);
}

// The owner is what new objects get by default, and it can differ from the user: an
// administrator's token may name the Administrators group here.
SecurityIdentifier TokenOwnerSid() {
  return FromToken(win::TokenOwner);
}

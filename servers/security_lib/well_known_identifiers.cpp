#include "servers/security_lib/well_known_identifiers.h"

#include <vector>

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

SecurityIdentifier FromToken(win::TOKEN_INFORMATION_CLASS information) {
  win::HANDLE token = nullptr;
  if (!win::OpenThreadToken(win::GetCurrentThread(), win::TOKEN_QUERY, win::TRUE, &token) &&
      !win::OpenProcessToken(win::GetCurrentProcess(), win::TOKEN_QUERY, &token))
    return SecurityIdentifier();
  std::vector<win::BYTE> buffer(80);
  win::DWORD needed = 0;
  bool read = win::GetTokenInformation(token, information, buffer.data(),
                                       static_cast<win::DWORD>(buffer.size()), &needed);
  if (!read && win::GetLastError() == win::ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(needed);
    read = win::GetTokenInformation(token, information, buffer.data(), needed, &needed);
  }
  win::CloseHandle(token);
  if (!read)
    return SecurityIdentifier();
  // TOKEN_USER and TOKEN_OWNER both begin with the SID's address.
  return SecurityIdentifier(*reinterpret_cast<win::PSID*>(buffer.data()));
}

}  // namespace

const SecurityIdentifier& AdministratorAccountSid() {
  static const SecurityIdentifier identifier = DomainAccount(win::DOMAIN_USER_RID_ADMIN);
  return identifier;
}

const SecurityIdentifier& GuestAccountSid() {
  static const SecurityIdentifier identifier = DomainAccount(win::DOMAIN_USER_RID_GUEST);
  return identifier;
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

SecurityIdentifier TokenOwnerSid() {
  return FromToken(win::TokenOwner);
}

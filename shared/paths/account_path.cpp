#include "shared/paths/account_path.h"

#include <vector>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/time/system_information.h"

namespace {

// GetUserNameA or GetComputerNameA into 256 characters, again with the size asked for while the
// buffer is too small.
template <class Call>
std::string ReadName(Call call) {
  std::vector<char> buffer(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    win::DWORD size = static_cast<win::DWORD>(buffer.size());
    if (call(buffer.data(), &size))
      return std::string(buffer.data());
    win::DWORD error = win::GetLastError();
    if ((error != win::ERROR_INSUFFICIENT_BUFFER && error != win::ERROR_BUFFER_OVERFLOW) ||
        size <= buffer.size())
      break;
    buffer.assign(size, '\0');
  }
  return std::string();
}

// A REG_SZ value of a key under HKEY_LOCAL_MACHINE; empty when missing or of another type.
std::string ReadDomain(const char* key_path, const char* value_name) {
  RegistryKey key(std::string("HKEY_LOCAL_MACHINE\\") + key_path);
  if (!key.Open(win::KEY_QUERY_VALUE))
    return std::string();
  auto found = key.FindValue(value_name);
  if (!found.IsValid() || found->GetType() != win::REG_SZ)
    return std::string();
  return found->GetString();
}

}  // namespace

AccountPath::AccountPath(const std::string& domain, const std::string& account) : Path(account) {
  if (!domain.empty())
    SetDomainName(domain);
}

AccountPath AccountPath::CurrentUser() {
  std::string name =
      ReadName([](char* buffer, win::DWORD* size) { return win::GetUserName(buffer, size); });
  std::string domain =
      SystemInformation::Instance().IsWindowsNT()
          ? ReadDomain("Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                       "DefaultDomainName")
          : ReadDomain("System\\CurrentControlSet\\Services\\MSNP32\\NetworkProvider",
                       "AuthenticatingAgent");
  return AccountPath(domain, name);
}

AccountPath AccountPath::CurrentComputer() {
  std::string name =
      ReadName([](char* buffer, win::DWORD* size) { return win::GetComputerName(buffer, size); });
  std::string domain =
      SystemInformation::Instance().IsWindowsNT()
          ? ReadDomain("Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                       "CachePrimaryDomain")
          : ReadDomain("System\\CurrentControlSet\\Services\\VxD\\VNETSUP", "Workgroup");
  return AccountPath(domain, name);
}

std::string AccountPath::GetDomainName() const {
  return HasRemainder() ? GetRoot() : std::string();
}

std::string AccountPath::GetAccountName() const {
  return HasRemainder() ? GetLastComponent() : GetRoot();
}

void AccountPath::SetDomainName(const std::string& domain) {
  std::string account = GetAccountName();
  if (domain.empty()) {
    text_ = account;
    return;
  }
  text_ = domain;
  Append(account);
}

void AccountPath::SetAccountName(const std::string& account) {
  std::string domain = GetDomainName();
  text_ = account;
  if (!domain.empty())
    SetDomainName(domain);
}

bool AccountPath::IsValid() const {
  switch (GetDepth()) {
    case 0:
      return !text_.empty();
    case 1:
      return !GetLastComponent().empty();
    default:
      return false;
  }
}

bool AccountPath::operator==(const AccountPath& other) const {
  if (this == &other)
    return true;
  auto joined = [](const AccountPath& path) {
    return StringUtility::ToUpper(path.GetDomainName() + path.GetSeparator() +
                                  path.GetAccountName());
  };
  return joined(*this) == joined(other);
}

// Account functions: user values for the script, and whether an identifier belongs to another
// domain than the user the process runs as.
#include <cstdio>
#include <string>
#include <vector>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/sid.h"
#include "platform/win/token.h"

using extension::DeleteResult;
using extension::WriteResult;

namespace {

// The value name that starts a user argument ("UserName003").
constexpr size_t kUserNameLength = 11;

// "%NAME%rest" with the variable's value in place; a variable that is not set makes it empty.
std::string ExpandLeadingVariable(const std::string& data) {
  if (data.empty() || data[0] != '%')
    return data;
  size_t close = data.find('%', 1);
  if (close == std::string::npos)
    return data;
  std::string name = data.substr(1, close - 1);
  win::DWORD size = win::GetEnvironmentVariable(name.c_str(), nullptr, 0);
  if (size == 0)
    return "";
  std::string value(size, '\0');
  win::DWORD length = win::GetEnvironmentVariable(name.c_str(), value.data(), size);
  value.resize(length < size ? length : 0);
  return value + data.substr(close + 1);
}

int WriteUser(const char* argument, const std::string& prefix, bool expand) {
  std::string text(argument ? argument : "");
  if (text.empty()) {
    DeleteResult("UserNames");
    return 0;
  }
  if (text.size() < kUserNameLength)
    return 0;
  std::string data = text.substr(kUserNameLength);
  WriteResult("UserNames", prefix + text.substr(0, kUserNameLength),
              expand ? ExpandLeadingVariable(data) : data);
  return 0;
}

// The authority and every sub-authority but the last: the domain the account belongs to.
std::vector<win::BYTE> DomainPart(const std::vector<win::BYTE>& sid) {
  auto* header = reinterpret_cast<const win::SID*>(sid.data());
  size_t count = header->SubAuthorityCount;
  size_t domain_size = 8 + 4 * (count > 0 ? count - 1 : 0);
  std::vector<win::BYTE> domain(sid.begin() + 2, sid.begin() + domain_size);
  return domain;
}

}  // namespace

KYV_SCRIPT_EXPORT int AddUser(const char* argument) {
  return WriteUser(argument, "", false);
}

KYV_SCRIPT_EXPORT int ChangeTokenUserDirectory(const char* argument) {
  return WriteUser(argument, "d", true);
}

// "No" also when either identifier cannot be read: only a proven other domain counts.
KYV_SCRIPT_EXPORT int IsDomainUser(const char* sid_text) {
  std::string text(sid_text ? sid_text : "");
  if (text.empty()) {
    DeleteResult("DomainUsers");
    return 0;
  }
  auto sid = win::SidFromText(text);
  auto token = win::TokenSids();
  bool other_domain = sid && !token.empty() && DomainPart(*sid) != DomainPart(token.front());
  WriteResult("DomainUsers", text, other_domain ? "Yes" : "No");
  return 0;
}

KYV_SCRIPT_EXPORT win::BOOL GetTextualSid(win::PSID sid, char* buffer, win::DWORD* size) {
  if (!sid || !size || !win::IsValidSid(sid))
    return 0;
  const win::SID_IDENTIFIER_AUTHORITY& authority = *win::GetSidIdentifierAuthority(sid);
  win::DWORD count = *win::GetSidSubAuthorityCount(sid);
  win::DWORD needed = 28 + 12 * count;
  if (!buffer || *size < needed) {
    *size = needed;
    win::SetLastError(win::ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const win::BYTE* a = authority.Value;
  std::string text = "S-1-";
  char part[32];
  if (a[0] == 0 && a[1] == 0) {
    unsigned long value =
        (static_cast<unsigned long>(a[2]) << 24) | (a[3] << 16) | (a[4] << 8) | a[5];
    std::snprintf(part, sizeof part, "%lu", value);
  } else {
    std::snprintf(part, sizeof part, "0x%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
  }
  text += part;
  for (win::DWORD i = 0; i < count; ++i) {
    std::snprintf(part, sizeof part, "-%lu",
                  static_cast<unsigned long>(*win::GetSidSubAuthority(sid, i)));
    text += part;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  return 1;
}

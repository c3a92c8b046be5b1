#include "shared/process/security_token.h"

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"
#include "platform/win/token.h"

namespace Talvora {

SecurityToken::SecurityToken() = default;

SecurityToken::~SecurityToken() {
  Close();
}

bool SecurityToken::Open() {
  Close();
  constexpr win::DWORD kAccess = win::TOKEN_ADJUST_PRIVILEGES | win::TOKEN_QUERY;
  if (win::OpenThreadToken(win::GetCurrentThread(), kAccess, win::TRUE, &token_) ||
      win::OpenProcessToken(win::GetCurrentProcess(), kAccess, &token_))
    return true;
  token_ = nullptr;
  return false;
}

bool SecurityToken::SetPrivilege(const char* name, bool enable, bool* was_enabled) {
  if (!token_) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  win::TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  if (!win::LookupPrivilegeValue(nullptr, name, &privileges.Privileges[0].Luid))
    return false;
  privileges.Privileges[0].Attributes = enable ? win::SE_PRIVILEGE_ENABLED : 0;
  win::TOKEN_PRIVILEGES previous{};
  win::DWORD length = 0;
  if (!win::AdjustTokenPrivileges(token_, win::FALSE, &privileges,
                                  was_enabled ? sizeof(previous) : 0,
                                  was_enabled ? &previous : nullptr, &length))
    return false;
  // The call succeeds without assigning a privilege the token does not hold.
  if (win::GetLastError() != win::ERROR_SUCCESS)
    return false;
  if (was_enabled)
    *was_enabled = previous.PrivilegeCount == 1 &&
                   (previous.Privileges[0].Attributes & win::SE_PRIVILEGE_ENABLED) != 0;
  return true;
}

bool SecurityToken::Close() {
  if (!token_)
    return false;
  win::HANDLE token = token_;
  token_ = nullptr;
  return win::CloseHandle(token) != win::FALSE;
}

}  // namespace Talvora

#include "platform/win/token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"

namespace win {
namespace {

void SetText(const char* path, const char* name, const std::string& value, DWORD type) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(value.data()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A machine whose logged-on user "Ann" is (or is not) an administrator.
void AddUser(bool administrator) {
  SetText("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "DefaultUserName", "Ann",
          REG_SZ);
  SetText("SAM", "MachineSid", "S-1-5-21-1-2-3", REG_SZ);
  SetText("SAM\\Users\\Ann", "Sid", "S-1-5-21-1-2-3-1000", REG_SZ);
  SetText("SAM\\Groups\\Administrators", "Members",
          administrator ? std::string("Ann\0", 4) : std::string("Bob\0", 4), REG_MULTI_SZ);
}

DWORD Adjust(const char* privilege, DWORD attributes) {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  EXPECT_TRUE(LookupPrivilegeValue(nullptr, privilege, &privileges.Privileges[0].Luid));
  privileges.Privileges[0].Attributes = attributes;
  SetLastError(12345);
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  DWORD error = GetLastError();
  CloseHandle(token);
  return error;
}

TEST(TokenTest, AdministratorEnablesItsPrivilegesAndNotOthers) {
  testing::TestMachine machine;
  AddUser(true);
  EXPECT_FALSE(IsPrivilegeEnabled(SE_DEBUG_NAME));
  EXPECT_EQ(Adjust(SE_DEBUG_NAME, SE_PRIVILEGE_ENABLED), ERROR_SUCCESS);
  EXPECT_TRUE(IsPrivilegeEnabled(SE_DEBUG_NAME));  // the whole process's token changed
  for (const char* name :
       {SE_BACKUP_NAME, SE_RESTORE_NAME, SE_SHUTDOWN_NAME, SE_TAKE_OWNERSHIP_NAME})
    EXPECT_EQ(Adjust(name, SE_PRIVILEGE_ENABLED), ERROR_SUCCESS) << name;
  EXPECT_EQ(Adjust("SeTcbPrivilege", SE_PRIVILEGE_ENABLED), ERROR_NOT_ALL_ASSIGNED);
  EXPECT_EQ(Adjust(SE_DEBUG_NAME, 0), ERROR_SUCCESS);
  EXPECT_FALSE(IsPrivilegeEnabled(SE_DEBUG_NAME));
}

TEST(TokenTest, OrdinaryUserLacksTheBackupPrivileges) {
  testing::TestMachine machine;
  AddUser(false);
  EXPECT_EQ(Adjust(SE_BACKUP_NAME, SE_PRIVILEGE_ENABLED), ERROR_NOT_ALL_ASSIGNED);
  EXPECT_EQ(Adjust(SE_DEBUG_NAME, SE_PRIVILEGE_ENABLED), ERROR_NOT_ALL_ASSIGNED);
  EXPECT_EQ(Adjust(SE_SHUTDOWN_NAME, SE_PRIVILEGE_ENABLED), ERROR_SUCCESS);
  LUID luid{};
  EXPECT_FALSE(LookupPrivilegeValue(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);
}

TEST(TokenTest, UserAndGroupsComeWithTheirSids) {
  testing::TestMachine machine;
  AddUser(true);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(size);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), size, &size));
  auto* user = reinterpret_cast<TOKEN_USER*>(buffer.data());
  auto* sid = static_cast<const BYTE*>(user->User.Sid);
  // Revision 1, five sub-authorities, authority 5, then 21 1 2 3 1000 little-endian.
  std::vector<BYTE> expected = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0,    0, 1, 0,
                                0, 0, 2, 0, 0, 0, 3, 0, 0,  0, 0xE8, 3, 0, 0};
  EXPECT_EQ(std::vector<BYTE>(sid, sid + expected.size()), expected);

  ASSERT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  buffer.assign(size, 0);
  ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  bool administrators = false;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    auto* group = static_cast<const BYTE*>(groups->Groups[i].Sid);
    // S-1-5-32-544: two sub-authorities, 32 and 544.
    administrators =
        administrators || (group[1] == 2 && group[8] == 32 && group[12] == 0x20 && group[13] == 2);
  }
  EXPECT_TRUE(administrators);
  HANDLE query_only = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &query_only));
  EXPECT_FALSE(AdjustTokenPrivileges(query_only, TRUE, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(query_only);
  CloseHandle(token);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
}

}  // namespace
}  // namespace win

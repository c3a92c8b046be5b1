#include "shared/process/security_token.h"

#include <gtest/gtest.h>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/token.h"

namespace {

using Talvora::SecurityToken;

// The sample machine's user is an administrator: it holds the shutdown privilege, not the
// operating-system one.
TEST(SecurityTokenTest, OpensTheProcessTokenAndSwitchesPrivilegesTheAccountHolds) {
  win::testing::TestMachine machine(machine::MachineTraits{});
  SecurityToken token;
  EXPECT_FALSE(token.SetPrivilege(win::SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);

  // The test thread has no token of its own, so the process's is opened.
  ASSERT_TRUE(token.Open());
  ASSERT_TRUE(token.SetPrivilege(win::SE_SHUTDOWN_NAME, false));
  EXPECT_FALSE(win::IsPrivilegeEnabled(win::SE_SHUTDOWN_NAME));
  EXPECT_TRUE(token.SetPrivilege(win::SE_SHUTDOWN_NAME, true));
  EXPECT_TRUE(win::IsPrivilegeEnabled(win::SE_SHUTDOWN_NAME));
  bool was_enabled = false;
  EXPECT_TRUE(token.SetPrivilege(win::SE_SHUTDOWN_NAME, false, &was_enabled));
  EXPECT_TRUE(was_enabled);
  EXPECT_FALSE(win::IsPrivilegeEnabled(win::SE_SHUTDOWN_NAME));

  // The token call succeeds without assigning a privilege that is not held: that is a failure.
  EXPECT_FALSE(token.SetPrivilege("SeTcbPrivilege", true));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_ALL_ASSIGNED);
  EXPECT_FALSE(win::IsPrivilegeEnabled("SeTcbPrivilege"));
  EXPECT_FALSE(token.SetPrivilege("SeNoSuchPrivilege", true));
}

TEST(SecurityTokenTest, CloseAnswersWhetherATokenWasOpen) {
  win::testing::TestMachine machine(machine::MachineTraits{});
  SecurityToken token;
  EXPECT_FALSE(token.Close());
  ASSERT_TRUE(token.Open());
  ASSERT_TRUE(token.Open());  // the first handle is closed, not leaked
  EXPECT_TRUE(token.IsOpen());
  EXPECT_TRUE(token.Close());
  EXPECT_FALSE(token.IsOpen());
  EXPECT_FALSE(token.Close());
  EXPECT_FALSE(token.SetPrivilege(win::SE_SHUTDOWN_NAME, true));
}

}  // namespace

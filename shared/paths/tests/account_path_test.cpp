#include "shared/paths/account_path.h"

#include <gtest/gtest.h>

#include "platform/machine/machine_setup.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  return traits;
}

void SetText(const char* key_path, const char* name, const char* text, win::DWORD type) {
  RegistryKey key(key_path);
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(RegistryValue(text, name, type)));
}

TEST(AccountPathMachineTest, DomainsOfAnNTMachine) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  EXPECT_EQ(AccountPath::CurrentUser().GetString(), "SALESPC\\Ann");
  EXPECT_EQ(AccountPath::CurrentComputer().GetString(), "SALESPC");
  SetText("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "CachePrimaryDomain",
          "CORP", win::REG_SZ);
  EXPECT_EQ(AccountPath::CurrentComputer().GetString(), "CORP\\SALESPC");
  // Only REG_SZ counts.
  SetText("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "DefaultDomainName",
          "CORP", win::REG_EXPAND_SZ);
  EXPECT_EQ(AccountPath::CurrentUser().GetString(), "Ann");
}

TEST(AccountPathMachineTest, DomainsOfA9xMachine) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWin98));
  EXPECT_EQ(AccountPath::CurrentUser().GetString(), "Ann");
  EXPECT_EQ(AccountPath::CurrentComputer().GetString(), "WORKGROUP\\SALESPC");
  SetText("HKLM\\System\\CurrentControlSet\\Services\\MSNP32\\NetworkProvider",
          "AuthenticatingAgent", "NTDOM", win::REG_SZ);
  EXPECT_EQ(AccountPath::CurrentUser().GetString(), "NTDOM\\Ann");
}

}  // namespace

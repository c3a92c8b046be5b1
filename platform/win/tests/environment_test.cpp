#include "platform/win/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/machine_environment.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

std::string Lookup(const EnvironmentList& list, const std::string& name) {
  for (const auto& [key, value] : list) {
    if (key == name)
      return value;
  }
  return "<missing>";
}

TEST(EnvironmentTest, ProgramsGetTheLogonEnvironment) {
  machine::MachineTraits traits;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  testing::TestMachine machine(traits);
  EnvironmentList list = MachineEnvironment();
  EXPECT_EQ(Lookup(list, "COMPUTERNAME"), "SALESPC");
  EXPECT_EQ(Lookup(list, "USERNAME"), "Ann");
  EXPECT_EQ(Lookup(list, "USERPROFILE"), "C:\\Documents and Settings\\Ann");
  EXPECT_EQ(Lookup(list, "HOMEPATH"), "\\Documents and Settings\\Ann");
  EXPECT_EQ(Lookup(list, "SystemRoot"), "C:\\WINDOWS");
  EXPECT_EQ(Lookup(list, "windir"), "C:\\WINDOWS");
  EXPECT_EQ(Lookup(list, "OS"), "Windows_NT");
  // The user's TEMP replaces the system's; expanded with the user's profile.
  EXPECT_EQ(Lookup(list, "TEMP"), "C:\\Documents and Settings\\Ann\\Local Settings\\Temp");
  EXPECT_EQ(Lookup(list, "Path"), "C:\\WINDOWS\\system32;C:\\WINDOWS");
}

TEST(EnvironmentTest, VariablesAndExpansion) {
  testing::TestMachine machine;
  ASSERT_TRUE(SetEnvironmentVariable("VrnlGreeting", "hello"));
  char buffer[64];
  EXPECT_EQ(GetEnvironmentVariable("VRNLGREETING", buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(GetEnvironmentVariable("VrnlGreeting", buffer, 3), 6u);
  EXPECT_EQ(GetEnvironmentVariable("VrnlMissing", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));

  struct Case {
    const char* source;
    const char* expanded;
  } cases[] = {
      {"%VrnlGreeting%, world", "hello, world"},
      {"%vrnlgreeting%%VRNLGREETING%", "hellohello"},
      {"100% of %VrnlMissing% stays", "100% of %VrnlMissing% stays"},
      {"50%%VrnlGreeting%", "50%hello"},
      {"trailing %", "trailing %"},
  };
  for (const auto& c : cases) {
    DWORD needed = ExpandEnvironmentStrings(c.source, buffer, sizeof buffer);
    EXPECT_EQ(needed, std::string(c.expanded).size() + 1) << c.source;
    EXPECT_STREQ(buffer, c.expanded);
  }
  EXPECT_EQ(ExpandEnvironmentStrings("%VrnlGreeting%", buffer, 2), 6u);

  char* block = GetEnvironmentStrings();
  bool found = false;
  for (const char* entry = block; *entry; entry += std::string(entry).size() + 1)
    found = found || std::string(entry) == "VrnlGreeting=hello";
  FreeEnvironmentStrings(block);
  EXPECT_TRUE(found);
  ASSERT_TRUE(SetEnvironmentVariable("vrnlgreeting", nullptr));
  EXPECT_EQ(GetEnvironmentVariable("VrnlGreeting", buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace win

// winmachine user, group and join, checked through the account calls of another process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/account_store.h"

namespace {

class AccountCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("winmachine_accounts_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    machine_ = dir_ / "m";
    machine::MachineTraits traits;
    traits.user = "Ann";
    machine::CreateMachine(machine_, traits);
    machine::SetCurrentRoot(machine_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The exit status of winmachine COMMAND on the machine, then ARGUMENTS.
  int Run(const std::string& command, const std::string& arguments) {
    std::string line = VRNL_BINARY_DIR "/bin/winmachine " + command + " '" + machine_.string() +
                       "' " + arguments + " >/dev/null 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
  std::filesystem::path machine_;
};

TEST_F(AccountCommandTest, AccountsMadeByTheCommandsAreSeenByTheMachine) {
  struct Step {
    const char* command;
    const char* arguments;
    int status;
  };
  const Step steps[] = {
      {"user", "add Bob --admin --comment 'Second user'", 0},
      {"user", "add bob", 1},  // exists
      {"user", "add 'Bad/Name'", 1},
      {"join", "CONTOSO --dc DC1", 0},
      {"user", "add 'CONTOSO\\carol'", 0},
      {"user", "add 'ELSEWHERE\\dave'", 2},
      {"group", "add 'CONTOSO\\Staff' carol", 0},
      {"group", "add Helpers 'CONTOSO\\Staff' Bob", 0},
      {"group", "add Helpers Nobody", 1},
      {"user", "delete Administrator", 1},
      {"user", "frobnicate Bob", 2},
  };
  for (const auto& step : steps)
    EXPECT_EQ(Run(step.command, step.arguments), step.status)
        << step.command << " " << step.arguments;

  auto bob = win::FindAccountByName("Bob");
  ASSERT_TRUE(bob);
  EXPECT_EQ(win::LocalGroupsOf(*bob, false),
            (std::vector<std::string>{"Administrators", "Users", "Helpers"}));
  auto carol = win::FindAccountByName("CONTOSO\\carol");
  ASSERT_TRUE(carol);
  EXPECT_EQ(win::LocalGroupsOf(*carol, true), std::vector<std::string>{"Helpers"});

  EXPECT_EQ(Run("user", "delete Bob"), 0);
  EXPECT_FALSE(win::FindAccountByName("Bob"));
  EXPECT_EQ(Run("group", "delete Helpers"), 0);
  EXPECT_EQ(Run("group", "list Helpers"), 1);
}

}  // namespace

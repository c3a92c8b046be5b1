// A fresh Windows XP machine (computer WINPC, logged-on administrator Ann) for each test, with the
// process's identifier cache read anew so that no test sees another's accounts.
#ifndef SERVERS_SECURITY_LIB_TESTS_ACCOUNT_MACHINE_H_
#define SERVERS_SECURITY_LIB_TESTS_ACCOUNT_MACHINE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "servers/security_lib/user_accounts.h"

class AccountMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeMachine("Ann"); }
  void TearDown() override { std::filesystem::remove_all(holder_); }

  // Replaces the machine by one whose logged-on user is `user`.
  void MakeMachine(const std::string& user) {
    if (!holder_.empty())
      std::filesystem::remove_all(holder_);
    holder_ = std::filesystem::temp_directory_path() /
              ("vrnl_security_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    std::filesystem::remove_all(holder_);
    std::filesystem::create_directories(holder_);
    machine::MachineTraits traits;
    traits.computer = "WINPC";
    traits.user = user;
    machine::CreateMachine(holder_ / "m", traits);
    machine::SetCurrentRoot(holder_ / "m");
    RefreshSidCache();
  }

  std::filesystem::path c() const { return holder_ / "m" / "drive_c"; }

 private:
  std::filesystem::path holder_;
  // Every machine gets a folder of its own: the process keeps a token per machine folder.
  static inline int count_ = 0;
};

#endif  // SERVERS_SECURITY_LIB_TESTS_ACCOUNT_MACHINE_H_

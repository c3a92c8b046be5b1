// winmachine run: a program of the machine started as Windows starts it, its exit code passed on,
// and a program that outstays the timeout ended.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"

namespace {

constexpr char kHelper[] = "C:\\Program Files\\Test\\Helper.exe";

int Winmachine(const std::string& arguments) {
  const int status =
      std::system((VRNL_BINARY_DIR "/bin/winmachine " + arguments + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RunCommandTest, PassesTheExitCodeOnAndEndsAProgramThatOutstaysTheTimeout) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("winmachine_run_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto machine = dir / "m";
  machine::CreateMachine(machine, machine::MachineTraits{});
  machine::SetCurrentRoot(machine);
  const std::string root = "'" + machine.string() + "' ";
  ASSERT_EQ(Winmachine("program " + root + "'" + kHelper +
                       "' " VRNL_BINARY_DIR "/tests/win_test_helper >/dev/null"),
            0);
  const std::string helper = std::string("'\"") + kHelper + "\" ";

  EXPECT_EQ(Winmachine("run " + root + helper + "exit 7'"), 7);
  EXPECT_EQ(Winmachine("run " + root + "'C:\\Missing.exe'"), 1);
  EXPECT_EQ(Winmachine("run " + root + helper + "exit 0' --timeout soon"), 2);

  // It waits ten seconds for an event nobody sets; the run ends it after one.
  win::HANDLE started = win::CreateEvent(nullptr, win::TRUE, win::FALSE, "HelperStarted");
  EXPECT_EQ(Winmachine("run " + root + helper + "await NeverSet HelperStarted' --timeout 1"), 124);
  win::CloseHandle(started);
  std::filesystem::remove_all(dir);
}

}  // namespace

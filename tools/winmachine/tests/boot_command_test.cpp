// winmachine boot on a machine with a RunOnce entry whose program winmachine program mapped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

void SetValue(const std::string& path, const char* name, const std::string& value) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegSetValueEx(key, name, 0, win::REG_SZ,
                               reinterpret_cast<const win::BYTE*>(value.c_str()),
                               static_cast<win::DWORD>(value.size() + 1)),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
}

int Boot(const std::filesystem::path& machine) {
  std::string command =
      VRNL_BINARY_DIR "/bin/winmachine boot '" + machine.string() + "' >/dev/null";
  return std::system(command.c_str());
}

TEST(BootCommandTest, RunsARunOnceEntryExactlyOnce) {
  auto dir =
      std::filesystem::temp_directory_path() / ("winmachine_boot_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto machine = dir / "m";
  machine::CreateMachine(machine, machine::MachineTraits{});
  machine::SetCurrentRoot(machine);
  const std::string helper = "C:\\Program Files\\Test\\Helper.exe";
  std::string map = VRNL_BINARY_DIR "/bin/winmachine program '" + machine.string() + "' '" +
                    helper + "' " VRNL_BINARY_DIR "/tests/win_test_helper >/dev/null";
  ASSERT_EQ(std::system(map.c_str()), 0);
  auto log = dir / "log.txt";
  SetValue("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "Setup",
           "\"" + helper + "\" append " + log.string() + " once");

  EXPECT_EQ(Boot(machine), 0);
  EXPECT_EQ(Boot(machine), 0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{"once"});
  std::filesystem::remove_all(dir);
}

}  // namespace

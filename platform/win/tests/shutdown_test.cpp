#include "platform/win/shutdown.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/shell_execute.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"
#include "platform/win/token.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

const std::string kHelperHost = VRNL_BINARY_DIR "/tests/win_test_helper";
const std::string kHelper = "C:\\Program Files\\Test\\Helper.exe";

void SetValue(HKEY root, const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetProgramMapping(kHelper, kHelperHost)); }

  std::string Append(const std::string& text) const {
    return "\"" + kHelper + "\" append " + log_.string() + " " + text;
  }

  testing::TestMachine machine_;
  std::filesystem::path log_ = machine_.root() / "log.txt";
};

TEST_F(ShellTest, BootRunsRunOnceEntriesOnceAndRunEntriesEveryTime) {
  const std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  SetValue(HKEY_LOCAL_MACHINE, run_once, "Setup", Append("once"));
  SetValue(HKEY_LOCAL_MACHINE, run_once, "Broken", "\"C:\\Tools\\missing.exe\"");
  SetValue(HKEY_LOCAL_MACHINE, run, "Agent", Append("every"));
  machine_.WriteFile(machine_.c() / "old.txt", "x");
  ASSERT_TRUE(RecordPendingRename("C:\\old.txt", "C:\\new.txt", 0));

  BootReport first = BootMachine();
  EXPECT_EQ(first.renames, 1u);
  EXPECT_TRUE(std::filesystem::exists(machine_.c() / "new.txt"));
  ASSERT_EQ(first.entries.size(), 3u);
  EXPECT_EQ(first.entries[0].name, "Setup");
  EXPECT_EQ(first.entries[0].error, ERROR_SUCCESS);
  EXPECT_EQ(first.entries[1].error, ERROR_PATH_NOT_FOUND);
  BootReport second = BootMachine();
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(second.entries[0].name, "Agent");
  // Run entries are started, not waited for.
  for (int i = 0; i < 200 && Lines(log_).size() < 3; ++i)
    Sleep(10);
  auto lines = Lines(log_);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "once"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "every"), 2);
}

TEST_F(ShellTest, ExitWindowsNeedsTheShutdownPrivilegeAndRecordsTheRequest) {
  // The bare test machine is of the NT family and has no account: its token lacks the privilege.
  EXPECT_FALSE(PendingShutdownRequest());
  SetLastError(0);
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD);
  EXPECT_FALSE(PendingShutdownRequest());

  testing::TestMachine whole{machine::MachineTraits{}};  // its user is an administrator
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(LookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  CloseHandle(token);
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(PendingShutdownRequest(), EWX_REBOOT);
  BootMachine();
  EXPECT_FALSE(PendingShutdownRequest());
}

TEST_F(ShellTest, OpenRunsProgramsAndDocumentsThroughTheirAssociation) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = kHelper.c_str();
  info.lpParameters = "exit 12";
  ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 12u);
  CloseHandle(info.hProcess);

  machine_.WriteFile(machine_.c() / "Docs" / "Plan.vrt", "plan");
  SetValue(HKEY_CLASSES_ROOT, ".vrt", "", "VrntFile");
  SetValue(HKEY_CLASSES_ROOT, "VrntFile\\shell\\open\\command", "",
           "\"" + kHelper + "\" append " + log_.string() + " \"%1\"");
  info.lpFile = "c:\\docs\\plan.vrt";
  info.lpParameters = nullptr;
  ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  EXPECT_EQ(Lines(log_), std::vector<std::string>{"C:\\Docs\\Plan.vrt"});

  machine_.WriteFile(machine_.c() / "Docs" / "Notes.zzz", "notes");
  EXPECT_EQ(reinterpret_cast<INT_PTR>(
                ShellExecute(nullptr, "open", "C:\\Docs\\Notes.zzz", nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(
                ShellExecute(nullptr, nullptr, "C:\\Docs\\Missing.vrt", nullptr, nullptr, 1)),
            SE_ERR_FNF);
}

}  // namespace
}  // namespace win

#include "platform/win/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/paths.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/toolhelp.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"

namespace win {
namespace {

const std::string kHelperHost = VRNL_BINARY_DIR "/tests/win_test_helper";
const std::string kHelper = "C:\\Program Files\\Test\\Helper.exe";

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetProgramMapping(kHelper, kHelperHost)); }

  // Starts the helper with `arguments`; the process handle, or null.
  HANDLE Start(const std::string& arguments, DWORD* pid = nullptr) {
    std::string line = "\"" + kHelper + "\" " + arguments;
    PROCESS_INFORMATION info{};
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info))
      return nullptr;
    CloseHandle(info.hThread);
    if (pid)
      *pid = info.dwProcessId;
    return info.hProcess;
  }

  DWORD ExitCodeOf(HANDLE process) {
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    CloseHandle(process);
    return code;
  }

  testing::TestMachine machine_;
};

TEST_F(ProcessTest, MappedProgramRunsAndReturnsItsExitCode) {
  HANDLE process = Start("exit 70000");
  ASSERT_NE(process, nullptr) << GetLastError();
  EXPECT_EQ(ExitCodeOf(process), 70000u);
}

TEST_F(ProcessTest, MappedScriptsRunAndWhatCannotRunIsRefused) {
  auto script = machine_.c() / "tool.sh";
  machine_.WriteFile(script, "#!/bin/sh\nexit 7\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  auto text = machine_.c() / "notes.txt";
  machine_.WriteFile(text, "not a program\n");
  std::filesystem::permissions(text, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(IsHostExecutable(script.string()));
  EXPECT_TRUE(IsHostExecutable(kHelperHost));
  EXPECT_FALSE(IsHostExecutable(text.string()));

  ASSERT_TRUE(SetProgramMapping("C:\\Tools\\Tool.exe", script.string()));
  PROCESS_INFORMATION info{};
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  std::string line = "\"C:\\Tools\\Tool.exe\"";
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info))
      << GetLastError();
  CloseHandle(info.hThread);
  EXPECT_EQ(ExitCodeOf(info.hProcess), 7u);
}

TEST_F(ProcessTest, ShortFormOfAMappedPathRunsTheProgram) {
  machine_.WriteFile(machine_.c() / "Program Files" / "other.txt", "x");
  char short_path[MAX_PATH] = {};
  ASSERT_GT(GetShortPathName("C:\\Program Files", short_path, MAX_PATH), 0u);
  std::string line = std::string(short_path) + "\\Test\\Helper.exe exit 4";
  ASSERT_NE(std::string(short_path), "C:\\Program Files");
  PROCESS_INFORMATION info{};
  STARTUPINFO startup{};
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info))
      << GetLastError();
  CloseHandle(info.hThread);
  EXPECT_EQ(ExitCodeOf(info.hProcess), 4u);
}

TEST_F(ProcessTest, SuiteProgramRunsThroughZWithMachineFolderAndArguments) {
  std::string report = (machine_.root() / "report.txt").string();
  std::string program = "Z:" + kHelperHost + ".exe";
  // The report command takes a host file name.
  std::string line = "helper report " + report + " \"two words\" a\\\"b";
  std::string folder_host = (machine_.c() / "Work").string();
  machine_.WriteFile(machine_.c() / "Work" / "x.txt", "x");
  PROCESS_INFORMATION info{};
  STARTUPINFO startup{};
  ASSERT_TRUE(CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            "C:\\Work", &startup, &info))
      << GetLastError();
  CloseHandle(info.hThread);
  EXPECT_EQ(ExitCodeOf(info.hProcess), 0u);
  std::ifstream in(report);
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);)
    lines.push_back(text);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], machine_.root().string());
  EXPECT_EQ(lines[1], std::filesystem::canonical(folder_host).string());
  std::string image = program;
  std::replace(image.begin(), image.end(), '/', '\\');
  EXPECT_EQ(lines[2], image);
  EXPECT_EQ(lines[3], "two words");
  EXPECT_EQ(lines[4], "a\"b");
}

TEST_F(ProcessTest, TargetsThatAreNotProgramsOfThisSuiteAreRefused) {
  machine_.WriteFile(machine_.c() / "Tools" / "notepad.exe", "MZ a Windows program");
  struct Case {
    std::string target;
    DWORD error;
  } cases[] = {
      {"C:\\Tools\\notepad.exe", ERROR_BAD_EXE_FORMAT},
      {"Z:\\bin\\sh", ERROR_BAD_EXE_FORMAT},
      {"C:\\Tools\\missing.exe", ERROR_FILE_NOT_FOUND},
      {"C:\\NoFolder\\missing.exe", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& test : cases) {
    std::string line = "\"" + test.target + "\"";
    PROCESS_INFORMATION info{};
    SetLastError(0);
    EXPECT_FALSE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &info))
        << test.target;
    EXPECT_EQ(GetLastError(), test.error) << test.target;
  }
  DWORD type = 99;
  EXPECT_TRUE(GetBinaryType("C:\\Tools\\notepad.exe", &type));
  EXPECT_EQ(type, SCS_DOS_BINARY);
  EXPECT_TRUE(GetBinaryType(kHelper.c_str(), &type));
  EXPECT_EQ(type, SCS_32BIT_BINARY);
  machine_.WriteFile(machine_.c() / "Tools" / "readme.txt", "text");
  EXPECT_FALSE(GetBinaryType("C:\\Tools\\readme.txt", &type));
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(ProcessTest, RunningProcessIsListedOpenedAndTerminated) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, "vrnl-never-set");
  DWORD pid = 0;
  HANDLE process = Start("wait vrnl-never-set", &pid);
  ASSERT_NE(process, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found_child = false;
  bool found_self = false;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) {
      found_child = true;
      EXPECT_EQ(std::string(entry.szExeFile), kHelper);
      EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId());
    }
    found_self = found_self || entry.th32ProcessID == GetCurrentProcessId();
  }
  EXPECT_TRUE(found_child);
  EXPECT_TRUE(found_self);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);

  HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(GetProcessId(opened), pid);
  EXPECT_TRUE(TerminateProcess(opened, 1234));
  EXPECT_EQ(ExitCodeOf(process), 1234u);
  EXPECT_EQ(WaitForSingleObject(opened, 5000), WAIT_OBJECT_0);
  CloseHandle(opened);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(event);
}

TEST_F(ProcessTest, AProcessStartedOutsideIsListedOnceItUsesTheMachine) {
  // Started by the host, not through CreateProcess: it is listed from the moment it opens the
  // machine's objects.
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, "vrnl-outside-ready");
  std::string machine = "VRNL_MACHINE=" + machine_.root().string();
  char* env[] = {machine.data(), nullptr};
  char* argv[] = {const_cast<char*>(kHelperHost.c_str()), const_cast<char*>("hold"),
                  const_cast<char*>("vrnl-outside-mutex"), const_cast<char*>("vrnl-outside-ready"),
                  nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, kHelperHost.c_str(), nullptr, nullptr, argv, env), 0);
  EXPECT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool listed = false;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    listed = listed || entry.th32ProcessID == static_cast<DWORD>(child);
  CloseHandle(snapshot);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  CloseHandle(ready);
  EXPECT_TRUE(listed);
}

TEST_F(ProcessTest, NamedEventsReleaseWaitersInOtherProcesses) {
  HANDLE go = CreateEvent(nullptr, FALSE, FALSE, "vrnl-go");
  HANDLE waiter = Start("wait vrnl-go");
  ASSERT_NE(waiter, nullptr);
  EXPECT_EQ(WaitForSingleObject(waiter, 100), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(go));
  EXPECT_EQ(ExitCodeOf(waiter), 0u);

  HANDLE events[2] = {CreateEvent(nullptr, TRUE, FALSE, "vrnl-first"),
                      CreateEvent(nullptr, TRUE, FALSE, "vrnl-second")};
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ExitCodeOf(Start("signal vrnl-first")), 0u);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 50), WAIT_TIMEOUT);
  HANDLE signaller = Start("signal vrnl-second");
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 10000), WAIT_OBJECT_0);
  ExitCodeOf(signaller);
  for (HANDLE handle : {go, events[0], events[1]})
    CloseHandle(handle);
}

TEST_F(ProcessTest, NamedMutexOfAKilledProcessIsAbandoned) {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, "vrnl-holding");
  HANDLE holder = Start("hold vrnl-mutex vrnl-holding");
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  HANDLE mutex = CreateMutex(nullptr, FALSE, "vrnl-mutex");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(holder, 1));
  EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  ExitCodeOf(holder);
  CloseHandle(mutex);
  CloseHandle(ready);
}

BOOL CollectWindow(HWND hwnd, LPARAM lparam) {
  reinterpret_cast<std::vector<HWND>*>(lparam)->push_back(hwnd);
  return TRUE;
}

TEST_F(ProcessTest, WindowsOfOtherProcessesAreFoundAndAskedToEndTheSession) {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, "vrnl-window-ready");
  DWORD pid = 0;
  HANDLE owner = Start("window \"Shell Window\" vrnl-window-ready 1", &pid);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  HWND hwnd = FindWindow("vrnltesttop", "shell window");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  DWORD process = 0;
  EXPECT_NE(GetWindowThreadProcessId(hwnd, &process), 0u);
  EXPECT_EQ(process, pid);
  std::vector<HWND> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  EXPECT_NE(std::find(windows.begin(), windows.end(), hwnd), windows.end());
  char title[32];
  EXPECT_EQ(GetWindowText(hwnd, title, sizeof title), 12);
  EXPECT_EQ(SendMessage(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
  EXPECT_EQ(SendMessage(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
  SendMessage(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCodeOf(owner), 5u);
  EXPECT_FALSE(IsWindow(hwnd));
  CloseHandle(ready);
}

TEST_F(ProcessTest, WindowOfAnotherMachineIsNotFound) {
  testing::TestMachine other;  // now the current machine
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, "vrnl-other-ready");
  ASSERT_TRUE(SetProgramMapping(kHelper, kHelperHost));
  HANDLE owner = Start("window \"Other Machine\" vrnl-other-ready 1");
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  HWND hwnd = FindWindow(nullptr, "Other Machine");
  ASSERT_NE(hwnd, nullptr);
  machine::SetCurrentRoot(machine_.root());
  EXPECT_EQ(FindWindow(nullptr, "Other Machine"), nullptr);
  machine::SetCurrentRoot(other.root());
  EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
  EXPECT_EQ(ExitCodeOf(owner), 5u);
  CloseHandle(ready);
}

TEST(NoMachineTest, EveryCallThatNeedsTheMachineFailsWithOneError) {
  // A process whose VRNL_MACHINE names a folder that is not a machine root: nothing throws or
  // aborts, and nothing answers from the host instead.
  auto empty =
      std::filesystem::temp_directory_path() / ("no_machine_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  std::string command = "VRNL_MACHINE='" + empty.string() + "' " + kHelperHost + " no-machine";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe))
    output += buffer;
  EXPECT_EQ(::pclose(pipe), 0) << output;
  std::filesystem::remove_all(empty);
  std::istringstream lines(output);
  std::string name, outcome;
  unsigned error = 0;
  int calls = 0;
  while (lines >> name >> outcome >> error) {
    ++calls;
    EXPECT_EQ(outcome, "failed") << name;
    EXPECT_EQ(error, ERROR_NOT_READY) << name;
  }
  EXPECT_EQ(calls, 11) << output;
}

TEST(CommandLineTest, SplitsAsWindowsProgramsDo) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" /s", {"C:\\Program Files\\x.exe", "/s"}},
      {"a\\\\\"b c\" d", {"a\\b c", "d"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\b \"\"", {"a\\b", ""}},
      {"", {}},
  };
  for (const auto& test : cases)
    EXPECT_EQ(CommandLineToArgs(test.line), test.words) << test.line;
}

}  // namespace
}  // namespace win

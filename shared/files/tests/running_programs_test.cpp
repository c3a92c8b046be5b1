#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"
#include "shared/files/running_process.h"
#include "shared/files/shell_access.h"

namespace {

const std::string kHelperHost = VRNL_BINARY_DIR "/tests/win_test_helper";
const std::string kHelper = "C:\\Programs\\VrnlHelper.exe";

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  return traits;
}

// Starts `program` (the helper under a Windows name) showing a window titled `title` that answers
// `answer` to the end of the session.
void StartWindow(const std::string& program, const std::string& title, int answer) {
  ASSERT_TRUE(win::SetProgramMapping(program, kHelperHost));
  std::string event = "vrnl-ready-" + title;
  win::HANDLE ready = win::CreateEvent(nullptr, win::TRUE, win::FALSE, event.c_str());
  ShellAccess started(FilePath(program),
                      "window " + title + " " + event + " " + std::to_string(answer));
  EXPECT_TRUE(started.Execute());
  EXPECT_EQ(win::WaitForSingleObject(ready, 10000), win::WAIT_OBJECT_0);
  win::CloseHandle(ready);
}

void WaitUntilEnded(RunningProcess& process) {
  for (int i = 0; i < 100 && process.IsRunning(); ++i)
    win::Sleep(50);
  EXPECT_FALSE(process.IsRunning());
}

class RunningProgramsTest : public ::testing::Test {
 protected:
  RunningProgramsTest() : machine_(TraitsOf(machine::OsVersion::kWinXp)) {}
  void SetUp() override {
    std::filesystem::create_directories(machine_.c() / "Programs");
    ASSERT_TRUE(win::SetProgramMapping(kHelper, kHelperHost));
  }

  void StartWindow(const std::string& title, int answer) { ::StartWindow(kHelper, title, answer); }

  win::testing::TestMachine machine_;
};

TEST_F(RunningProgramsTest, ShellAccessRunsAProgramAndReadsItsExitCode) {
  ShellAccess program(FilePath(kHelper), "exit 42");
  EXPECT_TRUE(program.IsFinished());  // nothing started yet
  ASSERT_TRUE(program.Execute());
  program.Wait();
  EXPECT_TRUE(program.IsFinished());
  EXPECT_EQ(program.GetExitCode(), 42u);

  ShellAccess missing(FilePath("C:\\Programs\\none.exe"), "");
  EXPECT_FALSE(missing.Execute());
  EXPECT_FALSE(missing.Terminate());
}

TEST_F(RunningProgramsTest, ShellAccessCallsAOneTextExportOfAnExtensionLibrary) {
  FilePath library("Z:" VRNL_BINARY_DIR "/tests/TestExt.dll");
  ShellAccess call(library, "TextLength", "twelve chars");
  ASSERT_TRUE(call.Execute());
  EXPECT_EQ(call.GetExitCode(), 12u);
  // A missing function leaves the result and still answers true.
  call.SetFunction("NoSuchFunction", "x");
  EXPECT_TRUE(call.Execute());
  EXPECT_EQ(call.GetExitCode(), 12u);
  EXPECT_EQ(std::string(ShellAccess::kSetCurrentUserKey), "SetCurrentUserKey");
  ShellAccess none(FilePath("C:\\none.dll"), "TextLength", "x");
  EXPECT_FALSE(none.Execute());
}

TEST_F(RunningProgramsTest, RunningProcessFindsByNameAndClosesItsWindows) {
  StartWindow("Agrees", 1);
  RunningProcess process("vrnlhelper.EXE");
  ASSERT_TRUE(process.IsFound());
  EXPECT_TRUE(process.IsRunning());
  ASSERT_EQ(process.GetWindows().size(), 1u);
  std::vector<std::pair<win::LRESULT, bool>> calls;
  EXPECT_TRUE(process.CloseWindows(
      RunningProcess::kLogOff | RunningProcess::kCloseAfterEnd,
      [&](win::HWND, win::LRESULT answer, bool asked) { calls.emplace_back(answer, asked); }));
  EXPECT_EQ(calls, (std::vector<std::pair<win::LRESULT, bool>>{{0, false}, {1, true}}));
  WaitUntilEnded(process);

  RunningProcess nothing("nothing.exe");
  EXPECT_FALSE(nothing.IsFound());
  EXPECT_FALSE(nothing.IsRunning());
}

TEST_F(RunningProgramsTest, ARefusedSessionEndIsBusyUnlessToldToGoOn) {
  StartWindow("Refuses", 0);
  RunningProcess process("VrnlHelper.exe");
  ASSERT_TRUE(process.IsFound());
  win::SetLastError(0);
  EXPECT_FALSE(process.Close(0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_BUSY);
  EXPECT_TRUE(process.IsRunning());
  EXPECT_TRUE(process.CloseWindows(RunningProcess::kContinueOnRefusal));
  EXPECT_TRUE(process.Close(RunningProcess::kContinueOnRefusal));
  WaitUntilEnded(process);
}

TEST_F(RunningProgramsTest, AProgramThatEndedOnTheSessionEndIsClosed) {
  StartWindow("Agrees", 1);
  RunningProcess process("VrnlHelper.exe");
  ASSERT_TRUE(process.IsFound());
  // The program ends on the end of the session before it could be ended.
  EXPECT_TRUE(process.CloseWindows(RunningProcess::kCloseAfterEnd));
  WaitUntilEnded(process);
  EXPECT_TRUE(process.Close(RunningProcess::kContinueOnRefusal));
  RunningProcess nothing("nothing.exe");
  EXPECT_FALSE(nothing.Close(RunningProcess::kContinueOnRefusal));
}

// NT finds programs through the performance data, whose "Process" object also lists the idle
// process (id 0, found but not opened); 9x walks the tool-help snapshot, which does not list it.
// NT 4 and Windows 2000 keep 15 characters of a long name, so it is searched by those.
TEST(RunningProcessSearchTest, EachPlatformFindsProgramsThroughItsOwnTable) {
  const std::string kLong = "C:\\Programs\\VrnlLongHelperName.exe";  // 22 characters
  const struct {
    machine::OsVersion os;
    const std::string& program;
    bool lists_idle;
  } cases[] = {
      {machine::OsVersion::kWinXp, kHelper, true}, {machine::OsVersion::kWinXp, kLong, true},
      {machine::OsVersion::kNt4, kHelper, true},   {machine::OsVersion::kNt4, kLong, true},
      {machine::OsVersion::kWin2000, kLong, true}, {machine::OsVersion::kWin98, kLong, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " on " + std::string(machine::OsShortName(c.os)));
    win::testing::TestMachine machine(TraitsOf(c.os));
    std::filesystem::create_directories(machine.c() / "Programs");
    StartWindow(c.program, "Search", 1);
    RunningProcess process(FilePath(c.program).GetLastComponent());
    ASSERT_TRUE(process.IsFound());
    EXPECT_GT(process.GetProcessId(), 0);
    EXPECT_TRUE(process.IsRunning());
    EXPECT_EQ(process.GetWindows().size(), 1u);

    RunningProcess idle("IDLE.exe");
    EXPECT_EQ(idle.IsFound(), c.lists_idle);
    EXPECT_EQ(idle.GetProcessId(), c.lists_idle ? -2 : 0);
    EXPECT_FALSE(idle.IsRunning());

    EXPECT_TRUE(process.Close(RunningProcess::kContinueOnRefusal));
    WaitUntilEnded(process);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

class RunningProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(machine_.c() / "Programs");
    ASSERT_TRUE(win::SetProgramMapping(kHelper, kHelperHost));
  }

  // Starts the helper showing a window titled `title` that answers `answer` to the end of the
  // session.
  void StartWindow(const std::string& title, int answer) {
    std::string event = "vrnl-ready-" + title;
    win::HANDLE ready = win::CreateEvent(nullptr, win::TRUE, win::FALSE, event.c_str());
    ShellAccess program(FilePath(kHelper),
                        "window " + title + " " + event + " " + std::to_string(answer));
    EXPECT_TRUE(program.Execute());
    EXPECT_EQ(win::WaitForSingleObject(ready, 10000), win::WAIT_OBJECT_0);
    win::CloseHandle(ready);
  }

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
  for (int i = 0; i < 100 && process.IsRunning(); ++i)
    win::Sleep(50);
  EXPECT_FALSE(process.IsRunning());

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
  for (int i = 0; i < 100 && process.IsRunning(); ++i)
    win::Sleep(50);
  EXPECT_FALSE(process.IsRunning());
}

}  // namespace

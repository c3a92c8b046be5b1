// Self-extracting files started as Windows starts them: each run is the installed ExtractorShell
// in a process of its own on a sample XP machine, with the test programs of the run list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deploy/shell/tests/sfx_machine.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/files/running_process.h"

namespace extractorshell_testing {
namespace {

constexpr char kDesktopFile[] = "C:\\Documents and Settings\\Ann\\Desktop\\Move.exe";

// Adds named events to the machine fixture: a test makes them before the shell starts, the test
// programs find them by name, and TearDown sets them all so that nothing is left waiting.
class ExtractorShellProcessTest : public SfxMachineTest {
 protected:
  void TearDown() override {
    // The stub keeps running for up to a minute after its step unless this event is set. The stub
    // creates it, so it is missing in tests without one.
    if (win::HANDLE release =
            win::OpenEvent(win::EVENT_MODIFY_STATE, win::FALSE, "LibInstallerStubRelease")) {
      win::SetEvent(release);
      win::CloseHandle(release);
    }
    for (win::HANDLE event : events_) {
      win::SetEvent(event);
      win::CloseHandle(event);
    }
    SfxMachineTest::TearDown();
  }

  // A manual-reset event of the machine, not set (also when it existed); the test programs look for
  // them by name.
  win::HANDLE MakeEvent(const std::string& name) {
    win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, name.c_str());
    // A name already in use gives back the existing event in its old state. In a loop,
    // "recorderRunning" may still be set from the case before, and a wait on it would return too
    // early.
    win::ResetEvent(event);
    events_.push_back(event);
    return event;
  }

  // Until the running shell lets go of its instance mutex.
  static void WaitForShellToEnd() {
    win::HANDLE mutex =
        win::OpenMutex(win::SYNCHRONIZE, win::FALSE, "76A07FE1-75EB-4073-8BF4-3C712AEF0341");
    if (!mutex)
      return;
    const win::DWORD waited = win::WaitForSingleObject(mutex, win::INFINITE);
    // Both results make this thread the owner, the second when the shell ended without releasing,
    // so the mutex has to be given back.
    if (waited == win::WAIT_OBJECT_0 || waited == win::WAIT_ABANDONED_0)
      win::ReleaseMutex(mutex);
    win::CloseHandle(mutex);
  }

  // For step 2 this gives the quoted program path, then /SFXRunOnce2 and /SFXTemp with the quoted
  // folder. Steps count from 0.
  static std::string ResumeCommand(int step, const std::string& folder) {
    return "\"" + std::string(kDesktopFile) + "\" /SFXRunOnce" + std::to_string(step) +
           " /SFXTemp \"" + folder + "\"";
  }

  // The handles stay open until TearDown, which keeps the named events in existence between the
  // programs that open them.
  std::vector<win::HANDLE> events_;
};

TEST_F(ExtractorShellProcessTest, ExtractsRunsEveryStepInTheFolderAndRemovesIt) {
  BuildSfx(kDesktopFile, ThreeSteps());
  EXPECT_EQ(Run(kDesktopFile, ""), 0u);

  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& record : records)
    ASSERT_EQ(record.size(), 4u);
  const std::string folder = records[0][2];
  EXPECT_TRUE(folder.starts_with(std::string(kTempFolder) + "\\Extract")) << folder;
  // The installer step resumes at itself; the others at the next step; none after the last.
  EXPECT_EQ(records[0][0], "installer");
  EXPECT_EQ(records[0][3], ResumeCommand(0, folder));
  EXPECT_EQ(records[1][0], "recorder");
  EXPECT_EQ(records[1][1],
            "\"" + folder + "\\recorder.exe\" " + kDesktopFile + " " + folder + " C:\\WINDOWS");
  EXPECT_EQ(records[1][2], folder);
  // The recorder is step 1 yet already sees step 2 as the resume point, so a restart during it
  // does not run it again.
  EXPECT_EQ(records[1][3], ResumeCommand(2, folder));
  EXPECT_EQ(records[2][1], "\"" + folder + "\\Apply\\apply.exe\" /A \"" + kDesktopFile + "\"");
  EXPECT_EQ(records[2][3], "-");

  // The installer's step ended at its signal: the stub is still running.
  EXPECT_TRUE(RunningProcess("Setup.exe").IsRunning());
  EXPECT_EQ(RunOnceValue("PickupSFX"), "-");
  EXPECT_EQ(RunOnceValue("CleanupSFX"), "-");
  EXPECT_TRUE(ExtractionFolders().empty());
}

TEST_F(ExtractorShellProcessTest, AfterARestartTheListResumesInTheSameFolder) {
  struct Case {
    const char* ended_in;  // the test program the shell is ended under
    std::vector<std::string> run_after_boot;
  };
  // Under the recorder the resume point is step 2, which leaves one program to run; under the
  // installer it is step 0, so all three run. The last one, apply.exe, also reports itself as
  // "recorder".
  const Case cases[] = {
      {"recorder", {"recorder"}},
      {"installer", {"installer", "recorder", "recorder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ended_in);
    std::filesystem::remove(HostOf("C:\\recorder.txt"));
    BuildSfx(kDesktopFile, ThreeSteps());
    win::HANDLE running = MakeEvent(std::string(c.ended_in) + "Running");
    win::HANDLE hold = MakeEvent(std::string(c.ended_in) + "Hold");
    win::HANDLE shell = Start(kDesktopFile, "");
    ASSERT_TRUE(shell);
    // The event is set after the record is written, so from here on the record exists and the
    // program is held with its resume point stored.
    ASSERT_EQ(win::WaitForSingleObject(running, 60000), win::WAIT_OBJECT_0);
    win::TerminateProcess(shell, 1);
    // The shell must be gone before the hold is lifted, or it could go on to the next step.
    win::WaitForSingleObject(shell, win::INFINITE);
    win::CloseHandle(shell);
    // Being manual-reset, the event stays set, so the programs run after the boot are not held by
    // it.
    win::SetEvent(hold);
    // Ended under the recorder there are 2 records before and 2 + 1 = 3 after the boot; under the
    // installer 1 and 1 + 3 = 4.
    const std::size_t before = Records().size();
    const std::string folder = Records().front()[2];

    ASSERT_EQ(Boot(), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), before + c.run_after_boot.size());
    for (std::size_t i = 0; i < c.run_after_boot.size(); ++i) {
      EXPECT_EQ(records[before + i][0], c.run_after_boot[i]);
      EXPECT_EQ(records[before + i][2], folder);
    }
    EXPECT_EQ(records.back()[1],
              "\"" + folder + "\\Apply\\apply.exe\" /A \"" + kDesktopFile + "\"");
    EXPECT_EQ(RunOnceValue("PickupSFX"), "-");
    EXPECT_EQ(RunOnceValue("CleanupSFX"), "-");
    EXPECT_TRUE(ExtractionFolders().empty());
  }
}

TEST_F(ExtractorShellProcessTest, FromRemovableMediaItRestartsFromACopyAndReadsTheMedium) {
  struct Case {
    const char* type;
    bool copied;
  };
  const Case cases[] = {{"cdrom", true}, {"removable", true}, {"network", false}, {"fixed", false}};
  const std::filesystem::path medium = dir_ / "medium";
  std::filesystem::create_directories(medium);
  SfxContents contents;
  contents.files = {{"recorder.exe", "sfx_recorder", ""}};
  contents.programs = {"recorder.exe"};
  contents.arguments = {"%ThisFile% /q"};
  const std::string copy = std::string(kTempFolder) + "\\_CopyMove.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::filesystem::remove(HostOf("C:\\recorder.txt"));
    // A copy left by the "removable" case would make the "network" case fail its check that no
    // copy exists.
    std::filesystem::remove(HostOf(copy));
    ASSERT_EQ(Winmachine("drive '" + dir_.string() + "' D: --type " + c.type + " --target '" +
                         medium.string() + "'"),
              0);
    BuildSfx("D:\\Move.exe", contents);
    win::HANDLE running = MakeEvent("recorderRunning");
    // With a copy this returns while the copy may still be at work, hence the waits below.
    EXPECT_EQ(Run("D:\\Move.exe", "/x"), 0u);
    if (c.copied) {
      // The copy holds the instance mutex from before its programs run until it ends.
      ASSERT_EQ(win::WaitForSingleObject(running, 60000), win::WAIT_OBJECT_0);
      WaitForShellToEnd();
    }

    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    // What follows the restart switch's value is passed on as it stands, blank included.
    EXPECT_TRUE(records[0][1].ends_with(c.copied ? " D:\\Move.exe /q  /x" : " D:\\Move.exe /q /x"))
        << records[0][1];
    EXPECT_EQ(std::filesystem::exists(HostOf(copy)), c.copied);
    if (c.copied) {
      EXPECT_EQ(std::filesystem::file_size(HostOf(copy)), 405604u);
    }
  }
}

TEST_F(ExtractorShellProcessTest, StepsThatNeverSignalOrNeverStart) {
  struct Case {
    const char* name;
    std::vector<std::string> programs;
    win::DWORD exit_code;
  };
  const Case cases[] = {
      // The library installer ends without signalling: its end ends the step.
      {"installer without signal", {kLibraryInstaller, "recorder.exe"}, 0},
      {"missing program", {"missing.exe", "recorder.exe"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(HostOf("C:\\recorder.txt"));
    SfxContents contents;
    // The recorder program stands in under the installer's name; it never calls SignalCompletion.
    contents.files = {{kLibraryInstaller, "sfx_recorder", ""},
                      {"recorder.exe", "sfx_recorder", ""}};
    contents.programs = c.programs;
    contents.arguments = {"", ""};
    BuildSfx(kDesktopFile, contents);
    // A program that cannot be started changes the exit code to 1 but does not stop the list, so
    // recorder.exe still leaves the last record.
    EXPECT_EQ(Run(kDesktopFile, ""), c.exit_code);
    const auto records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records.back()[1].ends_with("\\recorder.exe\"")) << records.back()[1];
    EXPECT_TRUE(ExtractionFolders().empty());
  }
}

TEST_F(ExtractorShellProcessTest, TheFolderIsLeftToTheNextStartWhenTheLastProgramRunsOn) {
  struct Case {
    const char* os;
    bool leave_last_running;
    bool automatic_cleanup;
    const char* interpreter;  // the start of CleanupSFX
  };
  // Either leaving the last program running or switching automatic clean-up off is enough to keep
  // the folder. The command differs by system: cmd.exe with rmdir on XP and 2000, command.com with
  // deltree on 98.
  const Case cases[] = {
      {"xp", true, true, "C:\\WINDOWS\\system32\\cmd.exe /D /C rmdir /S /Q \""},
      {"xp", false, false, "C:\\WINDOWS\\system32\\cmd.exe /D /C rmdir /S /Q \""},
      {"2000", false, false, "C:\\WINNT\\system32\\cmd.exe /D /C rmdir /S /Q \""},
      {"98", false, false, "C:\\WINDOWS\\command.com /C deltree /Y \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.os) + (c.leave_last_running ? ", last left running" : ""));
    RecreateMachine(c.os);
    SfxContents contents;
    contents.files = {{"recorder.exe", "sfx_recorder", ""}};
    contents.programs = {"recorder.exe"};
    contents.arguments = {""};
    contents.leave_last_running = c.leave_last_running;
    contents.automatic_cleanup = c.automatic_cleanup;
    BuildSfx("C:\\Move.exe", contents);
    win::HANDLE hold = MakeEvent("recorderHold");
    win::HANDLE running = MakeEvent("recorderRunning");
    if (c.leave_last_running) {
      // The shell ends while the recorder still holds.
      EXPECT_EQ(Run("C:\\Move.exe", ""), 0u);
      // The shell may return before the recorder has written anything; this wait makes sure of the
      // record read below.
      EXPECT_EQ(win::WaitForSingleObject(running, 60000), win::WAIT_OBJECT_0);
    } else {
      // Here the shell waits for the recorder, so a hold still in force would delay both by up to
      // a minute.
      win::SetEvent(hold);
      EXPECT_EQ(Run("C:\\Move.exe", ""), 0u);
    }
    win::SetEvent(hold);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const std::string folder = records[0][2];
    EXPECT_TRUE(std::filesystem::is_directory(HostOf(folder)));
    // The interpreter text ends in an opening quote, which the folder and the last quote complete.
    EXPECT_EQ(RunOnceValue("CleanupSFX"), c.interpreter + folder + "\"");

    // The next start of Windows removes it through the command interpreter.
    ASSERT_EQ(Boot(), 0);
    EXPECT_FALSE(std::filesystem::exists(HostOf(folder)));
    EXPECT_EQ(RunOnceValue("CleanupSFX"), "-");
  }
}

}  // namespace
}  // namespace extractorshell_testing

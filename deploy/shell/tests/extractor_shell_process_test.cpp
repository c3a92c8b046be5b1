// Self-extracting files started as Windows starts them: each run is the installed ExtractorShell
// in a process of its own on a sample XP machine, with the test programs of the run list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deploy/shell/tests/sfx_machine.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "shared/files/running_process.h"

namespace extractorshell_testing {
namespace {

constexpr char kDesktopFile[] = "C:\\Documents and Settings\\Ann\\Desktop\\Move.exe";

class ExtractorShellProcessTest : public SfxMachineTest {
 protected:
  void TearDown() override {
    if (win::HANDLE release =
            win::OpenEvent(win::EVENT_MODIFY_STATE, win::FALSE, "LibInstallerStubRelease")) {
      win::SetEvent(release);
      win::CloseHandle(release);
    }
    SfxMachineTest::TearDown();
  }

  static std::string ResumeCommand(int step, const std::string& folder) {
    return "\"" + std::string(kDesktopFile) + "\" /SFXRunOnce" + std::to_string(step) +
           " /SFXTemp \"" + folder + "\"";
  }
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
  EXPECT_EQ(records[1][3], ResumeCommand(2, folder));
  EXPECT_EQ(records[2][1], "\"" + folder + "\\Apply\\apply.exe\" /A \"" + kDesktopFile + "\"");
  EXPECT_EQ(records[2][3], "-");

  // The installer's step ended at its signal: the stub is still running.
  EXPECT_TRUE(RunningProcess("Setup.exe").IsRunning());
  EXPECT_EQ(RunOnceValue("PickupSFX"), "-");
  EXPECT_EQ(RunOnceValue("CleanupSFX"), "-");
  EXPECT_TRUE(ExtractionFolders().empty());
}

}  // namespace
}  // namespace extractorshell_testing

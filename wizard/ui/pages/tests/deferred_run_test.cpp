// A Deferred migration through the wizard's pages against the real engine, one process per
// machine: this program runs itself on source-xp, where the pages write the KYV file, then on
// dest-xp, where "/A" applies it and closing asks for the restart, then there again with "/UNDO".
// Every page shown is saved as a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "platform/com/runtime.h"
#include "platform/ui/app.h"
#include "platform/win/shutdown.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "wizard/core/bag_properties.h"
#include "wizard/ui/pages/file_name_page.h"
#include "wizard/ui/pages/tests/wizard_run_side.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_DEFERRED_RUN_SIDE";
constexpr char kTyped[] = "C:\\Data\\x";
constexpr char kCreated[] = "C:\\Data\\x.exe";
constexpr char kApplied[] = "C:\\x.exe";
// The page's description.
constexpr int kDescription = 3757;

class DeferredRunSide : public pages_testing::WizardRunSide {
 protected:
  DeferredRunSide() : WizardRunSide(kSideVariable, "DeferredRunTest") {}
};

TEST_F(DeferredRunSide, Source) {
  Start("/DEFERRED");
  ASSERT_EQ(ActiveName(), "WelcomePage");
  Shoot();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "MigrationMethodPage");
  Shoot();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "FileNamePage");
  Active()->GetDlgItem(FileNamePage::kNameEdit)->SetWindowText(kTyped);
  Shoot();
  // The folder is made on Yes; the flow's tasks run behind the progress dialog.
  ui::Responder::Instance().AnswerNextBox("does not exist", win::IDYES);
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "MigrationTypePage") << app_->GetTaskRunner().GetMessage();
  EXPECT_EQ(bag_properties::GetText(&app_->GetPropertyBag(), "KYVFileName"), kCreated);
  Shoot();
  Press(GrellPage::kFinishButton);
  ASSERT_EQ(ActiveName(), "ProgressPage");
  Shoot();
  WaitForTheEnd();
  Shoot();
  EXPECT_EQ(wizard_testing::WizardScreen::Shown(),
            std::vector<std::string>{
                "box:The directory \"C:\\Data\" does not exist.\r\nDo you want to create it?"});
}

// Cancelled as soon as it runs, the migration ends on the summary with "Aborted" in the status
// column; the summary does not call it complete.
TEST_F(DeferredRunSide, SourceCancelled) {
  Start("/DEFERRED");
  Press(GrellPage::kNextButton);
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "FileNamePage");
  Active()->GetDlgItem(FileNamePage::kNameEdit)->SetWindowText(kTyped);
  ui::Responder::Instance().AnswerNextBox("does not exist", win::IDYES);
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Press(GrellPage::kNextButton);
  ASSERT_EQ(ActiveName(), "MigrationTypePage") << app_->GetTaskRunner().GetMessage();
  Press(GrellPage::kFinishButton);
  ASSERT_EQ(ActiveName(), "ProgressPage");
  ui::Responder::Instance().AnswerNextBox("stop migration", win::IDYES);
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Press(GrellPage::kFinishButton);
  PumpUntil([this] { return ActiveName() != "ProgressPage"; }, kMigrationWait);
  ASSERT_EQ(ActiveName(), "MigrationEventsPage");
  Shoot();
  EXPECT_EQ(ProgressRow(), "- Aborted");
  EXPECT_TRUE(app_->GetEngineDriver()->GetStatus()->IsCancelled());
  EXPECT_EQ(Text(kDescription), "Information about the migration is available below.");
  ExpectTheEnginesEvents();
}

TEST_F(DeferredRunSide, Destination) {
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Start(std::string("/A ") + kApplied);
  ASSERT_EQ(ActiveName(), "ProgressPage");
  Shoot();
  EXPECT_TRUE(app_->restart_requested);
  WaitForTheEnd();
  ExpectTheEnginesEvents();
  // The sample machines' migration has nothing to report.
  EXPECT_EQ(SummaryRows(), 0);
  Shoot();
  // Closing asks for the restart; Yes keeps it, and the shut-down records it in the machine.
  ui::Responder::Instance().AnswerNextBox("restart", win::IDYES);
  sheet_->SendMessage(win::WM_COMMAND, win::IDCANCEL);
  ui::ProcessPendingEvents();
  EXPECT_EQ(wizard_testing::WizardScreen::Shown(),
            std::vector<std::string>{"box:Do you want to restart?"});
  EXPECT_TRUE(app_->restart_requested);
  ui::SetMainWindow(nullptr);
  sheet_.reset();
  app_->ExitInstance();
  // The shut-down ended COM as the program's does; the fixture's own end still follows.
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  const std::optional<win::UINT> request = win::PendingShutdownRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(*request & win::EWX_REBOOT);
}

TEST_F(DeferredRunSide, Undo) {
  const char* undo_file = std::getenv("VRNL_DEFERRED_RUN_UNDO");
  ASSERT_TRUE(undo_file);
  ui::Responder::Instance().AnswerNextBox("undo?", win::IDYES);
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  ui::Responder::Instance().AnswerNextBox("restart", win::IDNO);
  GrellPreProcessing configuration(std::string("/UNDO \"") + undo_file + "\"",
                                   &app_->GetPropertyBag(), &app_->GetTaskRunner());
  EXPECT_TRUE(configuration.Run()) << app_->GetTaskRunner().GetMessage();
  EXPECT_FALSE(configuration.ShouldShowWizard());
  EXPECT_FALSE(app_->restart_requested);
}

class DeferredRunTest : public pages_testing::WizardRunTest {
 protected:
  DeferredRunTest() : WizardRunTest(kSideVariable, "DeferredRunSide") {}
};

TEST_F(DeferredRunTest, TheWizardWritesTheFileAndAppliesAndUndoesIt) {
  ASSERT_TRUE(MakeWizardMachines("vrnl-deferred-run-"));

  ExpectRan(RunSide(Source(), "Source"));
  const fs::path file = DriveCPath(Source(), kCreated);
  ASSERT_TRUE(fs::exists(file));

  fs::copy_file(file, DriveCPath(Destination(), kApplied));
  ExpectRan(RunSide(Destination(), "Destination"));
  kyvengine_testing::ExpectMigrated(Source(), Destination(), true);

  // The undo file the wizard named for the apply, somewhere on the destination's drive.
  std::string undo;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(Destination() / "drive_c"))
    if (entry.path().filename().string().rfind("Undo ", 0) == 0 &&
        entry.path().extension() == ".exe")
      undo = "C:\\" + fs::relative(entry.path(), Destination() / "drive_c").string();
  ASSERT_FALSE(undo.empty());
  std::replace(undo.begin(), undo.end(), '/', '\\');
  ExpectRan(RunSide(Destination(), "Undo",
                    "VRNL_DEFERRED_RUN_UNDO=" + engine_testing::ShellQuoted(undo)));
  kyvengine_testing::ExpectMigrated(Source(), Destination(), false);
}

TEST_F(DeferredRunTest, ACancelledMigrationEndsAborted) {
  ASSERT_TRUE(MakeWizardMachines("vrnl-deferred-cancel-"));
  ExpectRan(RunSide(Source(), "SourceCancelled"));
}

// The summary lists the events of its own migration: an earlier run's error, left in the
// destination's event log, is not this apply's.
TEST_F(DeferredRunTest, TheSummaryListsOnlyTheEventsOfItsOwnRun) {
  ASSERT_TRUE(MakeWizardMachines("vrnl-deferred-events-"));
  ExpectRan(RunSide(Source(), "Source"));
  fs::copy_file(DriveCPath(Source(), kCreated), DriveCPath(Destination(), kApplied));

  const fs::path log = EngineFolder(Destination()) / "Logs" / "DEST-PC_KYVEvent.log";
  fs::create_directories(log.parent_path());
  const std::string earlier =
      "Varnell Tan Event Log\r\nLog level: Information\r\n\r\nDetails at end of file\r\n\r\n"
      "Events:\r\n"
      "Error\r\nGeneral Exceptions\\C:\\Data\\report.txt\r\nAccess is denied. \r\n\r\n"
      "Error\r\nDate/Time Stamp\r\nFriday, December 18, 2026 9:00:00 AM\r\n\r\n";
  std::ofstream(log, std::ios::binary) << earlier;

  // The destination's side sees no rows on its summary, as on a machine without that log.
  ExpectRan(RunSide(Destination(), "Destination"));
  kyvengine_testing::ExpectMigrated(Source(), Destination(), true);
  // The engine wrote this run into the same log, after the earlier one.
  std::ifstream written(log, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(written), {}};
  EXPECT_GT(text.size(), earlier.size());
  EXPECT_EQ(text.substr(0, earlier.size()), earlier);
}

}  // namespace

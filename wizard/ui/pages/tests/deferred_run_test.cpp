// A Deferred migration through the wizard's pages against the real engine, one process per
// machine: this program runs itself on source-xp, where the pages write the KYV file, then on
// dest-xp, where "/A" applies it and closing asks for the restart, then there again with "/UNDO".
// Every page shown is saved as a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "platform/com/runtime.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "platform/win/shutdown.h"
#include "shared/request/talvora_xml_interface.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "wizard/app/grell_page.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/testing/real_engine_side.h"
#include "wizard/testing/wizard_screen.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/file_name_page.h"
#include "wizard/ui/pages/migration_events_page.h"
#include "wizard/ui/talvora_static_control.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_DEFERRED_RUN_SIDE";
constexpr char kTyped[] = "C:\\Data\\x";
constexpr char kCreated[] = "C:\\Data\\x.exe";
constexpr char kApplied[] = "C:\\x.exe";

class DeferredRunSide : public wizard_testing::RealEngineSideTest {
 protected:
  DeferredRunSide() : RealEngineSideTest(kSideVariable, "DeferredRunTest") {}

  void SetUp() override {
    RealEngineSideTest::SetUp();
    if (!initialized())
      return;
    screen_.Open();
    app_ = std::make_unique<CGrellApp>(kEngineFolder);
  }
  void TearDown() override {
    if (app_) {
      if (sheet_) {
        ui::SetMainWindow(nullptr);
        sheet_.reset();
      }
      app_.reset();
      GrellOptionsManager::ReleaseInstance();
      screen_.Close();
    }
    RealEngineSideTest::TearDown();
  }

  // The start-up configuration of `line`, then the sheet on its first page.
  void Start(const std::string& line) {
    GrellPreProcessing configuration(line, &app_->GetPropertyBag(), &app_->GetTaskRunner());
    ASSERT_TRUE(configuration.Run());
    ASSERT_TRUE(configuration.ShouldShowWizard());
    sheet_ = std::make_unique<GrellSheet>(&app_->GetPropertyBag(), nullptr);
    ui::SetMainWindow(sheet_.get());
    ASSERT_TRUE(sheet_->Create());
  }
  GrellPage* Active() { return dynamic_cast<GrellPage*>(sheet_->GetActivePage()); }
  std::string ActiveName() { return Active() ? Active()->GetName() : std::string(); }
  // The active page saved as the next screenshot.
  void Shoot() { screen_.Shot(sheet_->m_hWnd, std::to_string(++shots_) + "-" + ActiveName()); }
  void Press(int button) {
    ASSERT_TRUE(ui::PressButton(Active()->m_hWnd, button)) << ActiveName() << " " << button;
    ui::ProcessPendingEvents();
  }
  std::string ProgressRow() {
    return sheet_->GetStatusInfo()->GetRowControl(MigrationStatusInfo::kProgressValue)->GetText();
  }
  // The UI thread runs until the migration ended on the summary page (at most five minutes).
  void WaitForTheEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (ActiveName() == "ProgressPage" && std::chrono::steady_clock::now() < deadline) {
      ui::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ActiveName(), "MigrationEventsPage");
    EXPECT_EQ(ProgressRow(), "- Complete");
  }

  // The summary lists the events the engine recorded, one row each, from the engine itself.
  void ExpectTheEnginesEvents() {
    auto* summary = dynamic_cast<MigrationEventsPage*>(Active());
    ASSERT_TRUE(summary);
    const KYVEngineDriverPtr driver = app_->GetEngineDriver();
    EXPECT_EQ(summary->GetEventsList().GetTranslator().Get(), driver->GetXMLInterface().Get());
    std::string reply;
    ASSERT_TRUE(driver->GetEngine()->ProcessXML(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><m:GetEvents xmlns:m=\"http://www.varnelltan.com/KYVEngine/SOAP\"/>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
        &reply));
    int events = 0;
    for (std::size_t at = reply.find("<Event>"); at != std::string::npos;
         at = reply.find("<Event>", at + 1))
      ++events;
    EXPECT_EQ(summary->GetEventsList().CountList(0, ""), events) << reply;
  }

  wizard_testing::WizardScreen screen_;
  std::unique_ptr<CGrellApp> app_;
  std::unique_ptr<GrellSheet> sheet_;
  int shots_ = 0;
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

TEST_F(DeferredRunSide, Destination) {
  wizard_testing::WizardScreen::LeaveNextProgressDialog();
  Start(std::string("/A ") + kApplied);
  ASSERT_EQ(ActiveName(), "ProgressPage");
  Shoot();
  EXPECT_TRUE(app_->restart_requested);
  WaitForTheEnd();
  ExpectTheEnginesEvents();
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

class DeferredRunTest : public engine_testing::SampleMachinesTest {
 protected:
  // This program's side test run on `machine` as the wizard in the engine's folder.
  static engine_testing::ProgramOutcome RunSide(const fs::path& machine,
                                                const std::string& side,
                                                const std::string& environment = std::string()) {
    using engine_testing::ShellQuoted;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return engine_testing::RunShell(
        std::string(kSideVariable) + "=" + side + " " + environment +
        " VRNL_MACHINE=" + ShellQuoted(machine.string()) +
        " VRNL_IMAGE=" + ShellQuoted(std::string(kEngineFolder) + "\\VarnellTanPro.exe") + " " +
        ShellQuoted(self.string()) + " --gtest_filter=DeferredRunSide." + side);
  }
  static void ExpectRan(const engine_testing::ProgramOutcome& outcome) {
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("[  SKIPPED ]"), std::string::npos) << outcome.output;
  }
};

TEST_F(DeferredRunTest, TheWizardWritesTheFileAndAppliesAndUndoesIt) {
  ASSERT_TRUE(MakeMachines("vrnl-deferred-run-"));
  // The program's clips lie beside it, as an installation ships them.
  for (const fs::path& machine : {Source(), Destination()})
    fs::copy(VRNL_BIN_DIR "/Graphics", DriveCPath(machine, kEngineFolder) / "Graphics",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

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

}  // namespace

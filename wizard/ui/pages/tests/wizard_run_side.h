// The wizard's runs against the real engine on the sample machines: a side is the wizard's
// application and sheet in a program on one machine, started from a command line as the
// program starts, which saves every page it shows as a screenshot; the starter makes the
// machines with the program's clips beside it.
#ifndef WIZARD_UI_PAGES_TESTS_WIZARD_RUN_SIDE_H_
#define WIZARD_UI_PAGES_TESTS_WIZARD_RUN_SIDE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/testing/sample_machines.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "shared/request/talvora_xml_interface.h"
#include "wizard/app/grell_page.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/testing/real_engine_side.h"
#include "wizard/testing/wizard_screen.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/migration_events_page.h"
#include "wizard/ui/talvora_static_control.h"

namespace pages_testing {

class WizardRunSide : public wizard_testing::RealEngineSideTest {
 protected:
  // The longest a migration runs, and the longest a side waits for its starter or its peer.
  static constexpr std::chrono::minutes kMigrationWait{5};
  static constexpr std::chrono::minutes kPeerWait{2};

  using RealEngineSideTest::RealEngineSideTest;

  void SetUp() override {
    RealEngineSideTest::SetUp();
    if (!initialized())
      return;
    screen_.Open();
    app_ = std::make_unique<CGrellApp>(engine_testing::kEngineFolder);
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
  // The text of a control of the active page; the wizard's own texts keep theirs in the control.
  std::string Text(int id) {
    mfc::CWnd* item = Active()->GetDlgItem(id);
    if (auto* text = dynamic_cast<TalvoraStaticControl*>(item))
      return text->GetText();
    return item ? item->GetWindowText() : std::string();
  }
  std::string ProgressRow() {
    return sheet_->GetStatusInfo()->GetRowControl(MigrationStatusInfo::kProgressValue)->GetText();
  }

  // The UI thread runs until `done` holds or `limit` passed; whether it holds.
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      ui::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  // The UI thread runs until the starter gives the next instruction; it must be `expected`.
  void AwaitInstruction(const std::string& expected) {
    std::optional<std::string> instruction;
    PumpUntil(
        [&] {
          if (!instruction)
            instruction = starter_.Read(std::chrono::milliseconds(0));
          return instruction.has_value() || starter_.Ended();
        },
        kPeerWait);
    EXPECT_EQ(instruction.value_or("(none)"), expected);
  }
  static void Tell(const std::string& marker) { wizard_testing::StarterLine::Tell(marker); }

  // The UI thread runs until the migration ended on the summary page.
  void WaitForTheEnd() {
    PumpUntil([this] { return ActiveName() != "ProgressPage"; }, kMigrationWait);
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
  // The rows of the summary's list of events.
  int SummaryRows() {
    auto* summary = dynamic_cast<MigrationEventsPage*>(Active());
    return summary ? summary->GetEventsList().CountList(0, "") : -1;
  }

  wizard_testing::WizardScreen screen_;
  std::unique_ptr<CGrellApp> app_;
  std::unique_ptr<GrellSheet> sheet_;
  wizard_testing::StarterLine starter_;
  int shots_ = 0;
};

// The starter of a wizard's run: the sample machines with the program's clips beside it, as an
// installation ships them.
class WizardRunTest : public wizard_testing::RealEngineTest {
 protected:
  using RealEngineTest::RealEngineTest;

  static bool MakeWizardMachines(const std::string& prefix) {
    namespace fs = std::filesystem;
    if (!MakeMachines(prefix))
      return false;
    for (const fs::path& machine : {Source(), Destination()})
      fs::copy(VRNL_BIN_DIR "/Graphics", EngineFolder(machine) / "Graphics",
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return true;
  }
};

}  // namespace pages_testing

#endif  // WIZARD_UI_PAGES_TESTS_WIZARD_RUN_SIDE_H_

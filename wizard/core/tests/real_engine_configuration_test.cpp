// The start-up configuration and its tasks against the real engine, one process per machine: this
// program runs itself on source-xp, where the deferred tasks run and a migration writes the KYV
// file under its default name, then on dest-xp, where "/A" applies that file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/core/tasks/undo_name.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/testing/real_engine_side.h"
#include "wizard/testing/wizard_screen.h"

namespace {

using engine_testing::kEngineFolder;
using wizard_testing::FinishSignal;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_CONFIGURATION_RUN_SIDE";
constexpr char kDefaultKYVFile[] = "C:\\Documents and Settings\\Ann\\Desktop\\SOURCE-PC.exe";
constexpr char kAppliedFile[] = "C:\\SOURCE-PC.exe";

class RealEngineConfigurationSide : public wizard_testing::RealEngineSideTest {
 protected:
  RealEngineConfigurationSide()
      : RealEngineSideTest(kSideVariable, "RealEngineConfigurationTest") {}

  void SetUp() override {
    RealEngineSideTest::SetUp();
    if (initialized())
      screen_.Open();
  }
  void TearDown() override {
    if (initialized()) {
      GrellOptionsManager::ReleaseInstance();
      screen_.Close();
    }
    RealEngineSideTest::TearDown();
  }

  // Runs the configuration of `line` and the tasks it queued, as the wizard's Finish does.
  void Configure(CGrellApp& app, const std::string& line) {
    GrellPreProcessing configuration(line, &app.GetPropertyBag(), &app.GetTaskRunner());
    ASSERT_TRUE(configuration.Run());
    wizard_testing::WizardScreen::LeaveNextProgressDialog();
    ASSERT_TRUE(app.GetTaskRunner().RunTasks(app.GetState(), true, true))
        << app.GetTaskRunner().GetMessage();
    // The tasks ran behind the progress dialog, whose screenshot is kept.
    const std::vector<ui::ShownWindow> shown = ui::Responder::Instance().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, wizard_testing::WizardScreen::kTitle);
    EXPECT_TRUE(std::filesystem::exists(shown[0].screenshot));
  }

  wizard_testing::WizardScreen screen_;
};

TEST_F(RealEngineConfigurationSide, Source) {
  CGrellApp app(kEngineFolder);
  Configure(app, "/DEFERRED");
  EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "KYVFileName"), kDefaultKYVFile);

  // The six options of the deferred tasks reached the engine: a fresh accessor reads them there.
  const KYVEngineDriverPtr driver = app.GetEngineDriver();
  OptionsAccessor engine_options;
  engine_options.SetEngineDriver(driver);
  EXPECT_FALSE(engine_options.GetBoolean("Ignore document extensions?"));
  EXPECT_FALSE(engine_options.GetBoolean("Show Applications for Migration?"));
  EXPECT_EQ(engine_options.GetInteger("Event log level"), 2);
  EXPECT_TRUE(engine_options.GetBoolean("Create Self Extracting KYV File?"));
  EXPECT_TRUE(engine_options.GetBoolean("Self Extracting Automatic Cleanup?"));
  EXPECT_TRUE(engine_options.GetBoolean("Self Extracting Include KYV Library Installer"));

  const StatusPtr status = driver->GetStatus();
  ShareableReferenceCounterPtr<FinishSignal> signal(new FinishSignal);
  std::future<void> finished = signal->Finished();
  DriverStatusEventHandlerPtr watcher(new DriverStatusEventHandler);
  watcher->SetStatus(status);
  watcher->SetHandler(signal);
  ASSERT_TRUE(watcher->Advise());
  ASSERT_TRUE(driver->Send(KYVEngineRequestPackagePtr(new StartMigratingRequest(false))));
  ASSERT_EQ(finished.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  watcher->Detach();
  EXPECT_FALSE(driver->HasError());
}

TEST_F(RealEngineConfigurationSide, Destination) {
  CGrellApp app(kEngineFolder);
  const std::string before = MakeUndoName();
  Configure(app, std::string("/A ") + kAppliedFile);
  const std::string after = MakeUndoName();
  EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "DefaultConfiguration"), "Apply");
  EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "ActivatePage"), "ProgressPage");
  EXPECT_TRUE(app.GetEngineDriver()->IsMigratable());

  OptionsAccessor engine_options;
  engine_options.SetEngineDriver(app.GetEngineDriver());
  const std::string undo_name = engine_options.GetString("Undo log path");
  // "Undo MM-dd-yyyy hh-mm-ss AM|PM Migration.exe", for a time of the run.
  EXPECT_TRUE(before <= undo_name && undo_name <= after)
      << before << " <= " << undo_name << " <= " << after;
}

class RealEngineConfigurationTest : public wizard_testing::RealEngineTest {
 protected:
  RealEngineConfigurationTest() : RealEngineTest(kSideVariable, "RealEngineConfigurationSide") {}
};

TEST_F(RealEngineConfigurationTest, TheDeferredRunsFileAppliesOnTheDestination) {
  RunSourceThenDestination("vrnl-configuration-run-", kDefaultKYVFile, kAppliedFile);
}

}  // namespace

// The start-up configuration and its tasks against the real engine, one process per machine: this
// program runs itself on source-xp, where the deferred tasks run and a migration writes the KYV
// file under its default name, then on dest-xp, where "/A" applies that file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "engine/testing/sample_machines.h"
#include "platform/com/runtime.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/core/tasks/undo_name.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/testing/wizard_screen.h"

namespace {

using engine_testing::kEngineFolder;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_CONFIGURATION_RUN_SIDE";
constexpr char kDefaultKYVFile[] = "C:\\Documents and Settings\\Ann\\Desktop\\SOURCE-PC.exe";
constexpr char kAppliedFile[] = "C:\\SOURCE-PC.exe";

// Signals the end of the status it is advised on.
class FinishSignal : public GenericStatusHandler {
 public:
  void OnFinishChange(bool finished) override {
    if (finished && !signalled_.exchange(true))
      finished_.set_value();
  }
  std::future<void> Finished() { return finished_.get_future(); }

 private:
  std::atomic<bool> signalled_{false};
  std::promise<void> finished_;
};

class RealEngineConfigurationSide : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* side = std::getenv(kSideVariable);
    if (!side ||
        side != std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      GTEST_SKIP() << "runs on a sample machine, started by RealEngineConfigurationTest";
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    initialized_ = true;
    screen_.Open();
  }
  void TearDown() override {
    if (!initialized_)
      return;
    GrellOptionsManager::ReleaseInstance();
    screen_.Close();
    win::CoUninitialize();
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

 private:
  bool initialized_ = false;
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

class RealEngineConfigurationTest : public engine_testing::SampleMachinesTest {
 protected:
  // This program's side test run on `machine` as the wizard in the engine's folder.
  static engine_testing::ProgramOutcome RunSide(const std::filesystem::path& machine,
                                                const std::string& side) {
    using engine_testing::ShellQuoted;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return engine_testing::RunShell(
        std::string(kSideVariable) + "=" + side + " VRNL_MACHINE=" + ShellQuoted(machine.string()) +
        " VRNL_IMAGE=" + ShellQuoted(std::string(kEngineFolder) + "\\VarnellTanPro.exe") + " " +
        ShellQuoted(self.string()) + " --gtest_filter=RealEngineConfigurationSide." + side);
  }
};

TEST_F(RealEngineConfigurationTest, TheDeferredRunsFileAppliesOnTheDestination) {
  ASSERT_TRUE(MakeMachines("vrnl-configuration-run-"));
  const engine_testing::ProgramOutcome source = RunSide(Source(), "Source");
  ASSERT_EQ(source.status, 0) << source.output;
  ASSERT_EQ(source.output.find("[  SKIPPED ]"), std::string::npos) << source.output;
  const std::filesystem::path file = engine_testing::DriveCPath(Source(), kDefaultKYVFile);
  ASSERT_TRUE(std::filesystem::exists(file));

  std::filesystem::copy_file(file, engine_testing::DriveCPath(Destination(), kAppliedFile));
  const engine_testing::ProgramOutcome destination = RunSide(Destination(), "Destination");
  ASSERT_EQ(destination.status, 0) << destination.output;
  EXPECT_EQ(destination.output.find("[  SKIPPED ]"), std::string::npos) << destination.output;
}

}  // namespace

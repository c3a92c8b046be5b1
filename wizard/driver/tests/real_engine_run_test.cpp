// A deferred migration driven by the wizard's drivers and commands against the real engine, one
// process per machine: this program runs itself on source-xp to create the KYV file, then on
// dest-xp to load it and read its summary.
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
#include "wizard/driver/commands/kyv_file_commands.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/requests/migration_requests.h"

namespace {

using engine_testing::kEngineFolder;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_DRIVER_RUN_SIDE";
constexpr char kSourceFile[] = "C:\\Migration\\ann.kyv";
constexpr char kDestinationFile[] = "C:\\ann.kyv";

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

class RealEngineRunSide : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* side = std::getenv(kSideVariable);
    if (!side ||
        side != std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      GTEST_SKIP() << "runs on a sample machine, started by RealEngineRunTest";
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    initialized_ = true;
  }
  void TearDown() override {
    if (initialized_)
      win::CoUninitialize();
  }

 private:
  bool initialized_ = false;
};

TEST_F(RealEngineRunSide, Source) {
  KYVEngineDriverPtr driver(new CreateKYVFileDriver);
  ASSERT_TRUE(driver->GetEngine()->IsValid());
  ASSERT_TRUE(CreateKYVFileDriverCommand(driver, kSourceFile).Execute(true));
  ASSERT_TRUE(LoadTemplateCommand(driver, std::string(kEngineFolder) + "\\ann.qmt").Execute(true));
  ASSERT_TRUE(driver->IsMigratable());

  const StatusPtr status = driver->GetStatus();
  ShareableReferenceCounterPtr<FinishSignal> signal(new FinishSignal);
  std::future<void> finished = signal->Finished();
  DriverStatusEventHandlerPtr watcher(new DriverStatusEventHandler);
  watcher->SetStatus(status);
  watcher->SetHandler(signal);
  ASSERT_TRUE(watcher->Advise());

  ASSERT_TRUE(driver->Send(KYVEngineRequestPackagePtr(new StartMigratingRequest(false))));
  // Read in this order: a run not yet migrating can only be one that has already finished.
  const bool migrating = driver->IsMigrating();
  const bool finished_early = status->IsFinished();
  EXPECT_TRUE(migrating || finished_early);
  EXPECT_TRUE(driver->IsMigrated());

  ASSERT_EQ(finished.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  // The status reads finished once every sink has had the end, the driver's among them.
  while (!status->IsFinished())
    std::this_thread::yield();
  watcher->Detach();
  EXPECT_FALSE(driver->IsMigrating());
  EXPECT_TRUE(driver->IsMigrated());
  EXPECT_FALSE(driver->HasError());
}

TEST_F(RealEngineRunSide, Destination) {
  KYVEngineDriverPtr driver(new ApplyKYVFileDriver);
  ASSERT_TRUE(LoadKYVFileCommand(driver, kDestinationFile, EncryptedString()).Execute(true));
  EXPECT_TRUE(driver->IsMigratable());
  EXPECT_FALSE(driver->HasError());

  GetFileSummaryDriverCommand summary(driver, kDestinationFile);
  ASSERT_TRUE(summary.Execute(false));
  EXPECT_EQ(summary.GetComputerName(), "SOURCE-PC");
  EXPECT_GT(summary.GetNumFiles(), 0);
  EXPECT_GT(summary.GetNumRegistryValues(), 0);
}

class RealEngineRunTest : public engine_testing::SampleMachinesTest {
 protected:
  // This program's side test run on `machine` as a program of the engine's folder.
  static engine_testing::ProgramOutcome RunSide(const std::filesystem::path& machine,
                                                const std::string& side) {
    using engine_testing::ShellQuoted;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return engine_testing::RunShell(
        std::string(kSideVariable) + "=" + side + " VRNL_MACHINE=" + ShellQuoted(machine.string()) +
        " VRNL_IMAGE=" + ShellQuoted(std::string(kEngineFolder) + "\\VarnellTanPro.exe") + " " +
        ShellQuoted(self.string()) + " --gtest_filter=RealEngineRunSide." + side);
  }
};

TEST_F(RealEngineRunTest, AFileCreatedOnTheSourceAppliesOnTheDestination) {
  ASSERT_TRUE(MakeMachines("vrnl-driver-run-"));
  const engine_testing::ProgramOutcome source = RunSide(Source(), "Source");
  ASSERT_EQ(source.status, 0) << source.output;
  ASSERT_EQ(source.output.find("[  SKIPPED ]"), std::string::npos) << source.output;
  const std::filesystem::path file = engine_testing::DriveCPath(Source(), kSourceFile);
  ASSERT_TRUE(std::filesystem::exists(file));

  std::filesystem::copy_file(file, engine_testing::DriveCPath(Destination(), kDestinationFile));
  const engine_testing::ProgramOutcome destination = RunSide(Destination(), "Destination");
  ASSERT_EQ(destination.status, 0) << destination.output;
  EXPECT_EQ(destination.output.find("[  SKIPPED ]"), std::string::npos) << destination.output;
}

}  // namespace

// A deferred migration driven by the wizard's drivers and commands against the real engine, one
// process per machine: this program runs itself on source-xp to create the KYV file, then on
// dest-xp to load it and read its summary.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "wizard/driver/commands/kyv_file_commands.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/testing/real_engine_side.h"

namespace {

using engine_testing::kEngineFolder;
using wizard_testing::FinishSignal;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_DRIVER_RUN_SIDE";
constexpr char kSourceFile[] = "C:\\Migration\\ann.kyv";
constexpr char kDestinationFile[] = "C:\\ann.kyv";

class RealEngineRunSide : public wizard_testing::RealEngineSideTest {
 protected:
  RealEngineRunSide() : RealEngineSideTest(kSideVariable, "RealEngineRunTest") {}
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

class RealEngineRunTest : public wizard_testing::RealEngineTest {
 protected:
  RealEngineRunTest() : RealEngineTest(kSideVariable, "RealEngineRunSide") {}
};

TEST_F(RealEngineRunTest, AFileCreatedOnTheSourceAppliesOnTheDestination) {
  RunSourceThenDestination("vrnl-driver-run-", kSourceFile, kDestinationFile);
}

}  // namespace

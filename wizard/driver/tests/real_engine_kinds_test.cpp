// The driver kinds and commands against the real engine.
#include <filesystem>

#include "wizard/driver/commands/kyv_file_commands.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_driver_error.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/requests/template_requests.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using RealEngineKindsTest = RealEngineTest;

TEST_F(RealEngineKindsTest, ACreateFileDriverPreparesAKYVFileWithItsTemplate) {
  KYVEngineDriverPtr driver(new CreateKYVFileDriver);
  ASSERT_TRUE(driver->GetEngine()->IsValid());
  CreateKYVFileDriverCommand create(driver, "C:\\Migration.kyv", "FlatFile", EncryptedString());
  ASSERT_TRUE(create.Execute(true));
  EXPECT_TRUE(driver->IsMigratable());
  EXPECT_FALSE(driver->HasError());

  // A template the engine saves from this migration loads back through the command.
  TestPackagePtr save = Package("SaveTemplate");
  save->Add(ValueProperty("Path", "C:\\Typical.qmt", true, true));
  ASSERT_TRUE(driver->Send(save));
  ASSERT_TRUE(std::filesystem::exists(machine_->GetFolder() / "drive_c" / "Typical.qmt"));
  LoadTemplateCommand load(driver, "C:\\Typical.qmt");
  EXPECT_TRUE(load.Execute(true));
  EXPECT_EQ(load.GetRequest()->Status(), KYVEngineRequestPackage::kSucceeded);

  // A template that is not there leaves "Error" 9 beside what the driver migrates.
  EXPECT_FALSE(LoadTemplateCommand(driver, "C:\\Missing.qmt").Execute(true));
  EXPECT_TRUE(driver->IsMigratable());
  EXPECT_TRUE(driver->HasError());
}

TEST_F(RealEngineKindsTest, AnApplyDriverRefusesAFileThatIsNotThere) {
  KYVEngineDriverPtr driver(new ApplyKYVFileDriver);
  LoadKYVFileCommand load(driver, "C:\\Nowhere.kyv", EncryptedString());
  EXPECT_FALSE(load.Execute(true));
  EXPECT_FALSE(driver->IsMigratable());
  EXPECT_TRUE(driver->HasError());
  EXPECT_EQ(driver->GetError(ErrorTranslator()), 1);
}

}  // namespace
}  // namespace driver_testing

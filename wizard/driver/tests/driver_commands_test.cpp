// The driver commands on the engine double: how they run their requests.
#include "platform/win/thread.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encryption_key.h"
#include "wizard/driver/commands/connect_command.h"
#include "wizard/driver/commands/kyv_file_commands.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/requests/kyv_file_requests.h"
#include "wizard/driver/requests/template_requests.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using DriverCommandsTest = DoubleEngineTest;

// Eight bytes, the length passed to EncryptionKey below. No expectation compares anything derived
// from their values.
constexpr unsigned char kTestKey[8] = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78};

// Execute(false) normally queues a request, but these two commands exist for the answer they bring
// back. The getters are read right after Execute(false), with no WaitUntilIdle between, so the
// reply must already have been taken in when it returns.
TEST_F(DriverCommandsTest, CheckingAndSummaryWaitForTheReplyWhenAskedNotTo) {
  KYVEngineDriverPtr driver(new ApplyKYVFileDriver);
  Script(*driver, "GetManifest", Control::kResponse,
         "<KYVFileCompName>SOURCE-PC</KYVFileCompName><KYVFileNumFiles>3</KYVFileNumFiles>");
  GetFileSummaryDriverCommand summary(driver, "C:\\m.kyv");
  EXPECT_TRUE(summary.IsValid());
  EXPECT_TRUE(summary.Execute(false));
  EXPECT_EQ(summary.GetComputerName(), "SOURCE-PC");
  EXPECT_EQ(summary.GetNumFiles(), 3);
  EXPECT_TRUE(CheckStorageSecurityCommand(driver, "C:\\m.kyv", EncryptedString()).Execute(false));
  // Sent requests run on the caller's thread, posted ones on the driver's queue thread.
  const std::vector<Received> received = Requests(*driver);
  // The count is checked first because the loop below would pass on an empty list.
  ASSERT_EQ(received.size(), 2u);
  for (const Received& request : received)
    EXPECT_EQ(request.thread, win::GetCurrentThreadId()) << request.method;

  // A failed summary keeps what the last one read.
  Script(*driver, "GetManifest", Control::kFault, "2", "missing");
  EXPECT_FALSE(summary.Execute(true));
  EXPECT_EQ(summary.GetComputerName(), "SOURCE-PC");
  // A default-constructed command was given no driver, so Execute has to fail on its own rather
  // than try to send.
  EXPECT_FALSE(GetFileSummaryDriverCommand().IsValid());
  EXPECT_FALSE(GetFileSummaryDriverCommand().Execute(true));
}

// A command builds its request anew on each Execute from what it holds at that moment, so one
// object can be corrected and run again after a failure.
TEST_F(DriverCommandsTest, ACommandRunAgainSendsItsArgumentsAsTheyAreThen) {
  KYVEngineDriverPtr driver(new ClientEngineDriver);
  ConnectCommand connect(driver, "127.0.0.2", EncryptedString());
  Script(*driver, "CreateClient", Control::kFault, "86", "password");
  EXPECT_FALSE(connect.Execute(true));
  connect.SetPassword(EncryptedString("secret", DESEncryption(2), EncryptionKey(kTestKey, 8)));
  Script(*driver, "CreateClient", Control::kResponse, "");
  EXPECT_TRUE(connect.Execute(true));
  const std::vector<Received> received = Requests(*driver);
  ASSERT_EQ(received.size(), 2u);
  // An empty password adds no element at all: the address is the only child, not followed by an
  // empty "Password=".
  EXPECT_EQ(Children(received[0]), std::vector<std::string>{"IpAddress=127.0.0.2"});
  ASSERT_EQ(Children(received[1]).size(), 2u);
  // Only the nine characters of "Password=" are compared, so the test does not depend on how the
  // encrypted value is written.
  EXPECT_EQ(Children(received[1])[1].substr(0, 9), "Password=");

  std::string path = "C:\\first.exe";
  UndoKYVDriverCommand undo(driver, path);
  // Changed after the command was built, and the new text is what gets sent: the command refers to
  // the caller's string, which must therefore outlive it.
  path = "C:\\Undo 12-18-2026 06-00-00 AM Migration.exe";
  // Nothing was scripted for Undo, and the double answers such a request with success.
  EXPECT_TRUE(undo.Execute(true));
  EXPECT_EQ(Children(Requests(*driver).back()),
            std::vector<std::string>{"Path=C:\\Undo 12-18-2026 06-00-00 AM Migration.exe"});

  KYVEngineDriverPtr creator(new CreateKYVFileDriver);
  CreateKYVFileDriverCommand create(creator, "C:\\m.kyv");
  create.SetModify(true);
  EXPECT_TRUE(create.Execute(true));
  // Verify was never set here and is still sent, as false. Children keeps the order of the
  // elements, so the order is checked too.
  EXPECT_EQ(Children(Requests(*creator).back()),
            (std::vector<std::string>{"Path=C:\\m.kyv", "Verify=false", "Modify=true"}));
}

// ServerEngineDriver has neither LoadTemplate nor LoadKYVFile in its table, so the command fails
// whether it is asked to wait or to queue.
TEST_F(DriverCommandsTest, ARequestTheDriverDoesNotHoldIsNeverSent) {
  KYVEngineDriverPtr server(new ServerEngineDriver);
  LoadTemplateCommand load(server, "C:\\t.qmt");
  EXPECT_FALSE(load.Execute(true));
  EXPECT_FALSE(load.Execute(false));
  EXPECT_FALSE(LoadKYVFileCommand(server, "C:\\m.kyv", EncryptedString()).Execute(true));
  // A request queued by mistake would reach the double only later; waiting first keeps the empty
  // list from being a matter of timing.
  server->WaitUntilIdle();
  EXPECT_TRUE(Requests(*server).empty());
  // The command keeps the package it built last, sent or not.
  ASSERT_TRUE(load.GetRequest());
  EXPECT_EQ(load.GetRequest()->Status(), KYVEngineRequestPackage::kNotSent);
}

TEST_F(DriverCommandsTest, QueuedCommandsRunOnTheDriversThread) {
  KYVEngineDriverPtr driver(new ApplyKYVFileDriver);
  LoadKYVFileCommand load(driver, "C:\\m.kyv", EncryptedString());
  // There is no package until the first Execute builds one.
  EXPECT_FALSE(load.GetRequest());
  ASSERT_TRUE(load.Execute(false));
  // This command and the next are temporaries, gone at the end of their statements while their
  // requests may still be queued, so a queued request cannot depend on its command.
  ASSERT_TRUE(LoadTemplateCommand(driver, "C:\\t.qmt").Execute(false));
  ASSERT_TRUE(CancelCommand(driver).Execute(false));
  // The requests run on the queue thread, so their order and the status of the package are settled
  // only after this wait.
  driver->WaitUntilIdle();
  const std::vector<Received> received = Requests(*driver);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].method, "LoadKYVFile");
  EXPECT_EQ(received[1].method, "LoadTemplate");
  EXPECT_EQ(received[2].method, "Cancel");
  for (const Received& request : received)
    EXPECT_NE(request.thread, win::GetCurrentThreadId()) << request.method;
  EXPECT_EQ(load.GetRequest()->Status(), KYVEngineRequestPackage::kSucceeded);
  EXPECT_TRUE(driver->IsMigratable());
}

}  // namespace
}  // namespace driver_testing

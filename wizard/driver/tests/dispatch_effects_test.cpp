// What the engine's replies leave in a driver's property bag, on the engine double.
#include <functional>
#include <thread>

#include "wizard/driver/commands/connect_command.h"
#include "wizard/driver/commands/kyv_file_commands.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_driver_error.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/requests/connection_requests.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/driver/requests/path_requests.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using DispatchEffectsTest = DoubleEngineTest;
using Contents = std::vector<std::string>;

// An answer of the double: a fault code, a response, or a failed call.
struct Answer {
  // Tells how the text is read: the fault code for kFault, the reply's properties as XML for
  // kResponse; it is left empty for kFailure.
  win::LONG kind;
  std::string first;
};
const Answer kSuccess{Control::kResponse, ""};
// Not the same as a fault: on CreateClient a fault of 1225 leaves Error=2, while a failed call
// leaves no error at all.
const Answer kCallFails{Control::kFailure, ""};
Answer Fault(const char* code) {
  return {Control::kFault, code};
}

// Puts the fresh package into its smart pointer at once, so callers pass the result of new and do
// not delete it.
bool Send(const KYVEngineDriverPtr& driver, KYVEngineRequestPackage* package) {
  return driver->Send(KYVEngineRequestPackagePtr(package));
}

bool Connect(const KYVEngineDriverPtr& driver) {
  return ConnectCommand(driver, "127.0.0.2", EncryptedString()).Execute(true);
}

bool Check(const KYVEngineDriverPtr& driver) {
  return CheckStorageSecurityCommand(driver, "C:\\m.kyv", EncryptedString()).Execute(true);
}

// Puts the bag into the state a row starts from. Entries are "name=value", cut at the first equals
// sign: "Error=9" becomes the integer 9 under Error, "IsMigrating=true" a boolean.
void Preset(KYVEngineDriver& driver, const Contents& bag) {
  for (const std::string& entry : bag) {
    const std::string name = entry.substr(0, entry.find('='));
    const std::string value = entry.substr(entry.find('=') + 1);
    // Anything but these two words must start with a number, since std::stoi throws on other text.
    if (value == "true" || value == "false")
      driver.GetProperties().Add(ValueProperty(name, value == "true", true, true));
    else
      driver.GetProperties().Add(ValueProperty(name, std::stoi(value), true, true));
  }
}

// Each row gives a new driver a bag, scripts one engine answer, sends one request and compares
// what is left. For "connection failed" the client starts with IsMigrating=true, the engine faults
// with 1225, the send returns false and the bag holds Error=2 alone, so the attempt cleared the
// old flag as well.
TEST_F(DispatchEffectsTest, RepliesLeaveTheirFlagsAndErrors) {
  struct Case {
    const char* what;
    // A factory, not a driver, so that no row sees the properties or requests of another.
    std::function<KYVEngineDriver*()> kind;
    Contents before;
    const char* method;
    Answer answer;
    std::function<bool(const KYVEngineDriverPtr&)> send;
    bool result;
    // The complete bag, so a flag that should have been cleared fails the row too.
    Contents after;
    // How many requests got to the engine: 0 where the driver refuses by itself, as with both
    // multi-user requests while IsMigratable is not set; their scripted success goes unused.
    std::size_t reached;
  };
  const auto client = [] { return new ClientEngineDriver; };
  const auto apply = [] { return new ApplyKYVFileDriver; };
  const auto creator = [] { return new CreateKYVFileDriver; };
  const auto server = [] { return new ServerEngineDriver; };
  const auto plain = [] { return new KYVEngineDriver(KYVEngineDriver::kDefaultName); };
  const auto create = [](const KYVEngineDriverPtr& d) {
    return CreateKYVFileDriverCommand(d, "C:\\m.kyv").Execute(true);
  };
  const auto load = [](const KYVEngineDriverPtr& d) {
    return LoadKYVFileCommand(d, "C:\\m.kyv", EncryptedString()).Execute(true);
  };
  const auto start_server = [](const KYVEngineDriverPtr& d) {
    return Send(d, new StartServerRequest);
  };
  const auto get_multi = [](const KYVEngineDriverPtr& d) {
    return Send(d, new GetMultiUserRequest);
  };
  const auto set_multi = [](const KYVEngineDriverPtr& d) {
    return Send(d, new SetMultiUserRequest(true));
  };
  // Without waiting, the answer means the run has begun, which is why the success row ends with
  // IsMigrating still true.
  const auto start = [](const KYVEngineDriverPtr& d) {
    return Send(d, new StartMigratingRequest(false));
  };
  // Returns a sender for the given flag. The flag is captured by value because the parameter is
  // gone by the time the loop calls the sender.
  const auto cancel = [](std::int32_t stop) {
    return [stop](const KYVEngineDriverPtr& d) { return Send(d, new CancelRequest(stop)); };
  };
  const auto expand = [](const KYVEngineDriverPtr& d) {
    // The raw pointer is kept just long enough to set the path; after Send the package may be
    // gone.
    auto* request = new GetExpandEnvironmentPathRequest;
    request->SetPath("%TEMP%");
    return Send(d, request);
  };
  // The same fault code can give different errors per request: 1323 leaves Error=8 when connecting
  // but Error=7 when checking a file. Failed calls have no common rule either: starting the server
  // leaves 4, starting a migration 5 and setting multi-user 6, while connecting, creating a file
  // and expanding a path leave none. Cancel changes IsMigrating only when its flag is 1, the
  // engine agreed and the value was there; with an empty bag it adds nothing.
  const Case cases[] = {
      {"connection refused for its password",
       client,
       {},
       "CreateClient",
       Fault("86"),
       Connect,
       false,
       {"Error=7"},
       1},
      {"connection refused for the wrong password",
       client,
       {},
       "CreateClient",
       Fault("1323"),
       Connect,
       false,
       {"Error=8"},
       1},
      {"connection failed",
       client,
       {"IsMigrating=true"},
       "CreateClient",
       Fault("1225"),
       Connect,
       false,
       {"Error=2"},
       1},
      {"connection call failed",
       client,
       {"Error=9"},
       "CreateClient",
       kCallFails,
       Connect,
       false,
       {},
       1},
      {"connected",
       client,
       {"Error=2"},
       "CreateClient",
       kSuccess,
       Connect,
       true,
       {"IsMigratable=true"},
       1},
      {"file check with the wrong password",
       apply,
       {},
       "CheckStorageSecurity",
       Fault("1323"),
       Check,
       false,
       {"Error=7"},
       1},
      {"file check failed",
       apply,
       {},
       "CheckStorageSecurity",
       Fault("2"),
       Check,
       false,
       {"Error=1"},
       1},
      {"file check passed",
       apply,
       {"Error=1"},
       "CheckStorageSecurity",
       kSuccess,
       Check,
       true,
       {},
       1},
      {"server call failed",
       server,
       {},
       "CreateServer",
       kCallFails,
       start_server,
       false,
       {"Error=4"},
       1},
      {"server started",
       server,
       {},
       "CreateServer",
       kSuccess,
       start_server,
       true,
       {"IsMigratable=true"},
       1},
      {"KYV file call failed",
       creator,
       {"Error=3"},
       "CreateKYVFile",
       kCallFails,
       create,
       false,
       {},
       1},
      {"KYV file refused",
       creator,
       {},
       "CreateKYVFile",
       Fault("87"),
       create,
       false,
       {"Error=3"},
       1},
      {"KYV file created",
       creator,
       {},
       "CreateKYVFile",
       kSuccess,
       create,
       true,
       {"IsMigratable=true"},
       1},
      {"a failed load clears the bag",
       apply,
       {"Error=9", "IsMigrating=true"},
       "LoadKYVFile",
       Fault("2"),
       load,
       false,
       {"Error=1"},
       1},
      {"a load clears the bag",
       apply,
       {"Error=9", "IsMigrating=true"},
       "LoadKYVFile",
       kSuccess,
       load,
       true,
       {"IsMigratable=true"},
       1},
      {"multi-user read before anything migratable",
       apply,
       {"Error=9"},
       "GetMultiUser",
       kSuccess,
       get_multi,
       false,
       {"Error=9"},
       0},
      {"multi-user set before anything migratable",
       apply,
       {},
       "SetMultiUser",
       kSuccess,
       set_multi,
       false,
       {},
       0},
      {"multi-user read",
       apply,
       {"IsMigratable=true", "Error=9", "IsMultiUser=false"},
       "GetMultiUser",
       {Control::kResponse, "<IsMultiUser>True</IsMultiUser>"},
       get_multi,
       true,
       {"IsMigratable=true", "IsMultiUser=true"},
       1},
      {"multi-user read refused",
       apply,
       {"IsMigratable=true"},
       "GetMultiUser",
       Fault("5"),
       get_multi,
       false,
       {"IsMigratable=true"},
       1},
      {"multi-user set",
       apply,
       {"IsMigratable=true", "Error=9"},
       "SetMultiUser",
       kSuccess,
       set_multi,
       true,
       {"IsMigratable=true", "IsMultiUser=true"},
       1},
      {"multi-user set call failed",
       apply,
       {"IsMigratable=true"},
       "SetMultiUser",
       kCallFails,
       set_multi,
       false,
       {"IsMigratable=true", "Error=6"},
       1},
      {"migration started",
       creator,
       {"IsMigratable=true"},
       "StartMigrating",
       kSuccess,
       start,
       true,
       {"IsMigratable=true", "IsMigrating=true", "IsMigrated=true"},
       1},
      {"migration call failed",
       creator,
       {},
       "StartMigrating",
       kCallFails,
       start,
       false,
       {"Error=5"},
       1},
      {"cancel with stop flag 0",
       plain,
       {"IsMigrating=true"},
       "Cancel",
       kSuccess,
       cancel(0),
       true,
       {"IsMigrating=true"},
       1},
      {"cancel with stop flag 1",
       plain,
       {"IsMigrating=true"},
       "Cancel",
       kSuccess,
       cancel(1),
       true,
       {"IsMigrating=false"},
       1},
      {"cancel with stop flag 1 and nothing running",
       plain,
       {},
       "Cancel",
       kSuccess,
       cancel(1),
       true,
       {},
       1},
      // Answers whether the engine took the cancel.
      {"cancel call failed",
       plain,
       {"IsMigrating=true"},
       "Cancel",
       kCallFails,
       cancel(1),
       false,
       {"IsMigrating=true"},
       1},
      {"cancel refused",
       plain,
       {"IsMigrating=true"},
       "Cancel",
       Fault("5"),
       cancel(1),
       false,
       {"IsMigrating=true"},
       1},
      {"path not expanded",
       plain,
       {},
       "GetExpandEnvironmentPath",
       Fault("203"),
       expand,
       false,
       {"Error=11"},
       1},
      {"path expansion call failed",
       plain,
       {},
       "GetExpandEnvironmentPath",
       kCallFails,
       expand,
       false,
       {},
       1},
      {"template refused",
       client,
       {},
       "LoadTemplate",
       Fault("2"),
       [](const KYVEngineDriverPtr& d) {
         return LoadTemplateCommand(d, "C:\\t.qmt").Execute(true);
       },
       false,
       {"Error=9"},
       1},
      {"undo refused",
       plain,
       {},
       "Undo",
       Fault("2"),
       [](const KYVEngineDriverPtr& d) {
         const std::string path = "C:\\undo.exe";
         return UndoKYVDriverCommand(d, path).Execute(true);
       },
       false,
       {"Error=12"},
       1},
      {"validation refused",
       plain,
       {},
       "Validate",
       Fault("2"),
       [](const KYVEngineDriverPtr& d) { return Send(d, new ValidateRequest); },
       false,
       {},
       1},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows fail on the same lines.
    SCOPED_TRACE(c.what);
    KYVEngineDriverPtr driver(c.kind());
    Preset(*driver, c.before);
    // The fault text and E_FAIL are passed for every row; rows with a successful answer still
    // expect true, so these arguments do not turn a response into a failure.
    Script(*driver, c.method, c.answer.kind, c.answer.first, "fault", win::E_FAIL);
    EXPECT_EQ(c.send(driver), c.result);
    EXPECT_EQ(Bag(*driver), c.after);
    EXPECT_EQ(Requests(*driver).size(), c.reached);
  }
}

// Two failures leave two Error entries, and GetError answers with the earlier one.
TEST_F(DispatchEffectsTest, TheFirstErrorIsTheOneReported) {
  KYVEngineDriverPtr driver(new ClientEngineDriver);
  Script(*driver, "CreateClient", Control::kFault, "1225", "refused");
  Script(*driver, "LoadTemplate", Control::kFault, "2", "missing");
  // Connecting comes first because it clears earlier errors, as the "connected" row shows; the
  // other way round the template's error would be lost.
  EXPECT_FALSE(Connect(driver));
  EXPECT_FALSE(LoadTemplateCommand(driver, "C:\\t.qmt").Execute(true));
  EXPECT_EQ(Bag(*driver), (Contents{"Error=2", "Error=9"}));
  ASSERT_TRUE(driver->HasError());
  EXPECT_EQ(driver->GetError(ErrorTranslator()), 2);
}

// Follows a run from start to end: the start sets both flags, then the finish of the status
// reaches the driver and resets IsMigrating alone.
TEST_F(DispatchEffectsTest, TheEndOfAStartedMigrationEndsIsMigrating) {
  KYVEngineDriverPtr driver(new CreateKYVFileDriver);
  // Nothing is scripted, so this relies on the double answering with success by default; without a
  // started run the checks below mean nothing.
  ASSERT_TRUE(Send(driver, new StartMigratingRequest(false)));
  EXPECT_TRUE(driver->IsMigrating());
  // Already true at the start, so it does not tell that the run is over.
  EXPECT_TRUE(driver->IsMigrated());
  // The double's status object is the engine's: finishing it is the end of the run.
  driver->GetStatus()->SetFinished(true);
  EXPECT_FALSE(driver->IsMigrating());
  EXPECT_TRUE(driver->IsMigrated());
}

// The finish event can come before StartMigrating has returned. If handling the reply then set
// IsMigrating to true regardless, no later event would reset it and the driver would look busy for
// good.
TEST_F(DispatchEffectsTest, AMigrationThatEndsBeforeItsAnswerIsNotLeftRunning) {
  KYVEngineDriverPtr driver(new CreateKYVFileDriver);
  // The last argument makes the double hold the call until ReleaseHeld.
  Script(*driver, "StartMigrating", Control::kResponse, "", "", win::S_OK, true);
  // A second thread is needed because Send blocks this one while the call is held.
  std::thread finisher([&] {
    // Finishing sooner could hit the time before the request arrived; waiting for the hold places
    // the finish between request and reply.
    Control(*driver)->WaitUntilHeld(10000);
    driver->GetStatus()->SetFinished(true);
    Control(*driver)->ReleaseHeld();
  });
  // EXPECT rather than ASSERT: leaving the test here would destroy a joinable std::thread, which
  // ends the process.
  EXPECT_TRUE(Send(driver, new StartMigratingRequest(false)));
  finisher.join();
  EXPECT_FALSE(driver->IsMigrating());
  EXPECT_TRUE(driver->IsMigrated());
}

}  // namespace
}  // namespace driver_testing

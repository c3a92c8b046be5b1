// The options accessor on the engine double: what it asks the engine, and what it keeps.
#include "wizard/core/options_accessor.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using OptionsAccessorTest = DoubleEngineTest;

// Besides an option for each getter, the reply lists an INTEGER whose text is not a number and a
// REAL, a type none of the getters used here asks for.
constexpr char kEveryOption[] =
    "<Option><Name>UDP Port</Name><Type>INTEGER</Type><Value>5150</Value></Option>"
    "<Option><Name>Enable Broadcasting</Name><Type>BOOLEAN</Type><Value>True</Value></Option>"
    "<Option><Name>Undo log path</Name><Type>STRING</Type><Value>C:\\u.exe</Value></Option>"
    "<Option><Name>NetworkVersion</Name><Type>INTEGER</Type><Value>v2</Value></Option>"
    "<Option><Name>Odd</Name><Type>REAL</Type><Value>1.5</Value></Option>";

// Shortens each request to its method and number of children, which tells the bulk read,
// "GetOption:0", from the read of a single option, "GetOption:2", that carries a Name and a Type.
std::vector<std::string> Methods(const std::vector<DoubleEngineTest::Received>& received) {
  std::vector<std::string> methods;
  for (const DoubleEngineTest::Received& request : received)
    methods.push_back(request.method + ":" +
                      std::to_string(DoubleEngineTest::Children(request).size()));
  return methods;
}

TEST_F(OptionsAccessorTest, OneBulkReadAfterADriverChangeServesEveryRead) {
  KYVEngineDriverPtr driver = MakeDriver({});
  Script(*driver, "GetOption", Control::kResponse, kEveryOption);
  OptionsAccessor options;
  options.SetEngineDriver(driver);
  EXPECT_EQ(options.GetInteger("UDP Port"), 5150);
  // The cache finds names without regard to case, so this read sends nothing.
  EXPECT_EQ(options.GetInteger("udp port"), 5150);
  EXPECT_TRUE(options.GetBoolean("ENABLE BROADCASTING"));
  EXPECT_EQ(options.GetString("Undo log path"), "C:\\u.exe");
  // A number that is no number is kept as 0.
  EXPECT_EQ(options.GetInteger("NetworkVersion"), 0);
  EXPECT_EQ(Methods(Requests(*driver)), std::vector<std::string>{"GetOption:0"});

  // An option the bulk reply did not list is asked for by the name as written, once.
  EXPECT_EQ(options.GetInteger("First Connectable Machine Timeout"), -1);
  // The -1 is cached like a listed value, so the other spelling leaves the total at two requests.
  EXPECT_EQ(options.GetInteger("first connectable machine timeout"), -1);
  const std::vector<Received> received = Requests(*driver);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(Children(received[1]),
            (std::vector<std::string>{"Name=First Connectable Machine Timeout", "Type=INTEGER"}));

  // The same driver again still reloads.
  options.SetEngineDriver(driver);
  options.GetInteger("UDP Port");
  // Bulk read, single read and the new bulk read make three; the reloaded cache answers "UDP Port"
  // without a request of its own.
  EXPECT_EQ(Requests(*driver).size(), 3u);
}

TEST_F(OptionsAccessorTest, WritesSkipValuesTheCacheHolds) {
  KYVEngineDriverPtr driver = MakeDriver({});
  OptionsAccessor options;
  options.SetEngineDriver(driver);
  EXPECT_TRUE(options.SetBoolean("Undo log enabled?", true, true));
  // The first call left true in the cache, so this one is skipped and still reports success.
  EXPECT_TRUE(options.SetBoolean("UNDO LOG ENABLED?", true, true));
  // With false as the last argument the value does not reach the engine, yet the call succeeds.
  EXPECT_TRUE(options.SetInteger("Event log level", 2, false));
  EXPECT_TRUE(options.SetString("Undo log path", "C:\\u.exe", true));
  // A setter may return before its request has been handled, so the requests are read only after
  // the driver is idle.
  driver->WaitUntilIdle();
  const std::vector<Received> received = Requests(*driver);
  // Two requests in all also means that neither attaching the driver nor writing starts the bulk
  // read; the first read does.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(Children(received[0]),
            (std::vector<std::string>{"Name=Undo log enabled?", "Type=BOOLEAN", "Value=true"}));
  EXPECT_EQ(Children(received[1]),
            (std::vector<std::string>{"Name=Undo log path", "Type=STRING", "Value=C:\\u.exe"}));
}

TEST_F(OptionsAccessorTest, AnEngineThatDoesNotAnswerTheBulkReadIsAskedAgain) {
  KYVEngineDriverPtr driver = MakeDriver({});
  // A script stays in force for later requests of its method, so the bulk reads and the single
  // ones all fail here and each GetBoolean ends at false.
  Script(*driver, "GetOption", Control::kFailure, "", "", win::E_FAIL);
  OptionsAccessor options;
  options.SetEngineDriver(driver);
  EXPECT_FALSE(options.GetBoolean("Enable Broadcasting"));
  EXPECT_FALSE(options.GetBoolean("Enable Broadcasting"));
  // Each read tries the bulk request again (emptying the caches), then its own option.
  EXPECT_EQ(Methods(Requests(*driver)),
            (std::vector<std::string>{"GetOption:0", "GetOption:2", "GetOption:0", "GetOption:2"}));
}

}  // namespace
}  // namespace driver_testing

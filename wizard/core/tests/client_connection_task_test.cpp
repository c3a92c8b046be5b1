// The Real-Time destination's connection task on the engine double: passwords, refusals, and a
// search that finds nothing.
#include "wizard/core/tasks/client_connection_task.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_task_runner.h"
#include "wizard/core/grell_ui_command.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/core/tests/core_fixture.h"
#include "wizard/driver/kyv_destination_driver.h"

namespace core_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using ClientConnectionTaskTest = CoreTest;
using driver_testing::DoubleEngineTest;

constexpr char kPrompt[] = "Enter Password";

// Counts how often it ran.
class CountingCommand : public GrellUICommand {
 public:
  explicit CountingCommand(std::string name) : GrellUICommand(std::move(name), nullptr) {}
  bool Execute() override {
    ++runs;
    return true;
  }
  int runs = 0;
};

// One connection attempt with its own property bag, commands and client driver. The tests script
// the driver and fill the bag first, then call Run and look at the result, the message and the
// requests sent.
class Connection {
 public:
  Connection() : state_(new GrellState(&bag_, &commands_)), driver_(new ClientEngineDriver) {
    state_->SetEngineDriver(driver_);
    // The options accessor is shared by all tests, so it has to be pointed at this connection's
    // driver; the fixture's TearDown releases it.
    GrellOptionsManager::GetInstance().SetEngineDriver(driver_);
  }
  bool Run() {
    ClientConnectionTask task;
    const bool result = task.Perform(state_);
    // Copied out because the task ends with this call.
    message_ = task.GetMessage();
    return result;
  }

  // The bag and the commands stand before state_, which receives pointers to both: members are
  // destroyed in reverse order, so this reference to the state goes first.
  ValuePropertyManager bag_;
  GrellUICommandManager commands_;
  GrellStatePtr state_;
  KYVEngineDriverPtr driver_;
  std::string message_;
};

// Types the password into the prompt and presses OK, scripting the source's next answer first.
void AnswerPrompt(const std::string& password, std::function<void()> before_ok) {
  // The action is registered before the task runs, because the prompt is modal and the test gets
  // no turn while it is open.
  ui::Responder::Instance().OnNextDialog(kPrompt, [password, before_ok](win::HWND dialog) {
    win::SetDlgItemText(dialog, 3741, password.c_str());
    // The new answer has to be in place before OK closes the prompt, since the task may then send
    // its next request at once.
    before_ok();
    ui::PressButton(dialog, win::IDOK);
  });
}

// Gives one entry for each CreateClient request, true when it carried a password, and skips other
// requests. The size is therefore the number of attempts.
std::vector<bool> PasswordsSent(const std::vector<DoubleEngineTest::Received>& received) {
  std::vector<bool> sent;
  for (const DoubleEngineTest::Received& request : received)
    if (request.method == "CreateClient")
      sent.push_back(request.text.find("<Password>") != std::string::npos);
  return sent;
}

// The first attempt goes out without a password and gets fault 86, which brings up the prompt. The
// second carries the password and meets the success scripted just before OK.
TEST_F(ClientConnectionTaskTest, ASourceThatWantsAPasswordIsAskedForIt) {
  Connection connection;
  KYVEngineDriver& driver = *connection.driver_;
  bag_properties::SetText(connection.bag_, "IpAddress", "127.0.0.2");
  Script(driver, "CreateClient", Control::kFault, "86", "password");
  AnswerPrompt("secret", [&] { Script(driver, "CreateClient", Control::kResponse, ""); });
  EXPECT_TRUE(connection.Run());
  EXPECT_EQ(PasswordsSent(Requests(driver)), (std::vector<bool>{false, true}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"dialog:Enter Password"});
  EXPECT_TRUE(driver.IsMigratable());
}

// The fault is scripted once but answers all three attempts: one without a password and one after
// each prompt. The second wrong password ends in a box, not a third prompt, and the task's message
// stays empty.
TEST_F(ClientConnectionTaskTest, TwoWrongPasswordsEndTheConnection) {
  Connection connection;
  KYVEngineDriver& driver = *connection.driver_;
  bag_properties::SetText(connection.bag_, "IpAddress", "127.0.0.2");
  Script(driver, "CreateClient", Control::kFault, "86", "password");
  AnswerPrompt("wrong", [] {});
  AnswerPrompt("wrong2", [] {});
  EXPECT_FALSE(connection.Run());
  EXPECT_EQ(PasswordsSent(Requests(driver)), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "dialog:Enter Password", "dialog:Enter Password",
                         "box:Incorrect Password.  Connection can not be established."}));
  EXPECT_EQ(connection.message_, "");
}

TEST_F(ClientConnectionTaskTest, RefusalsAndMissingAddresses) {
  struct Case {
    const char* what;
    std::function<void(Connection&)> prepare;
    // The number of CreateClient requests expected; zero means the task gave up before it asked
    // the source for a connection.
    std::size_t sent;
    std::string message;
    std::vector<std::string> shown;
  };
  // Only the fault that has nothing to do with a password leaves a message. The other cases end
  // with an empty one, whether or not something was shown on the screen.
  const Case cases[] = {
      {"another fault",
       [](Connection& c) {
         bag_properties::SetText(c.bag_, "IpAddress", "127.0.0.2");
         Script(*c.driver_, "CreateClient", Control::kFault, "1225", "refused");
       },
       1,
       "Failed to connect.",
       {}},
      {"an empty address",
       [](Connection& c) { bag_properties::SetText(c.bag_, "IpAddress", ""); },
       0,
       "",
       {}},
      {"the prompt cancelled",
       [](Connection& c) {
         bag_properties::SetText(c.bag_, "IpAddress", "127.0.0.2");
         Script(*c.driver_, "CreateClient", Control::kFault, "86", "password");
         ui::Responder::Instance().OnNextDialog(
             kPrompt, [](win::HWND dialog) { ui::PressButton(dialog, win::IDCANCEL); });
       },
       1,
       "",
       {"dialog:Enter Password"}},
      // No remote installer is registered on this machine.
      {"a source that needs the program installed first",
       [](Connection& c) {
         bag_properties::SetText(c.bag_, "IpAddress", "127.0.0.2");
         // This property sends the task through the remote installation first. With no installer
         // the dialog shows its box from OnInitDialog and posts its own cancel, so no answer has
         // to be scripted.
         c.bag_.Add(ValueProperty("DynamicInstall", true, true, true));
       },
       0,
       "",
       {"box:This version of software does not support Tethra.",
        "dialog:Dynamically Installing Source"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, the boxes of the case before would still be listed in Shown.
    ui::Responder::Instance().Reset();
    Connection connection;
    c.prepare(connection);
    EXPECT_FALSE(connection.Run());
    EXPECT_EQ(PasswordsSent(Requests(*connection.driver_)).size(), c.sent);
    EXPECT_EQ(connection.message_, c.message);
    EXPECT_EQ(Shown(), c.shown);
  }
}

// No address is put in the bag, and that starts the search. An address that is present but empty,
// as in the refusals above, ends the task without one.
TEST_F(ClientConnectionTaskTest, ASearchThatFindsNoSourceLeadsToTheSourceSelection) {
  Connection connection;
  // The engine's options: a port nobody answers on and the shortest wait.
  Script(*connection.driver_, "GetOption", Control::kResponse,
         "<Option><Name>UDP Port</Name><Type>INTEGER</Type><Value>47613</Value></Option>"
         "<Option><Name>NetworkVersion</Name><Type>INTEGER</Type><Value>1</Value></Option>"
         "<Option><Name>First Connectable Machine Timeout</Name><Type>INTEGER</Type>"
         "<Value>1</Value></Option>");
  // The test holds a reference of its own beside the manager's, so the counter can be read after
  // the run.
  ReferenceCounterPtr<CountingCommand> select(new CountingCommand("SelectSourcePage"));
  connection.commands_.Register(GrellUICommandManager::CommandPtr(select.get()));
  EXPECT_FALSE(connection.Run());
  EXPECT_EQ(connection.message_,
            "Unable to automatically find and connect to a source machine.  Confirm the source "
            "is started.");
  // The task itself ran the command registered under this name, exactly once, besides leaving its
  // message.
  EXPECT_EQ(select->runs, 1);
  EXPECT_TRUE(PasswordsSent(Requests(*connection.driver_)).empty());
}

TEST(ClientConnectionTaskTimeoutTest, TheSearchTimeIsKeptWithinAMinute) {
  // Seconds go in and milliseconds come out. A negative time gives 10000, zero is raised to one
  // second, 15 passes as 15000, and 3600 is cut to 60000.
  const std::pair<std::int32_t, win::DWORD> cases[] = {{-1, 10000}, {0, 1000},   {1, 1000},
                                                       {15, 15000}, {60, 60000}, {3600, 60000}};
  for (const auto& [seconds, milliseconds] : cases)
    EXPECT_EQ(ClientConnectionTask::SearchTimeout(seconds), milliseconds) << seconds;
}

}  // namespace
}  // namespace core_testing

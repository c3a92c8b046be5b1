// "GetMultiUser", "SetMultiUser", "GetMultiUserPassword" and
// "SetMultiUserPassword" as the wizard sends them to the engine, on XP machines
// whose user is or is not an administrator and on a Windows 98 machine without
// user profiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

namespace engine_client {
namespace {

// Shared steps of the suites below. Most helpers turn a request and its reply into one value, so
// that a test reads as a sequence of mode changes and their results.
class MultiUserEngineTest : public OneEngineTest {
 protected:
  // The machine of the suite with the account-profile server of its family
  // registered.
  static void MakeMachine(const machine::MachineTraits& traits, const char* server) {
    // The machine has to exist before the server is registered, because the registration is
    // written into that machine.
    SetUpMachine(traits);
    ASSERT_TRUE(RunRegsvr32(Component(server)));
  }

  // For steps that a test takes for granted. The assertion returns from this helper alone, so
  // after a failure the test goes on with the failure recorded.
  void Succeed(const std::string& method, const std::string& body = std::string()) {
    Reply reply = Send(method, body);
    ASSERT_FALSE(reply.IsFault()) << method << ": " << reply.FaultString();
  }
  std::string MultiUser() { return Send("GetMultiUser").Value("IsMultiUser"); }
  // Gives an empty string on success and the fault code otherwise, so one comparison covers both:
  // "" means accepted, "5023" means refused for the state.
  std::string SetMultiUser(bool on) {
    Reply reply = Send("SetMultiUser",
                       std::string("<IsMultiUser>") + (on ? "true" : "false") + "</IsMultiUser>");
    return reply.IsFault() ? reply.FaultCode() : std::string();
  }
  // A source executor over this machine.
  void MakeSource() { Succeed("CreateKYVFile", "<Path>C:\\out.kyv</Path>"); }
  // An item of the System tree that stays until the tree is detected again.
  void AddSystemItem() {
    // The item is a marker. Detection would not produce it, so its presence later tells whether
    // the tree is still the one it was added to.
    Succeed(test_requests::kAddSetting, "<Kind>0</Kind><Path>Mouse</Path><Enabled>true</Enabled>");
  }
  bool SystemItemKept() {
    // Looks in the raw body, as the depth of the item in the tree does not matter. Once this has
    // answered false the marker is gone and must be added again before the next comparison.
    return Send("GetSystemSettings").Body().find("<Name>Mouse</Name>") != std::string::npos;
  }
};

class MultiUserRequestsTest : public MultiUserEngineTest {
 public:
  // Runs once for the suite, so its tests share one machine and what one of them changes there is
  // seen by the next.
  static void SetUpTestSuite() { MakeMachine(machine::MachineTraits{}, "KYVAccountProfileNT"); }
};

// Follows the flag through false, true, true, false and looks at the marker after each step.
// Reading works without an executor and gives false, while setting is refused with 5023 until
// there is a source.
TEST_F(MultiUserRequestsTest, TheFlagIsSetOnASourceAndAChangeDetectsTheTreesAgain) {
  EXPECT_EQ(MultiUser(), "false");
  EXPECT_EQ(SetMultiUser(true), "5023");
  MakeSource();
  EXPECT_EQ(MultiUser(), "false");
  AddSystemItem();
  // False over false is no change, so the trees must survive; the next call is the first real
  // change and must drop them.
  EXPECT_EQ(SetMultiUser(false), "");
  EXPECT_TRUE(SystemItemKept());
  EXPECT_EQ(SetMultiUser(true), "");
  EXPECT_EQ(MultiUser(), "true");
  EXPECT_FALSE(SystemItemKept());
  // The same value again keeps the trees.
  AddSystemItem();
  // The marker was lost with the change to true and has just been put back, so finding it now
  // proves that a repeated value leaves the trees alone.
  EXPECT_EQ(SetMultiUser(true), "");
  EXPECT_TRUE(SystemItemKept());
  EXPECT_EQ(SetMultiUser(false), "");
  EXPECT_EQ(MultiUser(), "false");
  EXPECT_FALSE(SystemItemKept());
  // The password belongs to a destination.
  for (const char* method : {"GetMultiUserPassword", "SetMultiUserPassword"})
    EXPECT_EQ(Send(method).FaultCode(), "5023") << method;
}

TEST_F(MultiUserRequestsTest, ChangingTheModeIsRefusedWhileAMigrationRuns) {
  // The executor is a source that could otherwise change its mode, with "Migrating" as the one
  // obstacle, so 170, busy, is the expected code and not 5023.
  Succeed(test_requests::kSetExecutor,
          "<Exists>true</Exists><Migratable>true</Migratable><Client>false</Client>"
          "<MultiUser>false</MultiUser><Migrating>true</Migrating>");
  EXPECT_EQ(SetMultiUser(true), "170");
  EXPECT_EQ(MultiUser(), "false");
}

TEST_F(MultiUserRequestsTest, ADestinationKeepsThePasswordRuleAsSent) {
  Succeed(test_requests::kSetExecutor,
          "<Exists>true</Exists><Migratable>true</Migratable><Client>true</Client>"
          "<MultiUser>false</MultiUser><Migrating>false</Migrating>");
  // A destination alone is not enough: both password requests stay refused until the multi-user
  // flag is set two lines below.
  EXPECT_EQ(Send("GetMultiUserPassword").FaultCode(), "5023");
  EXPECT_EQ(Send("SetMultiUserPassword").FaultCode(), "5023");
  EXPECT_EQ(SetMultiUser(true), "");
  // The reply is compared as text, so the attributes stand in the order in which the engine writes
  // them. The same rule with the attributes in another order would fail the comparison.
  const std::string random =
      "<UserMustChange>false</UserMustChange><Random Digits=\"true\" "
      "Lowercase=\"false\" "
      "Punctuation=\"true\" Uppercase=\"true\" "
      "Length=\"14\"><Characters>#!</Characters></Random>";
  Succeed("SetMultiUserPassword", random);
  EXPECT_EQ(Send("GetMultiUserPassword").Body(), random);
  const std::string given =
      "<UserMustChange>true</UserMustChange><Password>AAECAwQFBgc=</Password>";
  Succeed("SetMultiUserPassword", given);
  EXPECT_EQ(Send("GetMultiUserPassword").Body(), given);
  // Replaces a rule that had a password. The answer shows no trace of it, so a new rule takes the
  // place of the old one as a whole instead of being merged into it.
  Succeed("SetMultiUserPassword", "<UserMustChange>false</UserMustChange>");
  EXPECT_EQ(Send("GetMultiUserPassword").Body(), "<UserMustChange>false</UserMustChange>");
  // Without attributes a random rule takes every class and the length of a new rule.
  Succeed("SetMultiUserPassword", "<Random/>");
  // The rule before this one had UserMustChange false, yet true comes back: what is left out takes
  // the default of a new rule, not the previous value.
  EXPECT_EQ(Send("GetMultiUserPassword").Body(),
            "<UserMustChange>true</UserMustChange><Random Digits=\"true\" Lowercase=\"true\" "
            "Punctuation=\"true\" Uppercase=\"true\" Length=\"8\"><Characters/></Random>");
  // A negative length is refused as an invalid parameter and is not replaced by the default of 8.
  EXPECT_EQ(Send("SetMultiUserPassword", "<Random Length=\"-3\"/>").FaultCode(), "87");
}

class NonAdministratorMultiUserTest : public MultiUserEngineTest {
 public:
  // Kim, a plain user, is the one logged on.
  static void SetUpTestSuite() {
    // Made first, since the commands below edit the folder of this machine.
    MakeMachine(machine::MachineTraits{}, "KYVAccountProfileNT");
    // The macro has to be a string literal, as it is joined with its neighbours at compile time.
    // The single quotes keep a path with spaces one word for the shell.
    const std::string winmachine = "'" VRNL_BINARY_DIR "/bin/winmachine' ";
    const std::string dir = "'" + machine_dir_.string() + "' ";
    // The account is added before it is named as the logon user. The first command that fails ends
    // the setup, and the message shows which one it was.
    for (const std::string& command :
         {"user " + dir + "add Kim",
          "reg " + dir +
              "add 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon' "
              "/v DefaultUserName /d Kim /f"})
      ASSERT_EQ(std::system((winmachine + command + " > /dev/null").c_str()), 0) << command;
  }
};

TEST_F(NonAdministratorMultiUserTest, MultiUserModeIsRefused) {
  // With a source in place the refusal cannot be the 5023 of a missing executor, so 1313 tells
  // about the user's rights.
  MakeSource();
  EXPECT_EQ(SetMultiUser(true), "1313");
  EXPECT_EQ(MultiUser(), "false");
  // Turning the mode off is still accepted, since the flag is false already and nothing has to
  // change.
  EXPECT_EQ(SetMultiUser(false), "");
}

class Windows98MultiUserTest : public MultiUserEngineTest {
 public:
  static void SetUpTestSuite() {
    machine::MachineTraits traits;
    // The system version and the server must belong together: the 9x profile server goes with
    // Windows 98, the NT one with the default traits used above.
    traits.os = machine::OsVersion::kWin98;
    MakeMachine(traits, "KYVAccountProfile9x");
    // Sets UserProfiles to 0, which is what makes this machine one without user profiles; the
    // refusal expected below depends on it.
    const std::string command = "'" VRNL_BINARY_DIR "/bin/winmachine' reg '" +
                                machine_dir_.string() +
                                "' add 'HKLM\\Network\\Logon' /v UserProfiles /t REG_DWORD /d 0 "
                                "/f > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(Windows98MultiUserTest, MultiUserModeIsRefusedWithoutUserProfiles) {
  // Same order as in the test above: the source comes first so that 1313 is not hidden behind
  // 5023.
  MakeSource();
  EXPECT_EQ(SetMultiUser(true), "1313");
  EXPECT_EQ(MultiUser(), "false");
}

}  // namespace
}  // namespace engine_client

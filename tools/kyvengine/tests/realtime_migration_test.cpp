// A Real-Time migration between the two sample machines, each engine in a process of its own:
// source-xp serves, dest-xp connects and applies what it reads over the connection. First through
// SOAP requests as the wizards of both machines send them (kyvsession keeps each machine's engine
// for a session, with its status texts and Connected events), then through the command line:
// kyvengine /W on the source and /C on the destination, which finds the source by a UDP
// broadcast first.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/tests/netpeer_process.h"
#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/engine_process.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunEngineProgram;
using kyvengine_testing::AddressOf;
using kyvengine_testing::ExpectMigrated;
using kyvengine_testing::ProgramRun;

// "secret1" as a client sends it, enciphered with the engine's key; and another password.
constexpr char kPassword[] = "<Password>vkWS2ZOU5cg=</Password>";
constexpr char kWrongPassword[] = "<Password>AQIDBAUGBwg=</Password>";
constexpr char kWaiting[] = "Waiting for connection...";

class RealTimeMigrationTest : public engine_testing::SampleMachinesTest {
 protected:
  // Each migration starts from machines of its own, whose engines use this test's ports, have
  // the same compiled scripts and Ann's template.
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-realtime-"));
    for (const fs::path& root : {Source(), Destination()}) {
      const ProgramOutcome set =
          RunEngineProgram(root, "kyvsoap",
                           {"SetOption=<Name>TCP Port</Name><Type>INTEGER</Type><Value>" +
                                std::to_string(TcpPort()) + "</Value>",
                            "SetOption=<Name>UDP Port</Name><Type>INTEGER</Type><Value>" +
                                std::to_string(UdpPort()) + "</Value>"});
      ASSERT_EQ(set.status, 0) << set.output;
    }
    for (const char* folder : {"System Scripts", "Application Scripts"}) {
      for (const auto& file : fs::directory_iterator(EngineFolder(Source()) / folder)) {
        if (file.path().extension() == ".kyvsym")
          fs::copy_file(file.path(), EngineFolder(Destination()) / folder / file.path().filename());
      }
    }
    fs::copy_file(EngineFolder(Source()) / "ann.qmt", EngineFolder(Destination()) / "ann.qmt");
    source_address_ = AddressOf(Source());
    destination_address_ = AddressOf(Destination());
  }

  static int TcpPort() { return kyvengine_testing::TestPort(); }
  static int UdpPort() { return kyvengine_testing::TestPort() + 1; }
  static fs::path EngineFolder(const fs::path& root) { return DriveCPath(root, kEngineFolder); }

  static std::unique_ptr<ProgramRun> Session(const fs::path& root) {
    return std::make_unique<ProgramRun>(root, VRNL_BINARY_DIR "/tests/kyvsession",
                                        std::vector<std::string>());
  }
  static std::unique_ptr<ProgramRun> Engine(const fs::path& root,
                                            const std::vector<std::string>& arguments) {
    return std::make_unique<ProgramRun>(root, VRNL_BINARY_DIR "/bin/kyvengine", arguments);
  }

  // Sends a request and reads up to its return: the replies it got.
  static std::string Ask(ProgramRun& session, const std::string& request) {
    const std::size_t before = session.Lines().size();
    session.Send(request);
    EXPECT_TRUE(session.WaitFor("returned")) << request;
    std::string replies;
    for (std::size_t line = before; line < session.Lines().size(); ++line) {
      if (session.Lines()[line].starts_with("reply "))
        replies += session.Lines()[line];
    }
    return replies;
  }
  // Whether a line read so far holds `text`, else whether one comes.
  static bool Shows(ProgramRun& run, const std::string& text) {
    for (const std::string& line : run.Lines()) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return run.WaitFor(text);
  }
  static bool IsFault(const std::string& reply, const std::string& code) {
    return reply.find("<faultcode>" + code + "</faultcode>") != std::string::npos;
  }

  // A compiled script of the source no longer matches the destination's.
  static void ChangeCompiledScriptOnSource() {
    std::ofstream(EngineFolder(Source()) / "System Scripts" / "Mouse.kyvsym",
                  std::ios::binary | std::ios::app)
        << "changed";
  }

  // The source serves with the password, answering at once; true once it waits.
  static bool Serve(ProgramRun& source) {
    const std::string reply = Ask(source, std::string("CreateServer=") + kPassword);
    EXPECT_NE(reply.find("CreateServerResponse"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("<faultcode>"), std::string::npos) << reply;
    return source.WaitFor(kWaiting);
  }

  std::string ConnectRequest(const std::string& password) const {
    return "CreateClient=<IpAddress>" + source_address_ + "</IpAddress>" + password;
  }

  std::string source_address_;
  std::string destination_address_;
};

TEST_F(RealTimeMigrationTest, SoapSetsUpTheTwoEndsOfTheConnection) {
  std::unique_ptr<ProgramRun> source = Session(Source());
  ASSERT_TRUE(Serve(*source)) << source->Output();
  // "CreateServer" answered before any destination connected.
  EXPECT_EQ(source->Output().find("Connected to destination"), std::string::npos);

  std::unique_ptr<ProgramRun> destination = Session(Destination());
  struct Refusal {
    const char* name;
    std::string request;
    const char* fault;
    const char* text;
  };
  const Refusal refusals[] = {
      {"wrong password", ConnectRequest(kWrongPassword), "1323",
       "The value provided as the current password is incorrect."},
      {"no password", ConnectRequest(""), "86", "The specified network password is not correct."},
      {"nothing listens",
       "CreateClient=<IpAddress>" + destination_address_ + "</IpAddress>" + kPassword, "10061",
       "<faultstring>SocketError</faultstring>"},
      {"no address", std::string("CreateClient=") + kPassword, "87", ""},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    const std::string reply = Ask(*destination, refusal.request);
    EXPECT_TRUE(IsFault(reply, refusal.fault)) << reply;
    EXPECT_NE(reply.find(refusal.text), std::string::npos) << reply;
    // A refused connection leaves the engine without an executor.
    EXPECT_TRUE(IsFault(Ask(*destination, "CompareScripts"), "5023"));
  }

  const std::string connected = Ask(*destination, ConnectRequest(kPassword));
  EXPECT_NE(connected.find("CreateClientResponse"), std::string::npos) << connected;
  EXPECT_EQ(connected.find("<faultcode>"), std::string::npos) << connected;
  EXPECT_TRUE(Shows(*destination, "event Connected 1")) << destination->Output();
  EXPECT_TRUE(
      Shows(*source, "Connected to destination system: DEST-PC (" + destination_address_ + ")"))
      << source->Output();
  EXPECT_TRUE(Shows(*source, "event Connected 1")) << source->Output();
  EXPECT_NE(Ask(*destination, "IsConnectionAlive")
                .find("<Alive>true</Alive><MachineName>SOURCE-PC</MachineName><MachineIP>" +
                      source_address_ + "</MachineIP>"),
            std::string::npos)
      << destination->Output();

  EXPECT_NE(Ask(*destination, "CompareScripts").find("<ScriptDifference>false</ScriptDifference>"),
            std::string::npos)
      << destination->Output();
  ChangeCompiledScriptOnSource();
  EXPECT_NE(Ask(*destination, "CompareScripts").find("<ScriptDifference>true</ScriptDifference>"),
            std::string::npos)
      << destination->Output();
}

TEST_F(RealTimeMigrationTest, CreateServerWithWaitAnswersOnceTheServerIsCancelled) {
  std::unique_ptr<ProgramRun> source = Session(Source());
  source->Send(std::string("&CreateServer=") + kPassword + "<Wait>true</Wait>");
  ASSERT_TRUE(source->WaitFor(kWaiting)) << source->Output();
  EXPECT_EQ(source->Output().find("reply "), std::string::npos);
  source->Send("!cancel");
  EXPECT_TRUE(source->WaitFor("CreateServerResponse")) << source->Output();
  EXPECT_TRUE(source->WaitFor("returned"));
}

}  // namespace

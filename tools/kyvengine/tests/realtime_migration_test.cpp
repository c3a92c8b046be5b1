// A Real-Time migration between the two sample machines, each engine in a process of its own:
// source-xp serves, dest-xp connects and applies what it reads over the connection. First through
// SOAP requests as the wizards of both machines send them (kyvsession keeps each machine's engine
// for a session, with its status texts and Connected events), then through the command line:
// kyvengine /W on the source and /C on the destination, which finds the source by a UDP
// broadcast first.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/tests/netpeer_process.h"
#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/engine_process.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/program_run.h"
#include "tools/kyvengine/tests/soap_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunEngineProgram;
using kyvengine_testing::AddressOf;
using kyvengine_testing::Ask;
using kyvengine_testing::ExpectMigrated;
using kyvengine_testing::ProgramRun;
using kyvengine_testing::Soap;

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
    ASSERT_NO_FATAL_FAILURE(PrepareRealTime(TcpPort()));
    fs::copy_file(EngineFolder(Source()) / "ann.qmt", EngineFolder(Destination()) / "ann.qmt");
    source_address_ = AddressOf(Source());
    destination_address_ = AddressOf(Destination());
  }

  static int TcpPort() { return kyvengine_testing::TestPort(); }
  static int UdpPort() { return kyvengine_testing::TestPort() + 1; }

  static std::unique_ptr<ProgramRun> Session(const fs::path& root) {
    return std::make_unique<ProgramRun>(root, VRNL_BINARY_DIR "/tests/kyvsession",
                                        std::vector<std::string>());
  }
  static std::unique_ptr<ProgramRun> Engine(const fs::path& root,
                                            const std::vector<std::string>& arguments) {
    return std::make_unique<ProgramRun>(root, VRNL_BINARY_DIR "/bin/kyvengine", arguments);
  }

  // Whether a line read so far holds `text`, else whether one comes.
  static bool Shows(ProgramRun& run, const std::string& text) {
    for (const std::string& line : run.Lines()) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return run.WaitFor(text);
  }
  // Asks for a connection; while the source has not yet gone back to listening after the last
  // destination (it prints nothing then), the connection is refused and asked for again.
  static std::string AskToConnect(ProgramRun& destination, const std::string& request) {
    std::string reply = Ask(destination, request);
    for (int attempt = 0; attempt < 40 && IsFault(reply, "10061"); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      reply = Ask(destination, request);
    }
    return reply;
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

  // What the migration reads on the source: its values and files, which it must leave as they
  // are.
  static std::vector<std::string> SourceState() {
    std::vector<std::string> state;
    for (const kyvengine_testing::MigratedValue& value : kyvengine_testing::kMigratedValues)
      state.push_back(RegistryValue(Source(), value.key, value.name));
    for (const kyvengine_testing::MigratedFile& file : kyvengine_testing::kMigratedFiles)
      state.push_back(
          kyvengine_testing::ReadHostFile(kyvengine_testing::SourceFile(Source(), file.source)));
    return state;
  }

  // The address of the source as a destination hears it: netpeer waits for broadcasts on the
  // source and finds machines from the destination, both on the engines' UDP port. netpeer
  // registers its own options server on the machines it runs on; the engine's is registered
  // again afterwards.
  static std::string FindSourceByBroadcast() {
    const std::string port = " --udp-port " + std::to_string(UdpPort()) + " --count 1";
    std::string heard;
    {
      network_testing::Peer waiter(Source(), "wait --role source" + port);
      EXPECT_EQ(waiter.ReadLine(), "started");
      network_testing::Peer finder(Destination(), "find --role destination" + port);
      for (std::string line = finder.ReadLine(); !line.empty(); line = finder.ReadLine()) {
        if (line.starts_with("found ") && network_testing::Fields(line).at("name") == "SOURCE-PC")
          heard = network_testing::Fields(line).at("address");
      }
    }
    for (const fs::path& root : {Source(), Destination()}) {
      const std::string command = "VRNL_MACHINE='" + root.string() +
                                  "' '" VRNL_REGSVR32 "' /s 'Z:" VRNL_COMPONENTS_DIR
                                  "/KYVXMLAccess.so' >/dev/null";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
    return heard;
  }

  std::vector<std::string> ConnectArguments(const std::string& template_name,
                                            const std::string& password) const {
    return {"/C", source_address_, "/T", template_name, "/PASSWORD", password};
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
    const std::string reply = refusal.fault == std::string("10061")
                                  ? Ask(*destination, refusal.request)
                                  : AskToConnect(*destination, refusal.request);
    EXPECT_TRUE(IsFault(reply, refusal.fault)) << reply;
    EXPECT_NE(reply.find(refusal.text), std::string::npos) << reply;
    // A refused connection leaves the engine without an executor.
    EXPECT_TRUE(IsFault(Ask(*destination, "CompareScripts"), "5023"));
  }

  const std::string connected = AskToConnect(*destination, ConnectRequest(kPassword));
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

  // The source ends its server: the destination hears the connection go.
  source->Send("!cancel");
  EXPECT_TRUE(destination->WaitFor("event Connected 0")) << destination->Output();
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

TEST_F(RealTimeMigrationTest, StartMigratingAppliesFromTheSourceOverTheConnection) {
  const std::vector<std::string> source_before = SourceState();
  std::unique_ptr<ProgramRun> source = Session(Source());
  ASSERT_TRUE(Serve(*source)) << source->Output();
  std::unique_ptr<ProgramRun> destination = Session(Destination());
  for (const std::string& request :
       {ConnectRequest(kPassword),
        "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
        std::string("StartMigrating=<Wait>true</Wait>")}) {
    const std::string reply = Ask(*destination, request);
    ASSERT_EQ(reply.find("<faultcode>"), std::string::npos) << request << "\n"
                                                            << destination->Output();
  }
  ExpectMigrated(Source(), Destination(), true);
  EXPECT_TRUE(fs::exists(DriveCPath(Destination(), kyvengine_testing::kUndoFile)));
  EXPECT_EQ(SourceState(), source_before);

  // The destination leaves for an address where nothing listens: the source hears it go and
  // waits again.
  EXPECT_TRUE(IsFault(Ask(*destination, "CreateClient=<IpAddress>" + destination_address_ +
                                            "</IpAddress>" + kPassword),
                      "10061"));
  EXPECT_TRUE(source->WaitFor("event Connected 0")) << source->Output();
  EXPECT_TRUE(source->WaitFor(kWaiting)) << source->Output();
  // The next destination connects. The template loaded above brought its own TCP port (the
  // options it was saved with), so the test's port is set again first.
  Ask(*destination, "SetOption=<Name>TCP Port</Name><Type>INTEGER</Type><Value>" +
                        std::to_string(TcpPort()) + "</Value>");
  const std::string again = AskToConnect(*destination, ConnectRequest(kPassword));
  EXPECT_EQ(again.find("<faultcode>"), std::string::npos) << again;
  EXPECT_TRUE(source->WaitFor("event Connected 1")) << source->Output();
  destination.reset();
  EXPECT_TRUE(source->WaitFor("event Connected 0")) << source->Output();
  EXPECT_TRUE(source->WaitFor(kWaiting)) << source->Output();

  const ProgramOutcome undone =
      RunEngineProgram(Destination(), "kyvengine", {"/UNDO", kyvengine_testing::kUndoFile});
  ASSERT_EQ(undone.status, 0) << undone.output;
  ExpectMigrated(Source(), Destination(), false);
}

TEST_F(RealTimeMigrationTest, TheCommandLineFindsTheSourceMigratesAndUndoes) {
  const std::string heard = FindSourceByBroadcast();
  ASSERT_EQ(heard, source_address_);
  std::unique_ptr<ProgramRun> source = Engine(Source(), {"/W", "/PASSWORD", "secret1"});
  ASSERT_TRUE(source->WaitFor(kWaiting)) << source->Output();

  std::unique_ptr<ProgramRun> destination =
      Engine(Destination(), {"/C", heard, "/T", "ann.qmt", "/PASSWORD", "secret1"});
  ASSERT_EQ(destination->Wait(), 0) << destination->Output();
  EXPECT_NE(destination->Output().find("kyvengine: finished successfully"), std::string::npos);
  ExpectMigrated(Source(), Destination(), true);
  EXPECT_TRUE(
      source->WaitFor("Connected to destination system: DEST-PC (" + destination_address_ + ")"))
      << source->Output();
  EXPECT_TRUE(source->WaitFor(kWaiting)) << source->Output();

  const ProgramOutcome undone =
      RunEngineProgram(Destination(), "kyvengine", {"/UNDO", kyvengine_testing::kUndoFile});
  ASSERT_EQ(undone.status, 0) << undone.output;
  ExpectMigrated(Source(), Destination(), false);

  // Ctrl+C ends the source that waits for the next destination.
  source->Signal(SIGINT);
  EXPECT_EQ(source->Wait(), 1) << source->Output();
}

TEST_F(RealTimeMigrationTest, TheCommandLineRunStopsBeforeApplying) {
  std::unique_ptr<ProgramRun> source = Engine(Source(), {"/W", "/PASSWORD", "secret1"});
  ASSERT_TRUE(source->WaitFor(kWaiting)) << source->Output();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool scripts_differ;
    std::vector<std::string> printed;
    bool connects;
  };
  const Case cases[] = {
      {"missing template",
       ConnectArguments("none.qmt", "secret1"),
       false,
       {"failed: error 2: The system cannot find the file specified."},
       false},
      {"wrong password",
       ConnectArguments("ann.qmt", "secret2"),
       false,
       {"failed: error 1323: Incorrect Password.  Connection can not be established."},
       false},
      {"differing scripts",
       ConnectArguments("ann.qmt", "secret1"),
       true,
       {"answered Yes: The migration scripts on the source computer differ",
        "failed: error 1223: The operation was canceled by the user."},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scripts_differ)
      ChangeCompiledScriptOnSource();
    std::unique_ptr<ProgramRun> destination = Engine(Destination(), c.arguments);
    EXPECT_EQ(destination->Wait(), 1);
    const std::string output = destination->Output();
    for (const std::string& text : c.printed)
      EXPECT_NE(output.find(text), std::string::npos) << output;
    ExpectMigrated(Source(), Destination(), false);
    if (c.connects)
      EXPECT_TRUE(Shows(*source, "Connected to destination system")) << source->Output();
    else
      EXPECT_EQ(source->Output().find("Connected to destination system"), std::string::npos);
    // After a wrong password the source waits a moment before it listens again.
    if (!c.connects)
      std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  source->Signal(SIGINT);
  EXPECT_EQ(source->Wait(), 1) << source->Output();
}

// A folder of many documents, of sizes about the edges of the blocks they travel in, arrives
// whole: each is asked for while the one before it is still being written.
TEST_F(RealTimeMigrationTest, AFolderOfManyDocumentsArrivesWhole) {
  const std::string folder = "C:\\Documents and Settings\\Ann\\My Documents\\Many\\";
  fs::create_directories(DriveCPath(Source(), folder));
  constexpr std::size_t kBlockData = 8192 - 51;
  const std::size_t sizes[] = {0,      1,       kBlockData - 1, kBlockData, kBlockData + 1,
                               100000, 3 << 20, 14000,          40000,      2 * kBlockData};
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    names.push_back("note" + std::to_string(i) + ".txt");
    std::string text(sizes[i % std::size(sizes)], '\0');
    for (std::size_t at = 0; at < text.size(); ++at)
      text[at] = static_cast<char>('a' + (at * 31 + i * 7 + at / 4099) % 26);
    std::ofstream(DriveCPath(Source(), folder + names.back()), std::ios::binary) << text;
  }
  std::unique_ptr<ProgramRun> source = Engine(Source(), {"/W", "/PASSWORD", "secret1"});
  ASSERT_TRUE(source->WaitFor(kWaiting)) << source->Output();
  std::unique_ptr<ProgramRun> destination =
      Engine(Destination(), ConnectArguments("ann.qmt", "secret1"));
  ASSERT_EQ(destination->Wait(), 0) << destination->Output();
  for (const std::string& name : names) {
    const fs::path applied = DriveCPath(Destination(), folder + name);
    ASSERT_TRUE(fs::exists(applied)) << name;
    EXPECT_TRUE(kyvengine_testing::ReadHostFile(applied) ==
                kyvengine_testing::ReadHostFile(DriveCPath(Source(), folder + name)))
        << name;
  }
  source->Signal(SIGINT);
  EXPECT_EQ(source->Wait(), 1) << source->Output();
}

// A large document that does not compress keeps the apply busy long enough to be cut short while
// it copies, however far ahead the destination reads.
TEST_F(RealTimeMigrationTest, ACancelledOrLostRunEndsAndTheSourceListensAgain) {
  {
    std::ofstream big(
        DriveCPath(Source(), "C:\\Documents and Settings\\Ann\\My Documents\\big.txt"),
        std::ios::binary);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::string block(16 * 1024, '\0');
    for (int i = 0; i < 4096; ++i) {
      for (char& c : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state);
      }
      big << block;
    }
  }
  std::unique_ptr<ProgramRun> source = Engine(Source(), {"/W", "/PASSWORD", "secret1"});
  ASSERT_TRUE(source->WaitFor(kWaiting)) << source->Output();

  // Ctrl+C on the destination: its run stops, and the source waits for the next destination.
  std::unique_ptr<ProgramRun> cancelled =
      Engine(Destination(), ConnectArguments("ann.qmt", "secret1"));
  ASSERT_TRUE(cancelled->WaitFor("big.txt")) << cancelled->Output();
  cancelled->Signal(SIGINT);
  EXPECT_EQ(cancelled->Wait(), 1) << cancelled->Output();
  EXPECT_NE(cancelled->Output().find("kyvengine: failed: error 1223"), std::string::npos)
      << cancelled->Output();
  EXPECT_TRUE(source->WaitFor("Connected to destination system")) << source->Output();
  EXPECT_TRUE(source->WaitFor(kWaiting)) << source->Output();

  // The source ends while the destination applies: the destination's run fails, it does not wait
  // for the source forever.
  std::unique_ptr<ProgramRun> lost = Engine(Destination(), ConnectArguments("ann.qmt", "secret1"));
  ASSERT_TRUE(lost->WaitFor("big.txt")) << lost->Output();
  source->Signal(SIGKILL);
  EXPECT_EQ(lost->Wait(), 1) << lost->Output();
  EXPECT_NE(lost->Output().find("1226"), std::string::npos) << lost->Output();
}

}  // namespace

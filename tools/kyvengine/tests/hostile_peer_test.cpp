// Peers that do not play by the rules, against kyvengine on the sample machines: a peer of the
// test's own that connects to the waiting source (kyvengine /W) and says nothing, sends half a
// block, speaks another network version or guesses passwords; the source's password kept out of
// its command line; and the destination (kyvengine /C) reporting why a connection did not stand.
// The engines' handshake time-out is set short, so that nothing waits its 30 s default.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/tests/netpeer_process.h"
#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/engine_process.h"
#include "tools/kyvengine/tests/program_run.h"
#include "tools/kyvengine/tests/raw_peer.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::ProgramOutcome;
using engine_testing::RunEngineProgram;
using kyvengine_testing::AddressOf;
using kyvengine_testing::ConnectionRequest;
using kyvengine_testing::kEngineNetworkVersion;
using kyvengine_testing::ProgramRun;
using kyvengine_testing::RawPeer;
using network_testing::Fields;
using network_testing::Peer;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr char kWaiting[] = "Waiting for connection...";

// kyvengine run as a test's engine; Ctrl+C ends it with the test (a waiting source never ends on
// its own).
struct Interrupting {
  void operator()(ProgramRun* run) const {
    run->Signal(SIGINT);
    delete run;
  }
};
using EngineRun = std::unique_ptr<ProgramRun, Interrupting>;
constexpr int kHandshakeTimeoutMs = 1000;

class HostilePeerTest : public engine_testing::SampleMachinesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-hostile-"));
    ASSERT_NO_FATAL_FAILURE(PrepareRealTime(Port()));
    for (const fs::path& root : {Source(), Destination()}) {
      const ProgramOutcome set = RunEngineProgram(
          root, "kyvsoap",
          {"SetOption=<Name>Handshake timeout (ms)</Name><Type>INTEGER</Type><Value>" +
           std::to_string(kHandshakeTimeoutMs) + "</Value>"});
      ASSERT_EQ(set.status, 0) << set.output;
    }
    fs::copy_file(EngineFolder(Source()) / "ann.qmt", EngineFolder(Destination()) / "ann.qmt");
    source_address_ = AddressOf(Source());
  }

  static int Port() { return kyvengine_testing::TestPort(); }

  static EngineRun Engine(const fs::path& root, const std::vector<std::string>& arguments) {
    return EngineRun(new ProgramRun(root, VRNL_BINARY_DIR "/bin/kyvengine", arguments));
  }
  // The source, waiting for a destination with the password secret1.
  static EngineRun WaitingSource() {
    EngineRun source = Engine(Source(), {"/W", "/PASSWORD", "secret1"});
    EXPECT_TRUE(source->WaitFor(kWaiting)) << source->Output();
    return source;
  }

  // A destination engine's handshake with the source, as netpeer makes it: its outcome line.
  // While the source has not gone back to listening yet, the connection is refused and made
  // again.
  std::map<std::string, std::string> Destine(const std::string& password) const {
    std::map<std::string, std::string> outcome;
    for (int attempt = 0; attempt < 40; ++attempt) {
      Peer destination(Destination(), "connect " + source_address_ + " --port " +
                                          std::to_string(Port()) + " --password " + password);
      std::string line = destination.ReadLine();
      while (line.rfind("QStandardPaths: ", 0) == 0)
        line = destination.ReadLine();
      outcome = Fields(line);
      if (outcome["result"] != "10061")
        break;
      std::this_thread::sleep_for(milliseconds(250));
    }
    return outcome;
  }

  bool ConnectRaw(RawPeer& peer, milliseconds limit = milliseconds(10000)) const {
    return peer.Connect(source_address_, Port(), limit);
  }

  std::string source_address_;
};

TEST_F(HostilePeerTest, APeerThatNeverCompletesItsRequestIsDroppedAndTheNextDestinationServed) {
  EngineRun source = WaitingSource();
  struct Case {
    const char* name;
    std::size_t sent;
  };
  const std::vector<std::uint8_t> request =
      ConnectionRequest(kEngineNetworkVersion, std::vector<std::uint8_t>(26, 0x11));
  ASSERT_EQ(request.size(), 288u);
  for (const Case& c : {Case{"silent", 0}, Case{"cut short", 100}}) {
    SCOPED_TRACE(c.name);
    RawPeer peer;
    ASSERT_TRUE(ConnectRaw(peer));
    const std::vector<std::uint8_t> part(request.begin(), request.begin() + c.sent);
    ASSERT_TRUE(part.empty() || peer.Send(part));
    const auto start = Clock::now();
    EXPECT_TRUE(peer.ClosedWithin(milliseconds(kHandshakeTimeoutMs + 4000)));
    EXPECT_GE(Clock::now() - start, milliseconds(kHandshakeTimeoutMs - 100));
    EXPECT_TRUE(peer.Received().empty());
  }
  // The source listens again: a real destination connects.
  EXPECT_EQ(Destine("secret1").at("connected"), "1");
  EXPECT_TRUE(source->WaitFor("Connected to destination system")) << source->Output();
}

TEST_F(HostilePeerTest, ARequestOfAnotherNetworkVersionIsMetWithSilence) {
  EngineRun source = WaitingSource();
  RawPeer peer;
  ASSERT_TRUE(ConnectRaw(peer));
  ASSERT_TRUE(peer.Send(ConnectionRequest(kEngineNetworkVersion + 1)));
  peer.ClosedWithin(milliseconds(1500));
  EXPECT_TRUE(peer.Received().empty()) << peer.Received().size() << " bytes";
  // Of this engine's version, the same request is answered: a password is needed.
  RawPeer same;
  ASSERT_TRUE(ConnectRaw(same));
  ASSERT_TRUE(same.Send(ConnectionRequest(kEngineNetworkVersion)));
  EXPECT_TRUE(same.ReceiveAtLeast(72, milliseconds(5000)));
  ASSERT_EQ(same.Received().size(), 72u);
  EXPECT_EQ(same.Received()[32], 1);
}

TEST_F(HostilePeerTest, EachWrongPasswordInARowDelaysTheNextListeningLonger) {
  EngineRun source = WaitingSource();
  const std::vector<std::uint8_t> request =
      ConnectionRequest(kEngineNetworkVersion, std::vector<std::uint8_t>(8, 0x33));
  std::vector<milliseconds> gaps;
  Clock::time_point answered{};
  for (int attempt = 0; attempt < 5; ++attempt) {
    RawPeer peer;
    ASSERT_TRUE(ConnectRaw(peer)) << attempt;
    if (attempt > 0)
      gaps.push_back(std::chrono::duration_cast<milliseconds>(Clock::now() - answered));
    ASSERT_TRUE(peer.Send(request));
    ASSERT_TRUE(peer.ReceiveAtLeast(72, milliseconds(5000))) << attempt;
    EXPECT_EQ(peer.Received()[32], 2) << attempt;  // the wrong password's reply
    answered = Clock::now();
  }
  SCOPED_TRACE(testing::PrintToString(
      std::vector<long>{gaps[0].count(), gaps[1].count(), gaps[2].count(), gaps[3].count()}));
  EXPECT_GE(gaps[0], milliseconds(200));
  for (std::size_t gap = 1; gap < gaps.size(); ++gap)
    EXPECT_GT(gaps[gap], gaps[gap - 1] + milliseconds(150));
  EXPECT_GE(gaps[3], milliseconds(1800));
  EXPECT_LE(gaps[3], milliseconds(5000));
}

TEST_F(HostilePeerTest, ThePasswordNeverStaysInTheSourcesCommandLine) {
  const fs::path file = Source().parent_path() / "password.txt";
  std::ofstream(file) << "secret1\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
  };
  const Case cases[] = {
      {"given", {"/W", "/PASSWORD", "secret1"}, nullptr},
      {"bare", {"/W", "secret1"}, nullptr},
      {"standard input", {"/W", "/PASSWORD", "-"}, "secret1"},
      {"file", {"/W", "/PASSWORDFILE", file.string()}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun source = Engine(Source(), c.arguments);
    if (c.input)
      source->Send(c.input);
    ASSERT_TRUE(source->WaitFor(kWaiting)) << source->Output();
    std::ifstream cmdline("/proc/" + std::to_string(source->Pid()) + "/cmdline", std::ios::binary);
    const std::string command_line((std::istreambuf_iterator<char>(cmdline)),
                                   std::istreambuf_iterator<char>());
    EXPECT_NE(command_line.find("kyvengine"), std::string::npos);
    EXPECT_EQ(command_line.find("secret1"), std::string::npos) << command_line;
    EXPECT_EQ(Destine("secret1").at("connected"), "1");
  }
  EngineRun none = Engine(Source(), {"/W", "/PASSWORD", "-"});
  none->CloseInput();
  EXPECT_EQ(none->Wait(), 2);
  EXPECT_NE(none->Output().find("no password on the standard input"), std::string::npos)
      << none->Output();
}

TEST_F(HostilePeerTest, ARefusedConnectionIsReportedWithItsConnectionText) {
  EngineRun source = WaitingSource();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* printed;
  };
  const Case cases[] = {
      {"no password",
       {"/C", source_address_, "/T", "ann.qmt"},
       "failed: error 86: Server requires password."},
      {"wrong password",
       {"/C", source_address_, "/T", "ann.qmt", "/PASSWORD", "secret2"},
       "failed: error 1323: Incorrect Password.  Connection can not be established."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun destination = Engine(Destination(), c.arguments);
    EXPECT_EQ(destination->Wait(), 1);
    EXPECT_NE(destination->Output().find(c.printed), std::string::npos) << destination->Output();
  }
  source.reset();

  // Nobody listens on the port any more.
  EngineRun refused =
      Engine(Destination(), {"/C", source_address_, "/T", "ann.qmt", "/PASSWORD", "secret1"});
  EXPECT_EQ(refused->Wait(), 1);
  EXPECT_NE(refused->Output().find("failed: error 10061: An error occurred while trying to "
                                   "connect. The connection could not be established."),
            std::string::npos)
      << refused->Output();

  // A source that takes the connection and never answers.
  kyvengine_testing::SilentSource silent(source_address_, Port());
  ASSERT_TRUE(silent.IsListening());
  const auto start = Clock::now();
  EngineRun unanswered =
      Engine(Destination(), {"/C", source_address_, "/T", "ann.qmt", "/PASSWORD", "secret1"});
  EXPECT_EQ(unanswered->Wait(), 1);
  EXPECT_LT(Clock::now() - start, milliseconds(kHandshakeTimeoutMs + 15000));
  EXPECT_NE(unanswered->Output().find("failed: error 3: Connection was lost by the client."),
            std::string::npos)
      << unanswered->Output();
}

// A source that accepts the destination and then never answers its requests: the destination's
// run ends with a failure once its wait for the source's reply runs out, or at once on Ctrl+C,
// and closes the connection either way.
TEST_F(HostilePeerTest, ASourceThatStopsAnsweringEndsTheDestinationsRun) {
  struct Case {
    const char* name;
    int reply_timeout_ms;
    bool interrupted;
  };
  for (const Case& c : {Case{"reply time-out", 1500, false}, Case{"Ctrl+C", 600000, true}}) {
    SCOPED_TRACE(c.name);
    const ProgramOutcome set = RunEngineProgram(
        Destination(), "kyvsoap",
        {"SetOption=<Name>Peer reply timeout (ms)</Name><Type>INTEGER</Type><Value>" +
         std::to_string(c.reply_timeout_ms) + "</Value>"});
    ASSERT_EQ(set.status, 0) << set.output;
    kyvengine_testing::SilentSource source(source_address_, Port());
    ASSERT_TRUE(source.IsListening());
    EngineRun destination =
        Engine(Destination(), {"/C", source_address_, "/T", "ann.qmt", "/PASSWORD", "secret1"});
    ASSERT_TRUE(source.AcceptHandshake(kyvengine_testing::AcceptanceReply(kEngineNetworkVersion),
                                       milliseconds(20000)));
    if (c.interrupted) {
      std::this_thread::sleep_for(milliseconds(2000));
      destination->Signal(SIGINT);
    }
    // From the signal, or from the acceptance.
    const auto start = Clock::now();
    const milliseconds limit(c.interrupted ? 5000 : c.reply_timeout_ms + 5000);
    EXPECT_TRUE(source.ClosedWithin(limit));
    EXPECT_EQ(destination->Wait(), 1);
    EXPECT_LT(Clock::now() - start, limit);
    EXPECT_NE(destination->Output().find("kyvengine: failed"), std::string::npos)
        << destination->Output();
  }
}

}  // namespace

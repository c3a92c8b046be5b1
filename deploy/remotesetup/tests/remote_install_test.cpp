// A remote installation between two sample machines, each side run by the remotesetup host in a
// process of its own through RemoteSetupImpl's COM object: B waits, A connects with the setup
// program of its CD drive.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "deploy/remotesetup/tests/setup_record.h"
#include "engine/network/tests/netpeer_process.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/net/machine_network.h"

namespace {

namespace fs = std::filesystem;
using network_testing::Peer;

// A path as machine A sees it; SetUpTestSuite maps D: to the folder that serves as its CD.
constexpr char kLaunchFile[] = "D:\\VRNLInst\\disk1\\Setup.exe";
constexpr char kCommandLine[] = "SERVER mingui cleanup";
constexpr char kProgram[] = "../bin/remotesetup";

// Each process id gets a block of 20 ports, and each test its own index within it: id 12345 gives
// 24000 + 345 * 20 = 30900, so Port(3) is 30903.
int Port(int index) {
  return 24000 + static_cast<int>(::getpid() % 500) * 20 + index;
}

// What one side printed: its states in order, and its other lines.
struct SideRun {
  std::vector<std::pair<int, int>> states;
  std::vector<std::string> lines;
};

// Reads until an empty line, taken as the end of the output. "state 4 995" becomes the pair {4,
// 995}, while a line such as "idle 1" does not match the pattern and is kept as text.
SideRun ReadRun(Peer& peer) {
  SideRun run;
  for (std::string line = peer.ReadLine(); !line.empty(); line = peer.ReadLine()) {
    int state = 0;
    int error = 0;
    if (std::sscanf(line.c_str(), "state %d %d", &state, &error) == 2)
      run.states.emplace_back(state, error);
    else
      run.lines.push_back(line);
  }
  return run;
}

using States = std::vector<std::pair<int, int>>;

// The two machines are built once for the suite, as that is slow work compared with a test; SetUp
// clears what a test leaves on B.
class RemoteInstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Named after the process id so that parallel runs do not share machines; a leftover folder
    // from an earlier process with the same id is removed first.
    dir_ = new fs::path(fs::temp_directory_path() /
                        ("vrnl-remotesetup-" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    machine::MachineTraits a;
    // The answer script for B's message box names this computer, so the two must agree.
    a.computer = "DEST-PC";
    a.user = "Ann";
    machine::CreateMachine(A(), a);
    machine::MachineTraits b;
    b.os = machine::OsVersion::kWin2000;
    b.computer = "SRC-PC";
    b.user = "Bob";
    machine::CreateMachine(B(), b);
    // A's CD: the setup program (the recorder stand-in) and a tree with nested subfolders.
    const fs::path disk = Cd() / "VRNLInst" / "disk1";
    fs::create_directories(disk / "sub" / "deeper");
    fs::copy_file(fs::path(VRNL_BIN_DIR) / "sfx_recorder", disk / "Setup.exe");
    std::ofstream(disk / "readme.txt") << "read me";
    // An empty file checks that a transfer without content still creates its target, and x.bin
    // below checks folders nested two deep.
    std::ofstream(disk / "sub" / "empty.txt");
    std::ofstream(disk / "sub" / "deeper" / "x.bin") << std::string(4096, 'x');
    machine::SetCurrentRoot(A());
    ASSERT_EQ(
        std::system(("'" VRNL_BIN_DIR "/winmachine' drive '" + A().string() +
                     "' D: --type cdrom --label VRNL --target '" + Cd().string() + "' >/dev/null")
                        .c_str()),
        0);
    // Each side creates the COM object on its own machine, so both need the registration.
    for (const fs::path& root : {A(), B()}) {
      const std::string command = "VRNL_MACHINE='" + root.string() +
                                  "' '" VRNL_BIN_DIR "/regsvr32' /s 'Z:" VRNL_COMPONENTS_DIR
                                  "/RemoteSetupImpl.dll'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // B's question to its user is a message box of the GUI layer.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path runtime = *dir_ / "runtime";
    fs::create_directory(runtime);
    // The runtime directory is expected to be accessible to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  static void TearDownTestSuite() {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("VRNL_RESPONDER_SCRIPT");
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(*dir_, ignored);
    delete dir_;
  }
  void SetUp() override {
    fs::remove_all(Received());
    fs::remove(B() / "drive_c" / "recorder.txt");
    // Yes is the default; a test that wants a refusal calls Answer again before it starts the
    // peers.
    Answer("6");
  }

  static fs::path A() { return *dir_ / "a-xp"; }
  static fs::path B() { return *dir_ / "b-2000"; }
  static fs::path Cd() { return *dir_ / "cd"; }
  // The receive folder on B as the host sees it, below the temporary folder of B's user.
  static fs::path Received() {
    return B() / "drive_c" / "Documents and Settings" / "Bob" / "Local Settings" / "Temp" /
           "Tethra";
  }
  // Changes the process-wide current root as a side effect and does not restore it.
  static std::string AddressOf(const fs::path& root) {
    machine::SetCurrentRoot(root);
    return win::net::DottedText(win::net::MachineAddress());
  }
  // How B's user answers the question about the connecting machine (6 Yes, 7 No).
  static void Answer(const std::string& answer) {
    const fs::path script = *dir_ / "responder.txt";
    // Writes one line such as "box 6 DEST-PC". The file is replaced on each call, and the variable
    // must be set before B is started, since a child process takes its environment at the start.
    std::ofstream(script) << "box " << answer << " DEST-PC\n";
    ::setenv("VRNL_RESPONDER_SCRIPT", script.c_str(), 1);
  }

  // B waits with `b_options`, A connects to it with `a_options`; both runs.
  static std::pair<SideRun, SideRun> Install(int port,
                                             const std::string& a_options = std::string(),
                                             const std::string& b_options = std::string()) {
    const std::string on_port = " --port " + std::to_string(port) + " --time 15000";
    // The side's own options come after the common ones, so a test can state --time again, as the
    // version test does with 3000.
    Peer b(B(), "wait" + on_port + b_options, kProgram);
    // B listens once it reported waiting.
    std::vector<std::string> b_lines;
    // A is started only after this line, or it could find the port closed. An empty line means B
    // ended early and stops the loop, which would otherwise not end.
    for (std::string line = b.ReadLine(); line != "state 0 0"; line = b.ReadLine()) {
      if (line.empty())
        break;
      b_lines.push_back(line);
    }
    Peer a(A(),
           "connect " + AddressOf(B()) + " '" + kLaunchFile + "' '" + kCommandLine + "'" + on_port +
               a_options,
           kProgram);
    // Both outputs are read to their end, so both sides are done when Install returns and the port
    // can be used again.
    SideRun connected = ReadRun(a);
    SideRun waited = ReadRun(b);
    // Puts back the state line the loop above consumed, so that expected lists can start with {0,
    // 0}; the lines read before it are put back in the same way.
    waited.states.insert(waited.states.begin(), {0, 0});
    waited.lines.insert(waited.lines.begin(), b_lines.begin(), b_lines.end());
    return {connected, waited};
  }

  // Checks both traces an installation leaves on B: the receive folder and the record of the
  // started program.
  static bool NothingReceived() {
    return !fs::exists(Received()) && !fs::exists(B() / "drive_c" / "recorder.txt");
  }

  // Set in SetUpTestSuite and deleted in TearDownTestSuite, as the static helpers need it in
  // between.
  static fs::path* dir_;
};

fs::path* RemoteInstallTest::dir_ = nullptr;

TEST_F(RemoteInstallTest, TheSetupFolderIsRebuiltOnTheWaitingMachineAndItsProgramStarted) {
  const auto [a, b] = Install(Port(0));
  EXPECT_EQ(a.states, (States{{1, 0}, {2, 0}, {4, 0}}));
  // Only the waiting side reports installing (3); the connecting side goes from connected to
  // finished.
  EXPECT_EQ(b.states, (States{{0, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(a.lines, (std::vector<std::string>{"idle 1", "started 0 0", "idle 1", "done"}));
  EXPECT_EQ(b.lines, (std::vector<std::string>{"idle 1", "started 0 0", "idle 1", "done"}));

  EXPECT_EQ(network_testing::ReadFile(Received() / "readme.txt"), "read me");
  EXPECT_EQ(fs::file_size(Received() / "Setup.exe"), fs::file_size(VRNL_BIN_DIR "/sfx_recorder"));
  EXPECT_EQ(fs::file_size(Received() / "sub" / "deeper" / "x.bin"), 4096u);
  // Must hold before the next line, since file_size throws for a missing file.
  ASSERT_TRUE(fs::exists(Received() / "sub" / "empty.txt"));
  EXPECT_EQ(fs::file_size(Received() / "sub" / "empty.txt"), 0u);

  // The started program runs on its own and may write its record after both sides have ended, so
  // the test waits for it.
  const auto records = remotesetup_testing::WaitForRecords(B() / "drive_c" / "recorder.txt");
  ASSERT_EQ(records.size(), 1u);
  // Guards the two indexed reads below.
  ASSERT_GE(records[0].size(), 3u);
  EXPECT_EQ(records[0][1], "Setup.exe SERVER mingui cleanup");
  EXPECT_EQ(records[0][2], "C:\\Documents and Settings\\Bob\\Local Settings\\Temp\\Tethra");
}

TEST_F(RemoteInstallTest, ConnectionsThatDoNotStandEndWith995AndMoveNothing) {
  // Another network version: B refuses the handshake and goes on waiting until its time is up.
  const auto [a, b] = Install(Port(1), std::string(), " --version 0x4001 --time 3000");
  // Error 995 reaches only the side whose connection failed. For B nothing went wrong: it stays
  // idle until its time runs out and finishes with 0.
  EXPECT_EQ(a.states, (States{{1, 0}, {4, 995}}));
  EXPECT_EQ(b.states, (States{{0, 0}, {4, 0}}));
  EXPECT_TRUE(NothingReceived());

  // Nothing waits at the address.
  Peer nobody(
      A(),
      "connect " + AddressOf(B()) + " '" + kLaunchFile + "' x --port " + std::to_string(Port(2)),
      kProgram);
  // The same result as a refused handshake: the connecting side does not tell the two apart.
  EXPECT_EQ(ReadRun(nobody).states, (States{{1, 0}, {4, 995}}));
}

// A refusal is not an error on either side. B still reports installing, because that state goes
// out before its user is asked, and the No then cancels the status without an error code.
TEST_F(RemoteInstallTest, NoFromTheWaitingMachinesUserMovesNothing) {
  Answer("7");
  const auto [a, b] = Install(Port(3));
  EXPECT_EQ(a.states, (States{{1, 0}, {2, 0}, {4, 0}}));
  EXPECT_EQ(b.states, (States{{0, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_TRUE(NothingReceived());
}

TEST_F(RemoteInstallTest, CancelsOnEitherSideMoveNothing) {
  struct Case {
    const char* name;
    std::string a_options;
    std::string b_options;
  };
  // The number after --cancel-at is the state at which that side cancels: 3 is installing, 2 is
  // connected.
  for (const Case& c : {Case{"waiting side, as it starts installing", "", " --cancel-at 3"},
                        Case{"connecting side, once connected", " --cancel-at 2", ""}}) {
    SCOPED_TRACE(c.name);
    // Both cases can use one port, as Install returns only after both sides have ended.
    const auto [a, b] = Install(Port(4), c.a_options, c.b_options);
    // Only the last state is compared, since how far each side gets before the cancel takes effect
    // depends on timing; for B the error is left open as well.
    EXPECT_EQ(a.states.back(), (std::pair{4, 0}));
    EXPECT_EQ(b.states.back().first, 4);
    EXPECT_TRUE(NothingReceived());
  }
}

TEST_F(RemoteInstallTest, ConnectWhileBusyIsRefusedAndAcceptedAfterTheEnd) {
  // B answers once; the second Connect finds nobody waiting.
  const auto [a, b] = Install(Port(5), " --again 1");
  // The first three states belong to the installation that succeeded, the last two to the repeated
  // connect. The refused attempt in between adds no state.
  EXPECT_EQ(a.states, (States{{1, 0}, {2, 0}, {4, 0}, {1, 0}, {4, 995}}));
  // 80070005 is E_ACCESSDENIED in hexadecimal, the answer to a Connect made while the first one
  // still runs.
  EXPECT_EQ(a.lines, (std::vector<std::string>{"idle 1", "started 0 0", "busy 80070005", "idle 1",
                                               "again 0 0", "done"}));
}

}  // namespace

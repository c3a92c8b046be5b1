// The IP network between two machines run as two processes (netpeer), and its operations in this
// process.
#include "engine/network/ip_network.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "engine/network/ip_machine.h"
#include "engine/network/network_manager.h"
#include "engine/network/network_strings.h"
#include "engine/network/tests/netpeer_process.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/net/machine_network.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;
using network_testing::ReadFile;

// The two machine roots are built once for the suite and shared by its tests, so state such as a
// log file outlives a test. Tests keep apart by taking different port indexes, which must stay
// below 20 because each process gets a block of 20 ports.
class TwoMachineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { machines_ = new network_testing::TwoMachines("vrnl-ipnet"); }
  static void TearDownTestSuite() { delete machines_; }

  static std::filesystem::path Source() { return machines_->Source(); }
  static std::filesystem::path Destination() { return machines_->Destination(); }
  // A port of this test process, so that test runs side by side never meet.
  static int Port(int index) { return 20000 + static_cast<int>(::getpid() % 2000) * 20 + index; }

  // The fields of each side's outcome line, keyed by the word before "=", and the source's network
  // log as it stood after its output ended.
  struct Run {
    std::map<std::string, std::string> source;
    std::map<std::string, std::string> destination;
    std::string source_log;
  };

  // The source listens, the destination connects; both outcomes.
  static Run Connect(const std::string& listen_options, const std::string& connect_options) {
    // Removes the log of an earlier run on the same machine, whose refusal messages could
    // otherwise satisfy the searches made after this one.
    std::filesystem::remove(Source() / "drive_c" / "netpeer-network.log");
    Peer source(Source(), "listen " + listen_options);
    // Waiting for this line keeps the destination from starting before the source says that it
    // listens.
    const std::string listening = source.ReadLine();
    EXPECT_EQ(listening.rfind("listening ", 0), 0u) << listening;
    const std::string address = listening.substr(listening.find(' ') + 1);
    Peer destination(Destination(), "connect " + address + " " + connect_options);
    Run run;
    run.destination = Fields(destination.ReadLine());
    run.source = Fields(source.ReadLine());
    // Drains the source until ReadLine gives an empty line, so that the log is not read while the
    // source is still printing.
    while (!source.ReadLine().empty()) {
    }
    run.source_log = ReadFile(Source() / "drive_c" / "netpeer-network.log");
    return run;
  }

  static network_testing::TwoMachines* machines_;
};

network_testing::TwoMachines* TwoMachineTest::machines_ = nullptr;

TEST_F(TwoMachineTest, WithoutPasswordsBothSidesGetTheOtherMachine) {
  // With process id 4321, index 0 gives 20000 + 321 * 20 = 26420. Both sides must be given the
  // same port.
  const std::string port = "--port " + std::to_string(Port(0));
  const Run run = Connect(port, port);
  EXPECT_EQ(run.destination.at("result"), "0");
  EXPECT_EQ(run.destination.at("connected"), "1");
  EXPECT_EQ(run.destination.at("name"), "SOURCE-PC");
  EXPECT_EQ(run.destination.at("version"), "6");
  EXPECT_EQ(run.source.at("connected"), "1");
  EXPECT_EQ(run.source.at("name"), "DEST-PC");
  // Each side knows the other by the address the connection came from.
  machine::SetCurrentRoot(Destination());
  // The addresses are compared crosswise: the source reports the destination's address, which
  // MachineAddress returns while the destination is the current root.
  EXPECT_EQ(run.source.at("address"), win::net::DottedText(win::net::MachineAddress()));
  machine::SetCurrentRoot(Source());
  EXPECT_EQ(run.destination.at("address"), win::net::DottedText(win::net::MachineAddress()));
}

TEST_F(TwoMachineTest, PasswordsVersionsAndRoles) {
  // The two sides can end with different results for the same refusal: a missing password gives 5
  // at the destination but 2 at the source.
  struct Case {
    const char* name;
    std::string listen;
    std::string connect;
    const char* destination_result;
    const char* source_result;
    // True where the source must log both that it closes the connection and that it cancels its
    // advertisement. The version mismatch fails without either message.
    bool refusal_logged;
  } cases[] = {
      {"no password to a protected source", "--password secret", "", "5", "2", true},
      {"wrong password", "--password secret", "--password wrong", "2", "2", true},
      {"right password", "--password secret", "--password secret", "0", "0", false},
      {"password to an open source", "", "--password secret", "0", "0", false},
      // The source does not answer: the destination gives up after its handshake time-out.
      {"source of another network version", "--network-version 4",
       "--network-version 3 --handshake-timeout 1000", "3", "3", false},
      {"a source whose executor is a destination", "--role destination", "", "3", "2", true},
  };
  // Index 0 belongs to the test above and 10 and 11 to those below, so the six cases use 1 to 6.
  int index = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string port = "--port " + std::to_string(Port(index++)) + " ";
    const Run run = Connect(port + c.listen, port + c.connect);
    EXPECT_EQ(run.destination.at("result"), c.destination_result);
    EXPECT_EQ(run.source.at("result"), c.source_result);
    // A destination counts as connected only with result 0, so this value is derived from the
    // expected result and has no column of its own.
    EXPECT_EQ(run.destination.at("connected"),
              std::string(c.destination_result) == "0" ? "1" : "0");
    const bool closing =
        run.source_log.find("AcceptClientConnectionRequest - closing connection") !=
        std::string::npos;
    const bool canceling =
        run.source_log.find("AcceptClientConnectionRequest - canceling advertisement") !=
        std::string::npos;
    EXPECT_EQ(closing, c.refusal_logged);
    EXPECT_EQ(canceling, c.refusal_logged);
    // The password must not appear in the source's log in plain text, whether the handshake
    // succeeds or fails.
    EXPECT_EQ(run.source_log.find("secret"), std::string::npos);
  }
}

TEST_F(TwoMachineTest, NetworkVersionGivesTheVersionCharacter) {
  const std::string options = "--port " + std::to_string(Port(10)) + " --network-version 3";
  const Run run = Connect(options, options);
  // Both sides report 9 with network version 3, where the first test, which sets no version,
  // expects 6.
  EXPECT_EQ(run.destination.at("version"), "9");
  EXPECT_EQ(run.source.at("version"), "9");
}

TEST_F(TwoMachineTest, ConnectingWhereNothingListensIsRefused) {
  // The source's root is made current only to learn its address; no netpeer is started there, so
  // nothing answers on the port.
  machine::SetCurrentRoot(Source());
  const std::string address = win::net::DottedText(win::net::MachineAddress());
  Peer destination(Destination(), "connect " + address + " --port " + std::to_string(Port(11)));
  const auto outcome = Fields(destination.ReadLine());
  // 10061 is the Winsock code for a refused connection (WSAECONNREFUSED).
  EXPECT_EQ(outcome.at("result"), "10061");
  // The message has spaces, but Fields joins words without "=" to the field before them, so "text"
  // holds the whole sentence. Only its beginning is compared.
  EXPECT_EQ(outcome.at("text").rfind("An error occurred while trying to connect.", 0), 0u);
  while (!destination.ReadLine().empty()) {
  }
  EXPECT_NE(ReadFile(Destination() / "drive_c" / "netpeer-network.log")
                .find("NetworkManager::Connect - failed to connect"),
            std::string::npos);
}

TEST_F(TwoMachineTest, IpMachineAddresses) {
  machine::SetCurrentRoot(Source());
  const std::string own = win::net::DottedText(win::net::MachineAddress());
  IpMachine named("SOURCE-PC", "6", OperatingSystemInfo());
  // No address was added, so the list must come from the computer name, which resolves to this
  // machine's own address.
  EXPECT_EQ(named.GetAddresses(), std::list<std::string>{own});
  IpMachine listed("SOURCE-PC", "6", OperatingSystemInfo());
  // The name is added before the dotted address, yet GetAddress must return the dotted one, so it
  // does not simply give back the first entry as written.
  listed.AddAddress("SOURCE-PC");
  listed.AddAddress(own);
  EXPECT_EQ(listed.GetAddress(), own);
}

// Operations of this process's network, whose network log goes to a file.
class IpNetworkTest : public ::testing::Test {
 protected:
  // The log is set up before the network manager and the network, so that their messages reach the
  // file from the start.
  void SetUp() override {
    LogManager::Initialize();
    log_ = &LogManager::GetInstance()->GetNetworkLog();
    log_->SetPath("C:\\network.log");
    log_->SetLevel(3);
    log_->SetEnabled(true);
    InitializeNetworkManager();
    network_ = IpNetwork::Acquire();
  }
  // Undoes SetUp in reverse order: the network goes first and the logs last, so that both can
  // still log while they shut down.
  void TearDown() override {
    IpNetwork::Release();
    ReleaseNetworkManager();
    LogManager::Terminate();
  }
  std::string Log() {
    // Closes the log before reading its file, so call this only after the operations whose
    // messages are wanted.
    log_->Close();
    return ReadFile(machine_.root() / "drive_c" / "network.log");
  }

  // Constructed before SetUp and destroyed after TearDown, so the root behind "C:\\network.log"
  // exists for as long as the log is in use.
  win::testing::TestMachine machine_;
  FileLog* log_ = nullptr;
  IpNetwork* network_ = nullptr;
};

TEST_F(IpNetworkTest, CancellingAListeningOperationEndsItAndASecondCancelDoesNothing) {
  const win::HANDLE caller = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  const win::HANDLE handle = network_->WaitForConnection(caller);
  ASSERT_NE(handle, nullptr);
  network_->CancelOperation(handle);
  // The handle is the same, but the first cancel has already ended the operation; the second must
  // only log that there is nothing left to cancel.
  network_->CancelOperation(handle);
  EXPECT_EQ(network_->GetMachineInfoProtocol().GetState(), MachineInfoProtocol::kEnded);
  const std::string log = Log();
  EXPECT_NE(log.find("IpNetwork::WaitForClientOpenCompletion - operation cancelled"),
            std::string::npos);
  EXPECT_NE(log.find("IpNetwork::CancelOperation, cancel handle is null. no cancelation performed"),
            std::string::npos);
  win::CloseHandle(caller);
}

}  // namespace

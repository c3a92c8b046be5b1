// Two local connections of this process on one machine (the named objects are the machine's),
// and the local network between netpeer processes of one machine.
#include "engine/network/local_connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/local_network.h"
#include "engine/network/network_manager.h"
#include "engine/network/owned_event.h"
#include "engine/network/serial_command_block.h"
#include "engine/network/tests/netpeer_process.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/tests/process_threads.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/waitable.h"
#include "shared/files/memory_file.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;
using network_testing::ReadFile;

// Records, on the receiving thread, the object codes of the requests routed to it and the closes
// it hears of.
class Recorder : public ICommandBlockCallBack {
 public:
  // Tells the two kinds of news apart by block type alone: a path map block is a request, and a
  // block of any other type counts as a close. Advertising a recorder for further types would
  // therefore inflate closes_.
  void OnReceiveCommandBlock(CommandBlock* block, Connection*) override {
    std::lock_guard lock(mutex_);
    if (block->GetType() == kPathMapBlock) {
      codes_.push_back(block->ReadUInt32(32));
      sizes_.push_back(block->GetLength());
    } else {
      ++closes_;
    }
  }
  // Returns a copy made under the lock, so the test thread can compare it while the receiving
  // thread keeps adding.
  std::vector<std::uint32_t> codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }
  std::vector<std::int32_t> sizes() {
    std::lock_guard lock(mutex_);
    return sizes_;
  }
  int closes() {
    std::lock_guard lock(mutex_);
    return closes_;
  }

 private:
  // Guards the three fields below, which the receiving thread writes and the test thread reads.
  std::mutex mutex_;
  std::vector<std::uint32_t> codes_;
  // Filled together with codes_ under one lock, so the same index in both belongs to the same
  // request.
  std::vector<std::int32_t> sizes_;
  int closes_ = 0;
};

// Polls every 2 ms for up to about 5 seconds, for effects that other threads bring about. The
// condition is tested before the deadline, so one that already holds returns true without
// sleeping.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Asks without waiting, through a time-out of 0. A successful wait resets an auto-reset event, so
// on such an event a second call would no longer see the signal.
bool IsSet(win::HANDLE event) {
  return win::WaitForSingleObject(event, 0) == win::WAIT_OBJECT_0;
}

// Builds a block of exactly the given total size: 43 bytes is the length without extra data, so
// 16380 asks for 16337 more. The size must be at least 43, as a smaller one would wrap in the
// 16-bit cast. The code goes to offset 32, where Recorder reads it.
SerialCommandBlock Request(std::uint32_t code, std::int32_t size = 43) {
  SerialCommandBlock block(kPathMapBlock, 0, static_cast<std::uint16_t>(size - 43));
  block.WriteUInt32(32, code);
  return block;
}

class LocalConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proves the 43 that Request relies on; if the block's fixed part changed, the sizes in these
    // tests would all be off.
    ASSERT_EQ(Request(0).GetLength(), 43);
    LogManager::Initialize();
    FileLog& log = LogManager::GetInstance()->GetNetworkLog();
    log.SetPath("C:\\network.log");
    log.SetLevel(3);
    log.SetEnabled(true);
  }
  // The connections go before the logs because closing them writes log messages. Resetting a
  // pointer that a test has already reset does nothing.
  void TearDown() override {
    client_.reset();
    server_.reset();
    LogManager::Terminate();
  }
  // The server opens first, the client second.
  void Connect() {
    // The server's Open returns true while no client exists yet, so success here means only that
    // the wait has begun; the event reports the connection itself.
    ASSERT_TRUE(server_->Open(server_opened_));
    EXPECT_FALSE(server_->IsConnected());
    EXPECT_FALSE(IsSet(server_opened_));
    // With the server already waiting, the client is connected and its event set by the time Open
    // returns.
    ASSERT_TRUE(client_->Open(client_opened_));
    EXPECT_TRUE(client_->IsConnected());
    EXPECT_TRUE(IsSet(client_opened_));
    // The server learns of the client on another thread, so its side is polled instead of checked
    // at once.
    ASSERT_TRUE(Eventually([&] { return IsSet(server_opened_); }));
    EXPECT_TRUE(server_->IsConnected());
    // The recorders are registered only after both sides are connected and before a test sends
    // anything, so no request can arrive unheard.
    server_->Advertise(&server_heard_, kPathMapBlock);
    client_->Advertise(&client_heard_, kPathMapBlock);
  }
  std::string Log() {
    LogManager::GetInstance()->GetNetworkLog().Close();
    return ReadFile(machine_.root() / "drive_c" / "network.log");
  }

  win::testing::TestMachine machine_;
  OwnedEvent server_opened_;
  OwnedEvent client_opened_;
  std::unique_ptr<LocalConnection> server_ = std::make_unique<LocalServerConnection>();
  std::unique_ptr<LocalConnection> client_ = std::make_unique<LocalClientConnection>();
  // The recorders are declared after the connections and so would be destroyed before them;
  // TearDown resets the connections first, which keeps a late callback from reaching a dead
  // recorder.
  Recorder server_heard_;
  Recorder client_heard_;
};

TEST_F(LocalConnectionTest, LargestBlocksBothWaysAndManyInOrder) {
  Connect();
  // 16380 bytes is the largest block that fits; the end of the test shows that one byte more is
  // refused.
  const SerialCommandBlock largest = Request(7, 16380);
  EXPECT_TRUE(client_->SendCommandBlock(largest));
  EXPECT_TRUE(server_->SendCommandBlock(largest));
  ASSERT_TRUE(Eventually([&] { return server_heard_.sizes().size() == 1; }));
  ASSERT_TRUE(Eventually([&] { return client_heard_.sizes().size() == 1; }));
  EXPECT_EQ(server_heard_.sizes(), std::vector<std::int32_t>{16380});
  EXPECT_EQ(client_heard_.sizes(), std::vector<std::int32_t>{16380});

  std::vector<std::uint32_t> sent;
  for (std::uint32_t code = 100; code < 300; ++code) {
    ASSERT_TRUE(client_->SendCommandBlock(Request(code)));
    sent.push_back(code);
  }
  // 201 is the largest block sent first plus the 200 codes from 100 to 299.
  ASSERT_TRUE(Eventually([&] { return server_heard_.codes().size() == 201; }));
  std::vector<std::uint32_t> got = server_heard_.codes();
  // Drops code 7 of the largest block, leaving the numbered requests to be compared for order as
  // well as for completeness.
  got.erase(got.begin());
  EXPECT_EQ(got, sent);

  const std::vector<std::uint8_t> too_large(16381, 0);
  EXPECT_FALSE(client_->WriteData(too_large.data(), 16381));
}

TEST_F(LocalConnectionTest, ClosingOneSideIsHeardOnceByTheOther) {
  Connect();
  client_->Close();
  ASSERT_TRUE(Eventually([&] { return !server_->IsConnected(); }));
  // The connected state and the report to the recorder are awaited separately, since one may be
  // visible before the other.
  ASSERT_TRUE(Eventually([&] { return server_heard_.closes() == 1; }));
  // Destroys both connections before counting, so that a second report caused by their destruction
  // would show up as a count of 2.
  client_.reset();
  server_.reset();
  EXPECT_EQ(server_heard_.closes(), 1);
  // The side that closes hears of its own close too, also once.
  EXPECT_EQ(client_heard_.closes(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("LocalConnection - WaitForClose - connection closed remotely"),
            std::string::npos);
  EXPECT_NE(log.find("LocalConnection - WaitForClose - connection closed locally"),
            std::string::npos);
}

TEST_F(LocalConnectionTest, CancelledFirstOpenEndsWithoutSignalling) {
  ASSERT_TRUE(server_->Open(server_opened_));
  // Cancelling ends the pending wait, but the opened event must stay unset, since a waiter would
  // take it for a connection.
  server_->CancelOpen();
  EXPECT_FALSE(IsSet(server_opened_));
  EXPECT_FALSE(server_->IsConnected());
  EXPECT_NE(Log().find("LocalConnection - Open failed - WAIT_ABANDONED"), std::string::npos);
}

// A length word no block can have, written into the server's read section as a hostile process
// would: the server closes instead of reading past its view.
TEST_F(LocalConnectionTest, LengthWordBeyondTheSectionClosesTheConnection) {
  Connect();
  // Opens by name the section that the connections of this process already use, so that its bytes
  // can be changed behind their backs.
  MemoryFile section(nullptr, win::GENERIC_READ | win::GENERIC_WRITE, nullptr, 0, 0, 0,
                     LocalConnectionNames::kSectionA2, LocalConnection::kSectionSize, 0, 0, 0,
                     LocalConnection::kSectionSize);
  // Larger than the 16380 bytes of the largest block, so the server must reject it before it
  // copies anything.
  const std::int32_t length = 20000;
  std::memcpy(section.GetAddress(), &length, sizeof length);
  // CreateEvent with the name of an existing event opens that event; setting it tells the server
  // that data has arrived.
  const win::HANDLE incoming =
      win::CreateEvent(nullptr, win::FALSE, win::FALSE, LocalConnectionNames::kEventA0);
  win::SetEvent(incoming);
  win::CloseHandle(incoming);
  // The bad length ends the connection for both sides, not only for the server that read it.
  ASSERT_TRUE(Eventually([&] { return !server_->IsConnected() && !client_->IsConnected(); }));
  EXPECT_TRUE(server_heard_.codes().empty());
}

// netpeer processes on one machine.
class LocalNetworkTest : public ::testing::Test {
 protected:
  // Creates one machine for the suite, after removing what an earlier process with the same id may
  // have left in the folder.
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("vrnl-localnet-" + std::to_string(::getpid())));
    std::filesystem::remove_all(*dir_);
    std::filesystem::create_directories(*dir_);
    machine::MachineTraits traits;
    traits.computer = "SOURCE-PC";
    machine::CreateMachine(*dir_ / "source-xp", traits);
  }
  static void TearDownTestSuite() {
    // The overload with an error code does not throw when the folder cannot be removed, so
    // clean-up cannot fail the suite.
    std::error_code ignored;
    std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
  }
  static std::filesystem::path Machine() { return *dir_ / "source-xp"; }

  static std::filesystem::path* dir_;
};

std::filesystem::path* LocalNetworkTest::dir_ = nullptr;

// Started together, the two also set themselves up on the machine at the same time.
TEST_F(LocalNetworkTest, TwoProcessesLookingForEachOtherEachFindOne) {
  // With 300 ms between them the first process has time to begin its search; with 0 they race
  // through start-up and search.
  for (const int gap_ms : {300, 0}) {
    SCOPED_TRACE("started " + std::to_string(gap_ms) + " ms apart");
    Peer first(Machine(), "local-find");
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    Peer second(Machine(), "local-find");
    for (Peer* peer : {&second, &first}) {
      const auto found = Fields(peer->ReadLine());
      EXPECT_EQ(found.at("address"), "Local Network");
      EXPECT_EQ(found.at("name"), "SOURCE-PC");
    }
  }
}

TEST_F(LocalNetworkTest, ProcessOpeningTheHeldRendezvousFindsAMachineAtOnce) {
  machine::SetCurrentRoot(Machine());
  // Creates the rendezvous event as manual-reset and unset, so a signal given by another process
  // stays visible until it is checked below.
  const win::HANDLE held = win::CreateEvent(nullptr, win::TRUE, win::FALSE, kLocalRendezvousName);
  ASSERT_NE(held, nullptr);
  // Shows that this call created the event; had it existed already, another process would be
  // taking part in the rendezvous.
  ASSERT_NE(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  Peer third(Machine(), "local-find");
  EXPECT_EQ(Fields(third.ReadLine()).at("address"), "Local Network");
  // The peer set the event that this test holds, which is how a process already waiting there
  // would learn of it.
  EXPECT_TRUE(IsSet(held));
  // This process's own search ends at once too; cancelling it afterwards does nothing.
  InitializeNetworkManager();
  OwnedEvent caller;
  const win::HANDLE handle = LocalNetwork::Instance().FindFirstConnectableMachine(caller);
  EXPECT_TRUE(IsSet(caller));
  // Takes the finished search's result out of the manager, so the cancel that follows names an
  // operation with nothing left to end.
  ASSERT_TRUE(GetNetworkManager()->RemoveResult(handle));
  LocalNetwork::Instance().CancelOperation(handle);
  ReleaseNetworkManager();
  // A named event lives as long as a handle to it is open; left open, it would make later searches
  // on this machine find a peer that is not there.
  win::CloseHandle(held);
}

// A wait for a destination nobody ends, then the last release of the network manager: the wait's
// threads end with it, before the engine's logs and options go.
TEST_F(LocalNetworkTest, TheLastReleaseOfTheNetworkManagerEndsTheWaitsOfTheLocalNetwork) {
  machine::SetCurrentRoot(Machine());
  // The threads that serve the machine's objects and the manager for the process's life start
  // first.
  const win::HANDLE named = win::CreateEvent(nullptr, win::TRUE, win::FALSE, "vrnl-test-threads");
  ASSERT_NE(named, nullptr);
  // One full start and release beforehand brings up the threads that outlive the manager, so they
  // are counted in the snapshot below.
  InitializeNetworkManager();
  ReleaseNetworkManager();
  // The later check asks that each remaining thread be in this set. Threads that have ended since
  // are allowed, new ones are not; std::set gives the sorted order that includes needs.
  const std::set<std::string> before = win::testing::ProcessThreads();
  InitializeNetworkManager();
  OwnedEvent caller;
  LocalNetwork::Instance().WaitForConnection(caller);
  ReleaseNetworkManager();
  // Ending the wait through the release must not look like a found destination to the caller.
  EXPECT_FALSE(IsSet(caller));
  // A joined thread leaves the process's list of threads a moment after its join.
  EXPECT_TRUE(
      Eventually([&] { return std::ranges::includes(before, win::testing::ProcessThreads()); }));
  win::CloseHandle(named);
}

// Runs the password cases of the IP test over the local network, where the destination must get
// the same codes: 5 for a missing password and 2 for a wrong one.
TEST_F(LocalNetworkTest, HandshakeOverALocalConnection) {
  struct Case {
    const char* name;
    const char* listen;
    const char* connect;
    const char* result;
  } cases[] = {
      {"accepted", "", "", "0"},
      {"no password to a protected source", "--password secret", "", "5"},
      {"wrong password", "--password secret", "--password wrong", "2"},
      {"right password", "--password secret", "--password secret", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peer source(Machine(), std::string("local-listen ") + c.listen);
    // Waits until the source listens before the destination is started.
    EXPECT_EQ(source.ReadLine(), "listening Local Network");
    Peer destination(Machine(), std::string("local-connect ") + c.connect);
    const auto asked = Fields(destination.ReadLine());
    const auto served = Fields(source.ReadLine());
    EXPECT_EQ(asked.at("result"), c.result);
    const bool accepted = std::string(c.result) == "0";
    EXPECT_EQ(asked.at("connected"), accepted ? "1" : "0");
    EXPECT_EQ(served.at("connected"), accepted ? "1" : "0");
    // The addresses are checked only for accepted connections, as a refused side has no other
    // machine to report.
    if (accepted) {
      EXPECT_EQ(asked.at("address"), "Local Network");
      EXPECT_EQ(served.at("address"), "Local Network");
    }
    // Lets the source finish before the next case starts a new one, because both would use the
    // same named objects of the machine.
    while (!source.ReadLine().empty()) {
    }
  }
}

}  // namespace

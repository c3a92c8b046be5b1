// Engines finding each other by UDP broadcast: two machines run as two processes (netpeer), and
// the discovery sockets and operations of this process on a machine with the options server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/network/command_block.h"
#include "engine/network/discovery_datagram.h"
#include "engine/network/ip_network.h"
#include "engine/network/machine.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_command.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "engine/network/receive_broadcast_socket.h"
#include "engine/network/send_broadcast_socket.h"
#include "engine/network/socket.h"
#include "engine/network/status_command_block.h"
#include "engine/network/tests/netpeer_process.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/net/machine_network.h"
#include "platform/net/winsock.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/machine_info.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "servers/options/tests/options_machine.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;
using network_testing::ReadFile;

// A UDP port of this test process, so that runs side by side never hear each other (the machine
// locator's tests take theirs below 30000).
int UdpPort(int index) {
  // Each process id modulo 1000 gets a block of 20 ports, so an index has to stay within 0..19 or
  // it runs into the next block. Process 12345 gives 345 * 20 = 6900, hence ports 46900 to 46919.
  // The two-machine tests use indexes 0 to 3 and DiscoveryTest counts up from 10.
  return 40000 + static_cast<int>(::getpid() % 1000) * 20 + index;
}

// The search goes on one character after the start of the last match, so overlapping matches
// count: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Discover starts a waiting and a finding peer process, and Finish turns the output and network
// log of each into a Side that the tests compare. The two machines last for the whole suite, so a
// test must leave nothing on them that a later one could take for its own result.
class TwoMachineDiscoveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { machines_ = new network_testing::TwoMachines("vrnl-discovery"); }
  static void TearDownTestSuite() { delete machines_; }

  static std::filesystem::path Source() { return machines_->Source(); }
  static std::filesystem::path Destination() { return machines_->Destination(); }
  // This switches the current machine of the test process and does not switch back. A caller that
  // goes on to use sockets as another machine has to set that root afterwards.
  static std::string AddressOf(const std::filesystem::path& root) {
    machine::SetCurrentRoot(root);
    return win::net::DottedText(win::net::MachineAddress());
  }

  // What one peer left behind: the parsed fields of its "found" lines in the order printed, its
  // "done" line, and the full text of its network log.
  struct Side {
    std::vector<std::map<std::string, std::string>> found;
    std::string done;
    std::string log;
  };

  // Reads a peer's found lines up to its end, and its network log.
  static Side Finish(Peer& peer, const std::filesystem::path& root) {
    Side side;
    // An empty line stands for the end of the peer's output. Lines with neither prefix are
    // skipped. The log is read after this loop, so what the peer logged before its last line of
    // output can be looked at too.
    for (std::string line = peer.ReadLine(); !line.empty(); line = peer.ReadLine()) {
      if (line.rfind("found ", 0) == 0)
        side.found.push_back(Fields(line));
      else if (line.rfind("done ", 0) == 0)
        side.done = line;
    }
    side.log = ReadFile(root / "drive_c" / "netpeer-network.log");
    return side;
  }

  // The source waits for broadcasts, the destination finds; both sides. `after_find` runs once
  // the finder ended, before the waiter's end is awaited.
  static std::pair<Side, Side> Discover(const std::string& wait_options,
                                        const std::string& find_options,
                                        const std::function<void()>& after_find = {}) {
    // The machines outlive a single test, and several checks demand that a line is absent from the
    // log. Removing both logs first keeps the lines of an earlier run out of those checks.
    std::filesystem::remove(Source() / "drive_c" / "netpeer-network.log");
    std::filesystem::remove(Destination() / "drive_c" / "netpeer-network.log");
    Peer waiter(Source(), "wait " + wait_options);
    // The finder must not start before the waiter reports that it runs, or its first broadcasts
    // could go unheard. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(waiter.ReadLine(), "started");
    Peer finder(Destination(), "find " + find_options);
    Side found = Finish(finder, Destination());
    // The finder has ended here, so whatever the hook sends can no longer turn up among the
    // finder's results. A waiter that has recorded nothing so far needs the hook to come to an
    // end, and the next Finish would block without it.
    if (after_find)
      after_find();
    Side waited = Finish(waiter, Source());
    // The waiter comes first in the pair although the finder finished first; the callers unpack it
    // as waited, found.
    return {waited, found};
  }

  // Sends the source a reply from RELEASE-PC of the network version `option` would give: a waiter
  // records any reply of its version, so one that waits for a single machine ends.
  static void ReleaseWaiter(int port, int option) {
    // The order matters: AddressOf leaves the source as the current machine, so the destination is
    // made current after it and before the socket is created. The reply then goes out from the
    // destination machine.
    const std::string source = AddressOf(Source());
    machine::SetCurrentRoot(Destination());
    InitializeSockets();
    // The version has to equal the waiter's own. A reply with a different one is dropped as an
    // unexpected version, and the waiter would go on waiting.
    const MachineInfoCommandBlock reply(
        static_cast<std::uint32_t>(MachineInfoCommandBlock::kMachineInfoReply),
        kNetworkVersionBase + option, MachineInfoCommandBlock::kServingRole, "Bob", "RELEASE-PC",
        "", win::OSVERSIONINFOA{});
    const win::SOCKET s = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
    win::sockaddr_in to{};
    to.sin_family = win::AF_INET;
    to.sin_port = win::htons(static_cast<win::u_short>(port));
    to.sin_addr.s_addr = win::inet_addr(source.c_str());
    EXPECT_EQ(win::sendto(s, reinterpret_cast<const char*>(reply.GetBuffer()), reply.GetLength(), 0,
                          reinterpret_cast<const win::sockaddr*>(&to), sizeof to),
              reply.GetLength());
    win::closesocket(s);
  }

  static network_testing::TwoMachines* machines_;
};

network_testing::TwoMachines* TwoMachineDiscoveryTest::machines_ = nullptr;

TEST_F(TwoMachineDiscoveryTest, FinderAndWaiterRecordEachOther) {
  const std::string port = "--udp-port " + std::to_string(UdpPort(0));
  // The roles complement each other, so one exchange serves both sides: the waiter records DEST-PC
  // from the request and the finder records SOURCE-PC from the reply. With a count of 1 on each
  // side, both processes then end by themselves.
  const auto [waited, found] =
      Discover(port + " --role source --count 1", port + " --role destination --count 1");
  ASSERT_EQ(found.found.size(), 1u);
  EXPECT_EQ(found.found[0].at("name"), "SOURCE-PC");
  EXPECT_EQ(found.found[0].at("address"), AddressOf(Source()));
  EXPECT_EQ(found.found[0].at("version"), "6");
  EXPECT_EQ(found.found[0].at("os"), "5.1.2600");
  EXPECT_EQ(found.found[0].at("result"), "0");
  ASSERT_EQ(waited.found.size(), 1u);
  EXPECT_EQ(waited.found[0].at("name"), "DEST-PC");
  EXPECT_EQ(waited.found[0].at("address"), AddressOf(Destination()));
  EXPECT_NE(waited.log.find("ReceiveBroadcastSocket::SendGetMachineInfoReply - Sending reply"),
            std::string::npos);
  // Without address lookup the finder hears its own request, which its role check then ignores.
  EXPECT_NE(found.log.find("MachineInfoCommandBlock::receiving MachineConnectionRequest: from "
                           "\"DEST-PC\""),
            std::string::npos);
  EXPECT_EQ(found.log.find("discarding broadcast"), std::string::npos);
  EXPECT_EQ(found.log.find("Sending reply"), std::string::npos);
}

TEST_F(TwoMachineDiscoveryTest, WithAddressLookupTheOwnBroadcastIsDiscarded) {
  const std::string port = "--udp-port " + std::to_string(UdpPort(1));
  const auto [waited, found] = Discover(port + " --role source --count 1",
                                        port + " --role destination --lookup 1 --count 1");
  ASSERT_EQ(found.found.size(), 1u);
  EXPECT_EQ(found.found[0].at("name"), "SOURCE-PC");
  // The lookup compares by address before the block is looked at, so the finder's own request
  // never gets as far as the "receiving" line checked below. The reply of the source comes from
  // another address and is still recorded.
  EXPECT_NE(found.log.find("ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - discarding "
                           "broadcast from " +
                           AddressOf(Destination())),
            std::string::npos);
  EXPECT_EQ(found.log.find("receiving MachineConnectionRequest"), std::string::npos);
}

TEST_F(TwoMachineDiscoveryTest, PeersThatMustNotMeetNeitherAnswerNorRecord) {
  // waiter_version goes to ReleaseWaiter and has to match the network version in `wait`, with 0
  // for a waiter started without that option. waiter_line shows that the waiter did hear the
  // finder, so an empty result cannot come from a broadcast that was lost.
  struct Case {
    const char* name;
    std::string wait;
    std::string find;
    int waiter_version;
    const char* waiter_line;
  } cases[] = {
      {"two destinations", "--role destination", "--role destination", 0,
       "MachineInfoCommandBlock::receiving MachineConnectionRequest: from \"DEST-PC\""},
      {"another network version", "--role source --network-version 4",
       "--role destination --network-version 3", 4,
       "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - unexpected version "},
  };
  // Indexes 0 and 1 belong to the two tests above. A port of its own for each case keeps late
  // datagrams of one case out of the next.
  int index = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = UdpPort(index++);
    // The finder is expected to find nothing, so a count would never end it; the time limit passed
    // below does.
    const std::string options = " --udp-port " + std::to_string(port) + " --delay 100";
    // The waiter ends on the reply sent once the finder is over; what it heard before is the
    // finder's.
    const auto [waited, found] =
        Discover(c.wait + options + " --count 1", c.find + options + " --time 1500",
                 [&] { ReleaseWaiter(port, c.waiter_version); });
    EXPECT_EQ(found.done, "done found=0");
    // The waiter records a single machine, and it is the one from the release. Had it accepted the
    // finder's request, DEST-PC would stand here instead.
    ASSERT_EQ(waited.found.size(), 1u);
    EXPECT_EQ(waited.found[0].at("name"), "RELEASE-PC");
    EXPECT_NE(waited.log.find(c.waiter_line), std::string::npos);
    EXPECT_EQ(waited.log.find("Sending reply"), std::string::npos);
  }
}

// The discovery of this process, on a machine whose options server holds the UDP port.
class DiscoveryTest : public options_testing::OptionsMachineTest {
 protected:
  void SetUp() override {
    OptionsMachineTest::SetUp();
    // The fixture object is new for every test but index_ is static, so the first test gets index
    // 10, the second 11 and so on. The port has to be known before the defaults are written, and
    // these have to be written before the options manager starts and reads them.
    port_ = UdpPort(10 + index_++);
    WriteDefaults(
        "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n<KYVOptions>\n  <Network>\n"
        "    <Option Name=\"UDP Port\" min=\"1\" max=\"65535\"><Value>" +
        std::to_string(port_) +
        "</Value><Type>INTEGER</Type><DisplayName>UDP port</DisplayName></Option>\n"
        "  </Network>\n</KYVOptions>\n");
    ASSERT_TRUE(OptionsManager::Initialize());
    // No delay between broadcasts keeps the tests short. With the address lookup off, datagrams
    // that this machine sends to itself are not discarded by their address, which nearly all the
    // tests below build on.
    Options().SetIntOption(option_names::kBroadcastAttemptDelay, 0, true);
    Options().SetBoolOption(option_names::kEnableIPAddressLookup, false, true);
    role_ = ExecutorRole::kNone;
    // The function reads role_ anew on each call, so a test changes the executor role by assigning
    // the variable. TearDown takes the function out again.
    SetExecutorRoleSource([] { return role_; });
    LogManager::Initialize();
    log_ = &LogManager::GetInstance()->GetNetworkLog();
    log_->SetPath("C:\\network.log");
    log_->SetLevel(3);
    log_->SetEnabled(true);
    InitializeSockets();
    InitializeNetworkManager();
    network_ = IpNetwork::Acquire();
    // An auto-reset event that starts unsignalled: a wait that succeeds uses up the signal, so a
    // signal tells that something was stored but not how many machines there are.
    caller_ = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  }
  void TearDown() override {
    win::CloseHandle(caller_);
    IpNetwork::Release();
    ReleaseNetworkManager();
    LogManager::Terminate();
    SetExecutorRoleSource(nullptr);
    // Repeated until no instance is left, so that the next test starts its own options manager
    // with its own port.
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    OptionsMachineTest::TearDown();
  }

  static OptionsManager& Options() { return *OptionsManager::GetInstance(); }
  static std::string OwnAddress() { return win::net::DottedText(win::net::MachineAddress()); }
  // The log is closed before it is read, so that the file holds what was written up to here.
  std::string Log() {
    log_->Close();
    return ReadFile(dir_ / "drive_c" / "network.log");
  }

  // The next machine the operation `handle` stores; none within five seconds.
  MachinePtr NextFound(win::HANDLE handle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The store is asked before the event is waited for, because an earlier wait may already have
    // used up the signal for a machine that is there. The wait is cut to 50 milliseconds, so a
    // signal that was missed costs no more than that. After five seconds an empty pointer is
    // returned.
    for (;;) {
      if (MachinePtr machine = GetNetworkManager()->RemoveResult(handle))
        return machine;
      if (std::chrono::steady_clock::now() > deadline)
        return MachinePtr();
      win::WaitForSingleObject(caller_, 50);
    }
  }

  // Sends `bytes` to the UDP port of this machine from a socket of its own.
  void SendDatagram(const std::vector<std::uint8_t>& bytes) {
    const win::SOCKET s = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
    win::sockaddr_in to{};
    to.sin_family = win::AF_INET;
    to.sin_port = win::htons(static_cast<win::u_short>(port_));
    // The datagram goes straight to this machine's own address instead of being broadcast, so the
    // receiver also sees that address as the sender.
    to.sin_addr.s_addr = win::inet_addr(OwnAddress().c_str());
    EXPECT_EQ(
        win::sendto(s, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                    0, reinterpret_cast<const win::sockaddr*>(&to), sizeof to),
        static_cast<int>(bytes.size()));
    win::closesocket(s);
  }

  // The bytes are copied out, so the block may be a temporary, as it is in the calls below.
  static std::vector<std::uint8_t> BytesOf(const CommandBlock& block) {
    return std::vector<std::uint8_t>(block.GetBuffer(), block.GetBuffer() + block.GetLength());
  }

  // A reply from a machine called MARKER-PC: what a test sends after the datagrams it looks at.
  static std::vector<std::uint8_t> MarkerReply() {
    // The marker carries this engine's own network version, as the receiver would drop it
    // otherwise. Once it turns up in the results, the datagrams sent before it have had their
    // turn, so a test need not wait a fixed time to see that something was ignored.
    return BytesOf(MachineInfoCommandBlock(
        static_cast<std::uint32_t>(MachineInfoCommandBlock::kMachineInfoReply), GetNetworkVersion(),
        MachineInfoCommandBlock::kServingRole, "Bob", "MARKER-PC", "",
        OperatingSystemInfo().GetVersionInfo()));
  }

  static inline ExecutorRole role_ = ExecutorRole::kNone;
  static inline int index_ = 0;
  int port_ = 0;
  FileLog* log_ = nullptr;
  IpNetwork* network_ = nullptr;
  win::HANDLE caller_ = nullptr;
};

TEST_F(DiscoveryTest, DatagramsAreOneMachineInformationBlockEach) {
  const MachineInfoCommandBlock request = MakeDiscoveryRequest();
  EXPECT_EQ(request.GetType(), kMachineInfoBlock);
  EXPECT_EQ(request.GetKind(), kRequestKind);
  // The size word covers the whole datagram. The receiver relies on this, and the malformed
  // datagrams further down break it in both directions.
  EXPECT_EQ(request.GetSize(), request.GetLength());
  EXPECT_EQ(request.GetRequestCode(), MachineInfoCommandBlock::kMachineConnectionRequest);
  EXPECT_EQ(request.GetNetworkVersion(), GetNetworkVersion());
  EXPECT_EQ(request.GetRole(), 0u);
  EXPECT_EQ(request.GetComputerName(), win::MachineComputerName());
  EXPECT_TRUE(request.GetKey().empty());
  EXPECT_TRUE(request.GetPassword().empty());
  EXPECT_EQ(request.GetDesFormLength(), 0u);
  const struct {
    ExecutorRole executor;
    std::uint32_t role;
  } replies[] = {
      {ExecutorRole::kNone, 1}, {ExecutorRole::kSource, 1}, {ExecutorRole::kDestination, 0}};
  // An engine without an executor answers with the same role as a source, 1, while a destination
  // answers with 0, the role that the request above carries as well.
  for (const auto& reply_case : replies) {
    const MachineInfoCommandBlock reply = MakeDiscoveryReply(reply_case.executor);
    EXPECT_EQ(reply.GetKind(), kReplyKind);
    EXPECT_EQ(reply.GetReplyCode(), MachineInfoCommandBlock::kMachineInfoReply);
    EXPECT_EQ(reply.GetSize(), reply.GetLength());
    EXPECT_EQ(reply.ReadUInt32(MachineInfoCommandBlock::kRoleOffset), reply_case.role);
    EXPECT_EQ(reply.GetComputerName(), win::MachineComputerName());
  }
}

TEST_F(DiscoveryTest, AnOwnRequestReachesTheRoleCheckWithoutAddressLookup) {
  const struct {
    ExecutorRole executor;
    bool answered;
  } cases[] = {{ExecutorRole::kNone, true},
               {ExecutorRole::kSource, true},
               {ExecutorRole::kDestination, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.executor));
    role_ = c.executor;
    // The role is set before the operation starts, and every case has an operation of its own, so
    // machines found under one role are not counted for the next.
    const win::HANDLE handle = network_->WaitForConnectableMachines(caller_);
    SendDatagram(BytesOf(MakeDiscoveryRequest()));
    SendDatagram(MarkerReply());
    std::vector<std::string> before_marker;
    // An answered request can yield two machines, one from the request and one from the engine's
    // own reply to it. That reply may arrive before or after the marker, so the check below asks
    // whether there was a machine and not how many.
    for (MachinePtr found = NextFound(handle); found && found->GetName() != "MARKER-PC";
         found = NextFound(handle)) {
      EXPECT_EQ(found->GetAddress(), OwnAddress());
      before_marker.push_back(found->GetName());
    }
    EXPECT_EQ(!before_marker.empty(), c.answered);
    // The number of entries with this computer's name equals the number of entries, so no other
    // name is among them.
    EXPECT_EQ(std::count(before_marker.begin(), before_marker.end(), win::MachineComputerName()),
              static_cast<long>(before_marker.size()));
    network_->CancelOperation(handle);
  }
}

TEST_F(DiscoveryTest, MalformedDatagramsAreDroppedWithTheirLine) {
  constexpr char kNoBlock[] =
      "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - failed to create command block";
  constexpr char kVersion[] =
      "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - unexpected version ";
  const std::vector<std::uint8_t> request = BytesOf(MakeDiscoveryRequest());
  // Each changed datagram starts from a copy of one valid request, so it differs from an accepted
  // one in just the property its case names.
  auto changed = [&](auto change) {
    std::vector<std::uint8_t> bytes = request;
    change(bytes);
    return bytes;
  };
  auto set_word = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
  };
  // A block that is valid in itself but of a type that discovery has no use for. Its case has no
  // line: it must be dropped without adding to either of the two counted messages.
  const StatusCommandBlock status(kFavrikMigrationBlock, StatusCommandBlock::kCurrentStatus, false,
                                  0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* line;
  } cases[] = {
      {"shorter than the header", std::vector<std::uint8_t>(request.begin(), request.begin() + 20),
       kNoBlock},
      {"shorter than its size word", std::vector<std::uint8_t>(request.begin(), request.end() - 10),
       kNoBlock},
      {"longer than its size word",
       changed([](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() + 100); }),
       kNoBlock},
      {"signature outside the block", changed([](std::vector<std::uint8_t>& bytes) {
         // Read low byte first, the two bytes give 0xFFF0, or 65520, an offset far past the end of
         // the block.
         bytes[MachineInfoCommandBlock::kSignatureOffset] = 0xF0;
         bytes[MachineInfoCommandBlock::kSignatureOffset + 1] = 0xFF;
       }),
       kNoBlock},
      {"a type without a class", changed([&](auto& bytes) { set_word(bytes, 0, 0); }), kNoBlock},
      {"a block of another protocol", BytesOf(status), nullptr},
      {"another network version", changed([&](auto& bytes) {
         set_word(bytes, MachineInfoCommandBlock::kVersionOffset, GetNetworkVersion() + 1);
       }),
       kVersion},
      {"a notification", changed([&](auto& bytes) { set_word(bytes, 4, kNotificationKind); }),
       kNoBlock},
  };
  // Without an executor every well-formed request would be answered and recorded.
  const win::HANDLE handle = network_->WaitForConnectableMachines(caller_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendDatagram(c.bytes);
    SendDatagram(MarkerReply());
    // The first machine stored after the malformed datagram has to be the marker. Had the datagram
    // been accepted, the sender's own name would come first.
    const MachinePtr found = NextFound(handle);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetName(), "MARKER-PC");
  }
  network_->CancelOperation(handle);
  EXPECT_FALSE(GetNetworkManager()->RemoveResult(handle));
  const std::string log = Log();
  // The expected counts come from the table, so a new case needs no change here. As it stands, six
  // cases name kNoBlock, one names kVersion and one has no line.
  const auto expected = [&](const char* line) {
    return static_cast<std::size_t>(
        std::count_if(std::begin(cases), std::end(cases),
                      [&](const auto& c) { return c.line && std::strcmp(c.line, line) == 0; }));
  };
  EXPECT_EQ(Count(log, kNoBlock), expected(kNoBlock));
  EXPECT_EQ(Count(log, kVersion), expected(kVersion));
  EXPECT_EQ(Count(log, "Sending reply"), 0u);
}

TEST_F(DiscoveryTest, AFindWhosePortIsTakenEndsWithTheBindError) {
  const win::SOCKET taken = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
  win::sockaddr_in local{};
  local.sin_family = win::AF_INET;
  local.sin_port = win::htons(static_cast<win::u_short>(port_));
  // The address is left at zero, which binds the port on all addresses of the machine, so the
  // receiving socket of the find cannot bind it as well.
  ASSERT_EQ(win::bind(taken, reinterpret_cast<const win::sockaddr*>(&local), sizeof local), 0);
  const win::HANDLE handle = network_->FindConnectableMachines(caller_);
  // A wait of zero succeeds only if the event is already signalled: the failure is reported before
  // FindConnectableMachines returns.
  EXPECT_EQ(win::WaitForSingleObject(caller_, 0), win::WAIT_OBJECT_0);
  const MachinePtr found = GetNetworkManager()->RemoveResult(handle);
  ASSERT_TRUE(found);
  // A failed operation reports through the same store as a successful one, as a single machine
  // without a name whose connection result is the socket error. Callers have to look at that
  // result before they use the machine.
  EXPECT_EQ(found->GetName(), "");
  EXPECT_EQ(found->GetConnectionResult(), win::WSAEADDRINUSE);
  EXPECT_FALSE(GetNetworkManager()->RemoveResult(handle));
  win::closesocket(taken);
  const std::string log = Log();
  EXPECT_NE(log.find("IpNetwork::WaitForFirstResponse - opening the socket to receive broadcasts "
                     "failed"),
            std::string::npos);
  EXPECT_EQ(log.find("IpNetwork::LookForMachinesOnNetwork"), std::string::npos);
  EXPECT_EQ(log.find("broadcasting..."), std::string::npos);
}

TEST_F(DiscoveryTest, CancellingEndsTheBlockedReceiveAndTheCompletionThread) {
  const win::HANDLE handle = network_->WaitForConnectableMachines(caller_);
  SendDatagram(MarkerReply());
  // The completion thread signals the caller once it relayed the machine: a cancel before that
  // would end it without the relay (the cancel wins when both are signalled).
  ASSERT_EQ(win::WaitForSingleObject(caller_, 5000), win::WAIT_OBJECT_0);
  ASSERT_TRUE(NextFound(handle));
  // The receive thread is back in recvfrom.
  network_->CancelOperation(handle);
  const std::string log = Log();
  EXPECT_NE(log.find("ReceiveBroadcastSocket::ExecuteWaitForCancel - cancel event was signalled"),
            std::string::npos);
  EXPECT_NE(log.find("ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - operation cancelled"),
            std::string::npos);
  EXPECT_NE(log.find("IpNetwork::WaitForConnectableMachinesCompletion - operation completed"),
            std::string::npos);
  EXPECT_NE(log.find("IpNetwork::WaitForConnectableMachinesCompletion - operation cancelled"),
            std::string::npos);
  // Ending the blocked receive by a cancel must not be logged as a receive error.
  EXPECT_EQ(log.find("recvfrom failed"), std::string::npos);
}

TEST_F(DiscoveryTest, BroadcastsWithoutDelayBackToBackAndStillCancel) {
  // Each own request is answered by this engine itself: two machines per broadcast.
  const win::HANDLE handle = network_->FindConnectableMachines(caller_);
  int found = 0;
  // The count is tested first, so the loop stops at 40 without taking another machine. If none
  // arrives for five seconds it ends early and the check below fails.
  while (found < 40 && NextFound(handle))
    ++found;
  EXPECT_EQ(found, 40);
  network_->CancelOperation(handle);
  const std::string log = Log();
  // Forty machines at two per broadcast need at least 40 / 2 = 20 requests.
  EXPECT_GE(Count(log, "MachineInfoCommandBlock::sending MachineConnectionRequest"), 20u);
  EXPECT_NE(log.find("IpNetwork::FindConnectableMachinesCompletion - operation cancelled"),
            std::string::npos);
}

TEST_F(DiscoveryTest, SendingToANameThatDoesNotResolveOrBindingToABadAddressFails) {
  SendBroadcastSocket socket(port_);
  ASSERT_TRUE(socket.Open());
  const char data[] = "data";
  // The length of 4 leaves out the terminating null of the array. The name lookup has to fail
  // before anything is sent, and the error is kept in the socket, where GetLastError finds it.
  EXPECT_EQ(socket.SendTo(data, 4, port_, std::string("NO-SUCH-PC"), 0), win::SOCKET_ERROR);
  EXPECT_EQ(socket.GetLastError(), static_cast<std::uint32_t>(win::WSAEINVAL));
  EXPECT_EQ(socket.Bind(port_, std::string("not an address")), win::SOCKET_ERROR);
  EXPECT_EQ(socket.GetLastError(), static_cast<std::uint32_t>(win::WSAEINVAL));
  EXPECT_TRUE(network_->CanBroadcast());
}

// Counts the machines a find-first notifies.
class NotificationCounter : public ICallBack {
 public:
  // The machine is taken over from the argument on every notification, although just the number
  // matters here. The mutex is needed because the notification and the waiting test can run on
  // different threads.
  void CallBack(win::LONG_PTR argument) override {
    TakeNotifiedMachine(argument);
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // Returns at once when a notification has already come, and 0 if none comes within five seconds.
  // A second call therefore reads the current count, which would show a further notification.
  int WaitForFirst() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ > 0; });
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST_F(DiscoveryTest, FindFirstNotifiesOnceAndLeavesNothingStored) {
  // Without a delay the own requests keep being found while the first is handed on.
  NotificationCounter counter;
  const NetworkCommand command(&counter);
  GetNetworkManager()->FindFirstConnectableMachine(command);
  ASSERT_EQ(counter.WaitForFirst(), 1);
  // The same command object names the search to cancel. The count and the log are looked at after
  // this, so machines found in the meantime are included.
  GetNetworkManager()->CancelOperation(command);
  EXPECT_EQ(counter.WaitForFirst(), 1);
  const std::string log = Log();
  // The captured number is the handle of the operation for which a machine was stored: a line
  // ending in "for event 12" yields 12. The set keeps each handle once, however many machines were
  // stored for it.
  const std::regex stored("IpNetwork::AddResult - adding machine [^,]*, for event ([0-9]+)");
  std::set<std::uintptr_t> handles;
  for (std::sregex_iterator match(log.begin(), log.end(), stored), end; match != end; ++match)
    handles.insert(std::stoul((*match)[1]));
  // Without a match the loop below would check nothing and still pass.
  ASSERT_FALSE(handles.empty());
  for (std::uintptr_t handle : handles)
    EXPECT_FALSE(GetNetworkManager()->RemoveResult(reinterpret_cast<win::HANDLE>(handle)));
}

// A socket whose one thread cancels the socket, as a discovery callback that ends its search.
class SelfCancellingSocket : public Socket {
 public:
  bool Open() override { return true; }
  bool Close() override { return true; }
  void Start(win::HANDLE) override {
    // If CancelExecution waited for the thread it runs on, it would never return and the promise
    // would stay unset.
    StartThread([this] {
      CancelExecution();
      ended_.set_value();
    });
  }
  // A promise hands out its future once; a second call would throw.
  std::future<void> Ended() { return ended_.get_future(); }

 private:
  std::promise<void> ended_;
};

TEST(SocketTest, CancellingOnTheSocketsOwnThreadDoesNotWaitForItself) {
  SelfCancellingSocket socket;
  std::future<void> ended = socket.Ended();
  socket.Start(nullptr);
  // The limit turns a thread that waits for itself into a failed check here instead of an endless
  // wait.
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(socket.IsCancelled());
}

}  // namespace

// Sockets of emulated machines: two machines of this host talking over their own addresses,
// broadcasts among them, blocking calls ended by a close, and what the layer refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/machine/machine_address.h"
#include "platform/machine/machine_registry.h"
#include "platform/net/machine_network.h"
#include "platform/net/tests/helper/watchdog.h"
#include "platform/net/tests/socket_test_support.h"
#include "platform/net/winsock.h"
#include "platform/win/tests/test_machine.h"

namespace win::testing {
namespace {

// Computer names of this test process's own, since tests running beside it make machines too
// and a host name reaches the first machine that has it.
std::string UniqueName(const char* prefix) {
  // The remainder keeps the number to at most eight digits, so a one-letter prefix gives a name of
  // at most nine characters: process 4321 gets "D4321" from "D".
  return prefix + std::to_string(::getpid() % 100000000);
}

machine::MachineTraits Traits(const std::string& computer) {
  machine::MachineTraits traits;
  traits.computer = computer;
  traits.user = "Ann";
  return traits;
}

// Reads the address from the registry under the given root rather than asking for the current
// machine's, so a test can look up either of its two machines. An address that cannot be read
// comes back as an empty string, which the TCP test rules out before relying on it.
std::string AddressOf(const std::filesystem::path& root) {
  machine::Registry registry(root);
  return machine::ReadMachineAddress(registry).value_or("");
}

// A machine for the peer process, and one for this process (created last, so it is current).
class TwoMachinesTest : public SocketTest {
 protected:
  TwoMachinesTest()
      : peer_name_(UniqueName("D")),
        own_name_(UniqueName("S")),
        peer_machine_(Traits(peer_name_)),
        own_machine_(Traits(own_name_)) {}

  // Members are built in this order, and the machines need it: the names must exist before
  // Traits() reads them, and own_machine_ must come after peer_machine_ to end up as the current
  // one.
  std::string peer_name_;
  std::string own_name_;
  TestMachine peer_machine_;
  TestMachine own_machine_;
};

TEST_F(TwoMachinesTest, TcpDataTravelsBetweenTheTwoMachineAddresses) {
  const std::string own = AddressOf(own_machine_.root());
  const std::string peer = AddressOf(peer_machine_.root());
  ASSERT_FALSE(own.empty());
  ASSERT_NE(own, peer);

  PeerProcess echo(peer_machine_.root(), "tcp-echo");
  std::string listening = echo.ReadLine();
  ASSERT_THAT(listening, ::testing::StartsWith("listening " + peer + " ")) << listening;
  int port = std::stoi(listening.substr(listening.rfind(' ') + 1));

  SOCKET socket = win::socket(AF_INET, SOCK_STREAM, 0);
  // One limit covers the connect and the whole echo, counted from here. If the peer hangs, the
  // close ends the blocked call and the assertion fails instead of the test run standing still.
  Watchdog watchdog(socket);
  sockaddr_in to = Address(peer, port);
  ASSERT_EQ(connect(socket, AsAddress(&to), sizeof to), 0) << WSAGetLastError();
  // The socket was never bound by the test; connect binds it to the machine's address first, and
  // that is what the peer sees as the origin.
  EXPECT_EQ(Dotted(NameOf(socket)), own);
  const std::string text(20000, 'x');
  ASSERT_EQ(send(socket, text.data(), static_cast<int>(text.size()), 0),
            static_cast<int>(text.size()));
  std::string echoed;
  char buffer[4096];
  // A stream keeps no message borders, so the echo may come in pieces of any size. With a
  // 4096-byte buffer, 20000 bytes take at least five reads; a result of 0 or less means the peer
  // ended early and stops the test.
  while (echoed.size() < text.size()) {
    int got = recv(socket, buffer, sizeof buffer, 0);
    ASSERT_GT(got, 0) << WSAGetLastError();
    echoed.append(buffer, got);
  }
  EXPECT_EQ(echoed, text);
  closesocket(socket);
  EXPECT_EQ(echo.ReadLine(), "peer " + own);
  EXPECT_EQ(echo.Finish(), 0);
}

TEST_F(TwoMachinesTest, BroadcastReachesEveryMachineBoundToThePortButNotItsSender) {
  const std::string own = AddressOf(own_machine_.root());
  const std::string peer = AddressOf(peer_machine_.root());
  SOCKET receiver = win::socket(AF_INET, SOCK_DGRAM, 0);
  // Port 0 lets the host choose a free port, which is then read back and passed to both peer
  // programs. The wildcard address is replaced by the machine's own, as the check on the bound
  // name shows.
  sockaddr_in any = Address("0.0.0.0", 0);
  ASSERT_EQ(bind(receiver, AsAddress(&any), sizeof any), 0);
  const int port = ntohs(NameOf(receiver).sin_port);
  EXPECT_EQ(Dotted(NameOf(receiver)), own);

  // From the other machine to this one.
  {
    // The receiver is bound before this peer starts, so the datagram waits in its queue even when
    // it arrives before recvfrom is called.
    PeerProcess sender(peer_machine_.root(), "udp-broadcast " + std::to_string(port) + " hi");
    EXPECT_EQ(sender.ReadLine(), "sent");
    char buffer[64] = {};
    sockaddr_in from{};
    int length = sizeof from;
    Watchdog watchdog(receiver);
    ASSERT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, AsAddress(&from), &length), 2)
        << WSAGetLastError();
    EXPECT_STREQ(buffer, "hi");
    EXPECT_EQ(Dotted(from), peer);
  }

  // From this machine to the other one; this machine's socket on the port hears it too, the
  // sending socket does not.
  PeerProcess listener(peer_machine_.root(), "udp-receive " + std::to_string(port));
  // A datagram sent before the listener has bound its port would be lost, so sending waits for its
  // "ready".
  ASSERT_EQ(listener.ReadLine(), "ready");
  SOCKET sender = win::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in broadcast = Address("255.255.255.255", port);
  // The refused call still has an effect: sendto binds the sender to a port of its own before it
  // looks at the broadcast flag. That port differs from the receiver's, so the broadcast below is
  // not addressed to the sender.
  EXPECT_EQ(sendto(sender, "yo", 2, 0, AsAddress(&broadcast), sizeof broadcast), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEACCES);
  const int on = 1;
  ASSERT_EQ(
      setsockopt(sender, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on),
      0);
  // The result is the size of the datagram, 2, however many machines it was sent to.
  ASSERT_EQ(sendto(sender, "yo", 2, 0, AsAddress(&broadcast), sizeof broadcast), 2);
  EXPECT_EQ(listener.ReadLine(), "from " + own + " yo");

  char buffer[64] = {};
  Watchdog watchdog(receiver);
  EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr), 2);
  EXPECT_STREQ(buffer, "yo");
  // No watchdog guards the sender. Without this switch the recvfrom below would wait for a
  // datagram that is not coming; with it, an empty queue shows at once as WSAEWOULDBLOCK.
  ASSERT_EQ(WSAAsyncSelect(sender, nullptr, 0, 0), 0);  // no longer blocking
  EXPECT_EQ(recvfrom(sender, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  closesocket(sender);
  closesocket(receiver);
}

TEST_F(TwoMachinesTest, HostNamesAreTheComputerNamesOfTheMachines) {
  // Changing "D4321" to "d4321" checks that the lookup ignores case.
  std::string lower_peer = peer_name_;
  lower_peer[0] = 'd';
  struct Case {
    std::string name;
    std::string address;  // empty: not found
  } cases[] = {
      {own_name_, AddressOf(own_machine_.root())},
      {lower_peer, AddressOf(peer_machine_.root())},
      {"localhost", "127.0.0.1"},
      {"127.0.0.9", "127.0.0.9"},
      {"NO-SUCH-PC", ""},
  };
  for (const auto& c : cases) {
    hostent* entry = gethostbyname(c.name.c_str());
    if (c.address.empty()) {
      EXPECT_EQ(entry, nullptr) << c.name;
      EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND) << c.name;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.name;
    in_addr address;
    // The entry holds the address as raw bytes in network order, which is the layout of in_addr,
    // so it is copied without swapping.
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    EXPECT_EQ(inet_ntoa(address), c.address) << c.name;
  }
  char name[64];
  ASSERT_EQ(gethostname(name, sizeof name), 0);
  EXPECT_EQ(name, own_name_);
}

TEST_F(TwoMachinesTest, SocketsBindOnlyToTheirMachinesAddress) {
  const std::string own = AddressOf(own_machine_.root());
  const std::string peer = AddressOf(peer_machine_.root());
  struct Case {
    std::string address;
    int error;  // 0: bound
  } cases[] = {
      {"0.0.0.0", 0},
      {own, 0},
      {peer, WSAEADDRNOTAVAIL},
      {"127.0.0.1", own == "127.0.0.1" ? 0 : WSAEADDRNOTAVAIL},
  };
  for (const auto& c : cases) {
    SOCKET socket = win::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in in = Address(c.address, 0);
    int result = bind(socket, AsAddress(&in), sizeof in);
    if (c.error == 0) {
      EXPECT_EQ(result, 0) << c.address;
      EXPECT_EQ(Dotted(NameOf(socket)), own) << c.address;
    } else {
      EXPECT_EQ(result, SOCKET_ERROR) << c.address;
      EXPECT_EQ(WSAGetLastError(), c.error) << c.address;
    }
    closesocket(socket);
  }
}

TEST(MachineNetworkTest, PeersAreOnTheLoopbackNetworkOnly) {
  struct Case {
    const char* address;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},        {"127.0.3.7", true},  {"127.255.255.254", true},
      {"126.255.255.255", false}, {"128.0.0.1", false}, {"10.0.0.1", false},
      {"255.255.255.255", false},
  };
  // The parse result is dereferenced unchecked, so a row added to the table must hold a
  // well-formed dotted address.
  for (const auto& c : cases)
    EXPECT_EQ(net::IsLoopback(*net::ParseDotted(c.address)), c.loopback) << c.address;
}

// The kernel's number for the calling thread, which names its directory under /proc/self/task;
// std::thread::id does not give that number.
pid_t ThreadId() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// True once the thread sleeps in poll(), where the blocking calls wait (bounded to five seconds).
// Its state alone is not enough: the thread can also sleep on a lock before it reaches the call.
bool WaitUntilBlocked(pid_t thread) {
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream stat(task + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The thread's name stands in parentheses and may itself hold spaces or parentheses, so the
    // search runs from the end. In "123 (a b) S 1" the last ')' is at 8 and the state letter at
    // 10.
    auto close = text.rfind(')');
    long call = -1;
    // The file begins with the number of the system call the thread is blocked in, or with the
    // word "running". The word does not parse as a number and so cannot match poll.
    std::ifstream(task + "/syscall") >> call;
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S' &&
        (call == SYS_poll || call == SYS_ppoll))
      return true;
    std::this_thread::yield();
  }
  return false;
}

class BlockingCallTest : public SocketTest {
 protected:
  // Built with the fixture, so the machine exists before SetUp() starts the sockets.
  TestMachine machine_{Traits(UniqueName("W"))};
};

TEST_F(BlockingCallTest, ClosingFromAnotherThreadEndsTheCallWithInterrupted) {
  // The lambdas capture nothing, which lets them convert to plain function pointers. The one for
  // accept turns its handle result into 0 or SOCKET_ERROR so that both rows share the same checks.
  struct Case {
    const char* what;
    int type;
    int (*call)(SOCKET);
  } cases[] = {
      {"recvfrom", SOCK_DGRAM,
       [](SOCKET s) {
         char buffer[16];
         return recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr);
       }},
      {"accept", SOCK_STREAM,
       [](SOCKET s) { return accept(s, nullptr, nullptr) == INVALID_SOCKET ? SOCKET_ERROR : 0; }},
  };
  for (const auto& c : cases) {
    SOCKET socket = win::socket(AF_INET, c.type, 0);
    sockaddr_in any = Address("0.0.0.0", 0);
    ASSERT_EQ(bind(socket, AsAddress(&any), sizeof any), 0);
    // Listening here, so that the only call the waiter can block in is the one closed.
    if (c.type == SOCK_STREAM) {
      ASSERT_EQ(listen(socket, 1), 0);
    }
    // Zero means the waiter has not started yet, as no thread has that id. The plain result and
    // error need no atomics because they are read after join(), which orders them behind the
    // waiter's writes.
    std::atomic<pid_t> thread_id{0};
    int result = 0, error = 0;
    std::thread waiter([&] {
      thread_id = ThreadId();
      result = c.call(socket);
      // Fetched on the waiter itself, since the last error belongs to the thread whose call
      // failed.
      error = WSAGetLastError();
    });
    while (thread_id == 0)
      std::this_thread::yield();
    // The close must find the call already waiting. Had it come earlier, the call would have met a
    // dead handle and failed with WSAENOTSOCK instead of WSAEINTR.
    EXPECT_TRUE(WaitUntilBlocked(thread_id)) << c.what;
    EXPECT_EQ(closesocket(socket), 0);
    waiter.join();
    EXPECT_EQ(result, SOCKET_ERROR) << c.what;
    EXPECT_EQ(error, WSAEINTR) << c.what;
    EXPECT_EQ(closesocket(socket), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  }
}

// A shutdown through a handle whose socket was closed meanwhile (the peer watch ending a
// connection just as its own thread closes it) fails, and touches no socket made since: a handle
// names one socket for ever.
TEST_F(BlockingCallTest, AShutdownThroughAClosedHandleTouchesNoSocketMadeSince) {
  SOCKET listener = win::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any = Address("0.0.0.0", 0);
  ASSERT_EQ(bind(listener, AsAddress(&any), sizeof any), 0);
  ASSERT_EQ(listen(listener, 2), 0);
  sockaddr_in at = NameOf(listener);
  // One thread can make both ends because the listener's backlog completes the connection before
  // accept is called. A failed ASSERT leaves just this lambda, so its callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  const auto connected = [&](SOCKET* client, SOCKET* server) {
    *client = win::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(*client, AsAddress(&at), sizeof at), 0);
    *server = accept(listener, nullptr, nullptr);
    ASSERT_NE(*server, INVALID_SOCKET);
  };
  SOCKET closed = INVALID_SOCKET, closed_peer = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(connected(&closed, &closed_peer));
  // Closed before the second pair is made, so the host is free to give the old descriptor number
  // to one of the new sockets. That is the case in which a handle tied to the descriptor would
  // reach the wrong socket.
  ASSERT_EQ(closesocket(closed), 0);
  SOCKET client = INVALID_SOCKET, server = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(connected(&client, &server));

  EXPECT_EQ(shutdown(closed, SD_BOTH), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_NE(client, closed);
  EXPECT_NE(server, closed);
  // Data passing in both directions shows that the SD_BOTH above shut neither end of the new
  // connection.
  char received[2] = {};
  EXPECT_EQ(send(client, "ab", 2, 0), 2);
  EXPECT_EQ(recv(server, received, sizeof received, 0), 2);
  EXPECT_EQ(send(server, "cd", 2, 0), 2);
  EXPECT_EQ(recv(client, received, sizeof received, 0), 2);
  for (SOCKET socket : {closed_peer, client, server, listener})
    closesocket(socket);
}

TEST_F(BlockingCallTest, ALongDatagramIsCutAndReported) {
  SOCKET socket = win::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any = Address("0.0.0.0", 0);
  ASSERT_EQ(bind(socket, AsAddress(&any), sizeof any), 0);
  sockaddr_in self = NameOf(socket);
  ASSERT_EQ(sendto(socket, "abcdef", 6, 0, AsAddress(&self), sizeof self), 6);
  // Six bytes meet room for four: "abcd" is kept, "ef" is dropped, and the call fails although the
  // buffer was filled. The buffer has no space for a terminator, hence the explicit length in the
  // comparison.
  char buffer[4] = {};
  Watchdog watchdog(socket);
  EXPECT_EQ(recvfrom(socket, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  closesocket(socket);
}

// TCP_NODELAY reaches the host socket of a stream and is refused on a datagram socket.
TEST_F(BlockingCallTest, NoDelayIsAnOptionOfStreamSocketsOnly) {
  SOCKET stream = win::socket(AF_INET, SOCK_STREAM, 0);
  SOCKET datagram = win::socket(AF_INET, SOCK_DGRAM, 0);
  // Starts at a value the option cannot have, so that the 0 expected below must have been written
  // by the call.
  int value = -1;
  int length = sizeof value;
  ASSERT_EQ(getsockopt(stream, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length),
            0);
  EXPECT_EQ(value, 0);
  for (const int on : {1, 0}) {
    ASSERT_EQ(
        setsockopt(stream, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on),
        0);
    ASSERT_EQ(
        getsockopt(stream, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(value, on);
  }
  const int on = 1;
  EXPECT_EQ(
      setsockopt(datagram, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on),
      SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  closesocket(stream);
  closesocket(datagram);
}

// Uses no fixture, because SocketTest would have started the sockets already. The start count
// belongs to the process, so the first check also needs earlier tests to have matched each start
// with a cleanup.
TEST(WinsockStartupTest, VersionsAndCallsBeforeStartup) {
  EXPECT_EQ(win::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  struct Case {
    WORD requested;
    int result;
    WORD granted;
  } cases[] = {
      {MAKEWORD(1, 0), WSAVERNOTSUPPORTED, MAKEWORD(1, 1)},
      {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
      {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
      {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
  };
  // A refused version still reports one that would work, as 1.0 is answered with 1.1. It adds no
  // start, so cleanup is called for the accepted rows alone, and the extra one after the loop must
  // fail.
  for (const auto& c : cases) {
    WSADATA data;
    EXPECT_EQ(WSAStartup(c.requested, &data), c.result) << c.requested;
    EXPECT_EQ(data.wVersion, c.granted) << c.requested;
    if (c.result == 0) {
      EXPECT_EQ(WSACleanup(), 0);
    }
  }
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace
}  // namespace win::testing

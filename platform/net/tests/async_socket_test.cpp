// Asynchronous sockets: notifications reach the socket's own thread, in the order things
// happened, through that thread's message loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/async_socket.h"
#include "platform/net/tests/helper/watchdog.h"
#include "platform/net/tests/socket_test_support.h"
#include "platform/win/message.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"

namespace win::testing {
namespace {

// What the sockets of the loop thread saw, each with the thread it was seen on.
class Journal {
 public:
  // Runs on the thread that received the notification, so the id stored is that thread's. Both
  // vectors grow under one lock and stay parallel.
  void Add(const std::string& what) {
    std::lock_guard lock(mutex_);
    entries_.push_back(what);
    threads_.push_back(GetCurrentThreadId());
    changed_.notify_all();
  }
  // Waits (at most ten seconds) for an entry equal to `what`.
  bool WaitFor(const std::string& what) {
    std::unique_lock lock(mutex_);
    // The whole history is searched, so an entry added before the call counts too. False means the
    // time ran out.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::find(entries_.begin(), entries_.end(), what) != entries_.end();
    });
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<DWORD> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
  std::vector<DWORD> threads_;
};

// Writes each notification to the journal as name, event and, when it is not 0, the error. The
// socket made in OnAccept shares the listener's journal under the name "server". The journal is
// held by reference and must outlive the sockets.
class RecordingSocket : public mfc::CAsyncSocket {
 public:
  RecordingSocket(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

 protected:
  void OnAccept(int error) override {
    // Noted before the connection is accepted, so "listener accept" comes ahead of the entries of
    // the server socket.
    Note("accept", error);
    // There is room for one connection: a second accept would destroy, and so close, the first.
    accepted_ = std::make_unique<RecordingSocket>(journal_, "server");
    Accept(*accepted_);
  }
  void OnConnect(int error) override { Note("connect", error); }
  void OnSend(int error) override { Note("send", error); }
  void OnReceive(int error) override {
    char buffer[64];
    int got = Receive(buffer, sizeof buffer);
    // A result of 0 or -1 is noted as empty text, since a negative count must not reach the string
    // constructor.
    Note("receive " + std::string(buffer, got > 0 ? got : 0), error);
  }
  void OnClose(int error) override { Note("close", error); }

 private:
  void Note(const std::string& what, int error) {
    // A refused connection reads "client connect 10061", a successful one just "client connect".
    journal_.Add(name_ + " " + what + (error ? " " + std::to_string(error) : ""));
  }

  Journal& journal_;
  std::string name_;
  std::unique_ptr<RecordingSocket> accepted_;
};

using Sockets = std::vector<std::unique_ptr<RecordingSocket>>;

// A thread with a message loop that owns the sockets made by `setup`.
class LoopThread {
 public:
  template <class Setup>
  explicit LoopThread(Setup setup) {
    std::promise<void> ready;
    auto started = ready.get_future();
    // Started in the constructor's body because the thread uses id_ and sockets_, which are
    // declared, and so initialised, after thread_.
    thread_ = std::thread([this, setup, &ready]() mutable {
      id_ = GetCurrentThreadId();
      // The sockets are made on this thread, which is what directs their notifications to its
      // message queue.
      setup(sockets_);
      ready.set_value();
      MSG message;
      // GetMessage returns 0 for WM_QUIT and -1 on failure; both end the loop.
      while (GetMessage(&message, nullptr, 0, 0) > 0)
        DispatchMessage(&message);
      // Destroys the sockets on the thread that made them, not on the one that runs ~LoopThread.
      sockets_.clear();
    });
    // Once the constructor returns, setup has finished, so a test can read what it filled in
    // without a lock.
    started.wait();
  }
  ~LoopThread() {
    // The quit message ends the loop; without it the join would wait for ever.
    PostThreadMessage(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  DWORD id() const { return id_; }

 private:
  std::thread thread_;
  DWORD id_ = 0;
  Sockets sockets_;
};

class AsyncSocketTest : public SocketTest {
 protected:
  // A computer name of its own: tests running beside it make machines too.
  static std::string Name() { return "A" + std::to_string(::getpid() % 100000000); }
  machine::MachineTraits Traits() {
    machine::MachineTraits traits;
    // Nine characters at most: process 123456789 becomes A23456789.
    traits.computer = Name();
    return traits;
  }
  TestMachine machine_{Traits()};
  Journal journal_;
};

// Takes one connection through accept, send, receive and close, and checks both the order of the
// notifications and the thread they arrive on. The test thread is a plain client; the loop thread
// owns the listener and the accepted socket.
TEST_F(AsyncSocketTest, NotificationsArriveOnTheOwningThreadInOrder) {
  int port = 0;
  LoopThread loop([&](Sockets& sockets) {
    auto& listener = sockets.emplace_back(std::make_unique<RecordingSocket>(journal_, "listener"));
    // Port 0 lets the system pick a free port, which GetSockName then reads back for the client.
    ASSERT_TRUE(listener->Create(0));
    ASSERT_TRUE(listener->Listen());
    std::string address;
    UINT bound_port = 0;
    listener->GetSockName(address, bound_port);
    port = static_cast<int>(bound_port);
  });

  SOCKET client = win::socket(AF_INET, SOCK_STREAM, 0);
  Watchdog watchdog(client);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  hostent* self = gethostbyname(Name().c_str());
  ASSERT_NE(self, nullptr);
  std::memcpy(&to.sin_addr, self->h_addr_list[0], sizeof to.sin_addr);
  ASSERT_EQ(connect(client, AsAddress(&to), sizeof to), 0) << WSAGetLastError();
  // Each step waits for its entry before the next one starts. Without the waits the data or the
  // close could arrive before the earlier notification was noted, and the order would vary.
  ASSERT_TRUE(journal_.WaitFor("server send"));
  ASSERT_EQ(send(client, "abc", 3, 0), 3);
  ASSERT_TRUE(journal_.WaitFor("server receive abc"));
  closesocket(client);
  ASSERT_TRUE(journal_.WaitFor("server close"));

  // ElementsAre wants exactly these four entries, so a repeated or extra notification fails the
  // test as well.
  EXPECT_THAT(journal_.entries(), ::testing::ElementsAre("listener accept", "server send",
                                                         "server receive abc", "server close"));
  EXPECT_THAT(journal_.threads(), ::testing::Each(loop.id()));
}

TEST_F(AsyncSocketTest, AFailedConnectionIsReportedToOnConnect) {
  // A port this machine's address has just given up, so nothing listens there.
  SOCKET probe = win::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any = Address("0.0.0.0", 0);
  ASSERT_EQ(bind(probe, AsAddress(&any), sizeof any), 0);
  // The name is read before the probe is closed, because a closed handle no longer names a socket.
  sockaddr_in free_port = NameOf(probe);
  closesocket(probe);

  LoopThread loop([&](Sockets& sockets) {
    auto& client = sockets.emplace_back(std::make_unique<RecordingSocket>(journal_, "client"));
    ASSERT_TRUE(client->Create());
    // False with WSAEWOULDBLOCK means the attempt is under way. The error is read at once, before
    // another call can replace it.
    EXPECT_FALSE(client->Connect(Dotted(free_port).c_str(), ntohs(free_port.sin_port)));
    EXPECT_EQ(mfc::CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  });
  const std::string refused = "client connect " + std::to_string(WSAECONNREFUSED);
  ASSERT_TRUE(journal_.WaitFor(refused));
  // The refusal must be the sole entry: no send or close notification may accompany a failed
  // connection.
  EXPECT_THAT(journal_.entries(), ::testing::ElementsAre(refused));
  EXPECT_THAT(journal_.threads(), ::testing::Each(loop.id()));
}

TEST_F(AsyncSocketTest, AClosedListenerRefusesTheNextClientAtOnce) {
  // The notifier is polling each listener when it is closed; a client connecting right after
  // must be refused, not taken into the old backlog and reset once the descriptor goes.
  constexpr int kRounds = 10;
  // Plain pointers, valid as long as `loop` lives, since its thread owns the sockets.
  std::vector<RecordingSocket*> listeners;
  std::vector<UINT> ports;
  LoopThread loop([&](Sockets& sockets) {
    for (int round = 0; round < kRounds; ++round) {
      auto& listener = sockets.emplace_back(std::make_unique<RecordingSocket>(journal_, "l"));
      ASSERT_TRUE(listener->Create(0));
      ASSERT_TRUE(listener->Listen());
      std::string address;
      UINT port = 0;
      listener->GetSockName(address, port);
      listeners.push_back(listener.get());
      ports.push_back(port);
    }
  });
  // An ASSERT inside the lambda leaves only the lambda, so a setup that stopped early is caught
  // here, before the vectors are indexed.
  ASSERT_EQ(listeners.size(), static_cast<std::size_t>(kRounds));
  hostent* self = gethostbyname(Name().c_str());
  ASSERT_NE(self, nullptr);
  // Gives the notifier time to be polling the listeners before the first is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(ports[round]));
    std::memcpy(&to.sin_addr, self->h_addr_list[0], sizeof to.sin_addr);
    // The client socket is made before the close, so that connect follows Close directly and
    // leaves as little time as possible for a late release of the port.
    SOCKET client = win::socket(AF_INET, SOCK_STREAM, 0);
    listeners[round]->Close();
    EXPECT_NE(connect(client, AsAddress(&to), sizeof to), 0);
    // Checked before closesocket, which could change the last error.
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(client);
  }
  // A client taken into a backlog and announced would have left "l accept" here.
  EXPECT_THAT(journal_.entries(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace win::testing

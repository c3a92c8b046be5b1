// Two TCP connections of one process on one thread, whose messages the test dispatches: the
// framing of the received stream, the one-client listener, and a write that waits on a full socket.
#include "engine/network/tcp_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/network/listener_socket.h"
#include "engine/network/network_globals.h"
#include "engine/network/serial_command_block.h"
#include "platform/net/winsock.h"
#include "platform/win/error.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"

namespace {

// Records the objects of the requests routed to it, in order, and whether it heard of the close.
class RecordingCallBack : public ICommandBlockCallBack {
 public:
  void OnReceiveCommandBlock(CommandBlock* block, Connection*) override {
    if (block->GetType() == kPathMapBlock)
      received.push_back(block->ReadUInt32(32));
    else
      heard_close = true;
  }
  std::vector<std::uint32_t> received;
  bool heard_close = false;
};

// Dispatches this thread's messages until `done` holds or `milliseconds` passed.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    DispatchWaitingMessages();
    win::Sleep(1);
  }
  return true;
}

// Lets whatever is on its way arrive.
void Settle() {
  PumpUntil([] { return false; }, 200);
}

// A 50-byte request whose object code names it.
std::vector<std::uint8_t> Request(std::uint32_t name) {
  SerialCommandBlock block(kPathMapBlock, 0, 7);
  block.WriteUInt32(32, name);
  return std::vector<std::uint8_t>(block.GetBuffer(), block.GetBuffer() + block.GetLength());
}

class TcpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A quit message another test of this process left behind would stop the dispatching.
    win::MSG left;
    while (win::PeekMessage(&left, nullptr, 0, 0, win::PM_REMOVE)) {
    }
    ASSERT_TRUE(InitializeSockets());
    ASSERT_EQ(Request(0).size(), 50u);
    listener_ = std::make_unique<ListenerSocket>(&server_, 0);
    ASSERT_TRUE(listener_->Listen(accepted_));
    ASSERT_TRUE(listener_->GetSockName(address_, port_));
    ASSERT_TRUE(client_.Create(0));
    ASSERT_TRUE(client_.Open(address_.c_str(), port_, connected_));
    ASSERT_TRUE(PumpUntil([&] { return server_.IsConnected() && client_.IsConnected(); }))
        << address_ << ":" << port_ << " " << client_.GetSocketError();
    server_.Advertise(&callback_, kPathMapBlock);
  }

  // Sends bytes as they are, past the framing of the sending side.
  void SendRaw(const std::uint8_t* bytes, std::size_t length) {
    ASSERT_EQ(client_.Send(bytes, static_cast<int>(length)), static_cast<int>(length));
  }

  win::testing::TestMachine machine_;
  OwnedEvent accepted_;
  OwnedEvent connected_;
  TcpServerConnection server_;
  TcpClientConnection client_;
  std::unique_ptr<ListenerSocket> listener_;
  std::string address_;
  win::UINT port_ = 0;
  RecordingCallBack callback_;
};

TEST_F(TcpConnectionTest, BlockSplitOverTwoSegmentsIsRoutedOnceComplete) {
  const std::vector<std::uint8_t> block = Request(7);
  SendRaw(block.data(), 20);
  Settle();
  EXPECT_TRUE(callback_.received.empty());
  SendRaw(block.data() + 20, 30);
  ASSERT_TRUE(PumpUntil([&] { return !callback_.received.empty(); }));
  EXPECT_EQ(callback_.received, std::vector<std::uint32_t>{7});
}

TEST_F(TcpConnectionTest, BlocksOfOneSegmentAreRoutedInOrderAndAPartialOneWaits) {
  std::vector<std::uint8_t> stream;
  for (std::uint32_t name : {1, 2, 3}) {
    const std::vector<std::uint8_t> block = Request(name);
    stream.insert(stream.end(), block.begin(), block.end());
  }
  SendRaw(stream.data(), 100 + 40);
  ASSERT_TRUE(PumpUntil([&] { return callback_.received.size() == 2; }));
  Settle();
  EXPECT_EQ(callback_.received, (std::vector<std::uint32_t>{1, 2}));
  SendRaw(stream.data() + 140, 10);
  ASSERT_TRUE(PumpUntil([&] { return callback_.received.size() == 3; }));
  EXPECT_EQ(callback_.received.back(), 3u);
  EXPECT_TRUE(server_.IsConnected());
}

class TcpSizeWordTest : public TcpConnectionTest,
                        public ::testing::WithParamInterface<std::int32_t> {};

// Size words outside 37..8192: the stream cannot be cut any further.
TEST_P(TcpSizeWordTest, SizeNoBlockCanHaveClosesTheConnection) {
  const std::int32_t size = GetParam();
  std::vector<std::uint8_t> block = Request(1);
  std::memcpy(block.data() + 8, &size, sizeof size);
  SendRaw(block.data(), block.size());
  ASSERT_TRUE(PumpUntil([&] { return !server_.IsConnected() && !client_.IsConnected(); }));
  EXPECT_TRUE(callback_.received.empty());
  EXPECT_TRUE(callback_.heard_close);
}

// A request and its answer are small blocks: held back for the acknowledgement of the last
// segment, each would wait out the peer's delayed acknowledgement.
TEST_F(TcpConnectionTest, BothEndsSendSmallBlocksWithoutDelay) {
  for (TcpConnection* end :
       {static_cast<TcpConnection*>(&client_), static_cast<TcpConnection*>(&server_)}) {
    int on = 0;
    int length = sizeof on;
    ASSERT_TRUE(end->GetSockOpt(win::TCP_NODELAY, &on, &length, win::IPPROTO_TCP));
    EXPECT_EQ(on, 1);
  }
}

TEST_F(TcpConnectionTest, ListenerAcceptsOneClient) {
  TcpClientConnection second;
  OwnedEvent done;
  ASSERT_TRUE(second.Create(0));
  ASSERT_TRUE(second.Open(address_.c_str(), port_, done));
  ASSERT_TRUE(PumpUntil([&] { return win::WaitForSingleObject(done, 0) == win::WAIT_OBJECT_0; }));
  EXPECT_FALSE(second.IsConnected());
  EXPECT_EQ(second.GetSocketError(), win::WSAECONNREFUSED);
}

TEST_F(TcpConnectionTest, WriteWaitingOnAFullSocketGivesUpWhenThePeerCloses) {
  // The peer takes the connection on another thread, reads nothing and closes after a while.
  win::SOCKET raw_listener = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
  win::sockaddr_in in{};
  in.sin_family = win::AF_INET;
  in.sin_addr.s_addr = win::INADDR_ANY;
  ASSERT_EQ(win::bind(raw_listener, reinterpret_cast<win::sockaddr*>(&in), sizeof in), 0);
  ASSERT_EQ(win::listen(raw_listener, 1), 0);
  int length = sizeof in;
  win::getsockname(raw_listener, reinterpret_cast<win::sockaddr*>(&in), &length);
  std::thread peer([raw_listener] {
    win::SOCKET accepted = win::accept(raw_listener, nullptr, nullptr);
    win::Sleep(300);
    win::closesocket(accepted);
    win::closesocket(raw_listener);
  });
  TcpClientConnection writer;
  OwnedEvent done;
  ASSERT_TRUE(writer.Create(0));
  ASSERT_TRUE(writer.Open(win::inet_ntoa(in.sin_addr), win::ntohs(in.sin_port), done));
  ASSERT_TRUE(PumpUntil([&] { return writer.IsConnected(); }));
  SerialCommandBlock block(kPathMapBlock, 0, 8000);
  int written = 0;
  while (writer.WriteData(block.GetBuffer(), block.GetLength()))
    ++written;
  peer.join();
  EXPECT_GT(written, 0);
  EXPECT_TRUE(writer.IsConnected());
  ASSERT_TRUE(PumpUntil([&] { return !writer.IsConnected(); }));
}

INSTANTIATE_TEST_SUITE_P(OutsideTheBlockSizes, TcpSizeWordTest, ::testing::Values(0, 10, 9000));

}  // namespace

// Protocol sessions over a loopback pair of connections: objects served in chunks, error
// replies, the loss of the connection during an exchange, and replies that do not fit what
// they announced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/command_block.h"
#include "engine/network/serial_command_block.h"
#include "engine/network/serial_protocol.h"
#include "engine/network/testing/loopback_connection.h"
#include "platform/mfc/archive.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace {

Connection* current_connection = nullptr;

Connection* CurrentConnection() {
  return current_connection;
}

// Serves a text of a chosen length, or refuses with a chosen error; as asker it keeps what it
// received.
class TextProtocol : public SerialProtocol {
 public:
  std::int32_t GetBlockType() const override { return kShortcutMapBlock; }

  bool WriteObject(CommandBlock*, mfc::CArchive& archive, std::uint32_t& error) override {
    if (refusal != 0) {
      error = refusal;
      return false;
    }
    archive.Write(served.data(), static_cast<win::UINT>(served.size()));
    return true;
  }
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override {
    auto* last = static_cast<SerialCommandBlock*>(reply);
    received.assign(last->GetTotalLength(), '\0');
    archive.Read(received.data(), static_cast<win::UINT>(received.size()));
  }
  void OnError(CommandBlock* block, std::uint32_t error) override {
    errors.push_back(error);
    error_block_sizes.push_back(block->GetSize());
  }
  void OnReply(CommandBlock* block) override {
    chunks.push_back(static_cast<SerialCommandBlock*>(block)->GetChunkLength());
    SerialProtocol::OnReply(block);
  }

  std::string served;
  std::uint32_t refusal = 0;
  std::string received;
  std::vector<std::uint16_t> chunks;
  std::vector<std::uint32_t> errors;
  std::vector<std::int32_t> error_block_sizes;

 protected:
  const char* GetClassName() const override { return "TextProtocol"; }
};

// Answers each request on a worker of its own; counts the workers it was answered on (a worker
// whose first answer it is) and can hold an answer until told to go on.
class WorkerTextProtocol : public TextProtocol {
 public:
  bool IsAsynchronousRequest(const CommandBlock&) override { return true; }
  void OnRequest(CommandBlock* block) override {
    thread_local int answered_here = 0;
    if (++answered_here == 1)
      ++workers;
    if (hold.exchange(false))
      held.get_future().wait();
    // The protocol keeps one reply address: the one of the request being answered.
    SetReplyAddress(block->GetAddress());
    TextProtocol::OnRequest(block);
  }

  std::atomic<int> workers{0};
  std::atomic<bool> hold{false};
  std::promise<void> held;
};

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() : pair_(LoopbackConnection::CreatePair()) {
    SetExecutorConnectionSource(CurrentConnection);
    done_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  }
  ~ProtocolTest() override {
    pair_.first.reset();
    pair_.second.reset();
    SetExecutorConnectionSource(nullptr);
    win::CloseHandle(done_);
  }

  LoopbackConnection& asking() { return *pair_.first; }
  LoopbackConnection& serving() { return *pair_.second; }

  void Serve(TextProtocol& protocol) {
    current_connection = &serving();
    ASSERT_TRUE(protocol.Advertise());
  }
  // Sends a request and waits (at most ten seconds) for the exchange to complete.
  bool Ask(TextProtocol& protocol) {
    if (!Send(protocol, done_))
      return false;
    const bool done = WaitDone();
    asking().WaitUntilDelivered();
    return done;
  }
  bool Send(TextProtocol& protocol, win::HANDLE done) {
    current_connection = &asking();
    NetworkCommand completion(done);
    SerialCommandBlock request(kShortcutMapBlock, 0, 0);
    return protocol.SendRequest(&completion, request);
  }
  bool WaitDone(win::HANDLE done = nullptr) {
    return win::WaitForSingleObject(done ? done : done_, 10000) == win::WAIT_OBJECT_0;
  }

  LoopbackConnection::Pair pair_;
  win::HANDLE done_;
};

TEST_F(ProtocolTest, AnObjectTravelsInChunksAsLargeAsTheConnectionCarries) {
  struct Case {
    std::size_t length;
    std::vector<std::uint16_t> chunks;
  } cases[] = {
      {8144, {8144}},
      {8145, {8144, 1}},
      {0, {0}},
      {20000, {8144, 8144, 3712}},
  };
  TextProtocol server;
  Serve(server);
  for (const auto& c : cases) {
    server.served.assign(c.length, 'q');
    for (std::size_t i = 0; i < c.length; ++i)
      server.served[i] = static_cast<char>('a' + i % 26);
    TextProtocol asker;
    win::ResetEvent(done_);
    ASSERT_TRUE(Ask(asker)) << c.length;
    EXPECT_EQ(asker.chunks, c.chunks) << c.length;
    EXPECT_EQ(asker.received, server.served) << c.length;
    EXPECT_TRUE(asker.errors.empty()) << c.length;
    EXPECT_TRUE(asker.GetStatus()->IsFinished()) << c.length;
    EXPECT_EQ(asker.GetStatus()->GetErrorCode(), 0u) << c.length;
  }
}

// Requests answered on workers of their own reuse the workers the protocol keeps, and a request
// whose answer is held up does not hold up the next one: it is answered beside it.
TEST_F(ProtocolTest, RequestsAreAnsweredOnKeptWorkersBesideEachOther) {
  WorkerTextProtocol server;
  server.served = "kept";
  Serve(server);
  constexpr int kRequests = 20;
  for (int i = 0; i < kRequests; ++i) {
    TextProtocol asker;
    win::ResetEvent(done_);
    ASSERT_TRUE(Ask(asker)) << i;
    EXPECT_EQ(asker.received, "kept") << i;
    // The worker goes back to waiting once its answer is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LE(server.workers.load(), 3);

  server.hold = true;
  const win::HANDLE first_done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  TextProtocol first;
  ASSERT_TRUE(Send(first, first_done));
  serving().WaitUntilDelivered();
  TextProtocol second;
  win::ResetEvent(done_);
  ASSERT_TRUE(Ask(second));
  EXPECT_EQ(second.received, "kept");
  EXPECT_FALSE(first.GetStatus()->IsFinished());
  server.held.set_value();
  EXPECT_TRUE(WaitDone(first_done));
  asking().WaitUntilDelivered();
  EXPECT_EQ(first.received, "kept");
  win::CloseHandle(first_done);
}

TEST_F(ProtocolTest, ARefusalArrivesAsOneErrorChunk) {
  TextProtocol server;
  server.refusal = win::ERROR_ACCESS_DENIED;
  Serve(server);
  TextProtocol asker;
  ASSERT_TRUE(Ask(asker));
  EXPECT_THAT(asker.errors, ::testing::ElementsAre(win::ERROR_ACCESS_DENIED));
  EXPECT_THAT(asker.error_block_sizes, ::testing::ElementsAre(51));
  EXPECT_TRUE(asker.chunks.empty());
  EXPECT_TRUE(asker.GetStatus()->IsFinished());
}

TEST_F(ProtocolTest, LosingTheConnectionEndsTheExchange) {
  int disconnected = 0;
  struct Counter : ICallBack {
    explicit Counter(int& count) : count(count) {}
    void CallBack(win::LONG_PTR) override { ++count; }
    int& count;
  } counter(disconnected);
  asking().AddDisconnectedCommand(NetworkCommand(&counter));

  // Nobody serves the request, so the exchange waits until the other end goes.
  TextProtocol asker;
  current_connection = &asking();
  NetworkCommand completion(done_);
  SerialCommandBlock request(kShortcutMapBlock, 0, 0);
  ASSERT_TRUE(asker.SendRequest(&completion, request));
  serving().WaitUntilDelivered();
  serving().Close();
  ASSERT_TRUE(WaitDone());
  asking().WaitUntilDelivered();

  EXPECT_TRUE(asker.IsDisconnected());
  EXPECT_TRUE(asker.GetStatus()->IsCancelled());
  EXPECT_TRUE(asker.GetStatus()->IsFinished());
  EXPECT_EQ(asker.GetStatus()->GetErrorCode(), win::ERROR_GRACEFUL_DISCONNECT);
  EXPECT_EQ(disconnected, 1);
  EXPECT_FALSE(asking().IsConnected());
  asker.Cancel();  // a second cancel does nothing
  EXPECT_EQ(disconnected, 1);
}

// A protocol freed in the middle of an exchange, or while it serves, leaves its connection's
// table: a later block or "connection closed" reaches nothing freed.
TEST_F(ProtocolTest, AFreedProtocolLeavesItsConnection) {
  auto server = std::make_unique<TextProtocol>();
  Serve(*server);
  const CallbackAddress advertised(kShortcutMapBlock, 0);
  ASSERT_NE(serving().GetCallbackTable().Find(advertised), nullptr);
  server.reset();
  EXPECT_EQ(serving().GetCallbackTable().Find(advertised), nullptr);

  auto asker = std::make_unique<TextProtocol>();
  current_connection = &asking();
  NetworkCommand completion(done_);
  SerialCommandBlock request(kShortcutMapBlock, 0, 0);
  ASSERT_TRUE(asker->SendRequest(&completion, request));
  serving().WaitUntilDelivered();
  const CallbackAddress subscribed = asker->GetReplyAddress();
  ASSERT_NE(asking().GetCallbackTable().Find(subscribed), nullptr);
  asker.reset();
  EXPECT_EQ(asking().GetCallbackTable().Find(subscribed), nullptr);
  serving().Close();
  asking().WaitUntilDelivered();
  EXPECT_FALSE(asking().IsConnected());
}

// Reply chunks as a misbehaving peer sends them to the asker's subscription.
std::vector<std::uint8_t> Chunk(const CallbackAddress& to,
                                std::uint32_t total,
                                std::uint16_t length,
                                bool more) {
  SerialCommandBlock chunk(kShortcutMapBlock, 8192, length, total, 0, 0, 0);
  chunk.SetReplyAddress(to);
  chunk.SetMoreFlag(more);
  return std::vector<std::uint8_t>(chunk.GetBuffer(), chunk.GetBuffer() + chunk.GetSize());
}

TEST_F(ProtocolTest, RepliesThatDoNotFitTheirAnnouncedLengthEndTheExchange) {
  struct Case {
    const char* what;
    std::uint32_t total;
    std::vector<std::pair<std::uint16_t, bool>> chunks;  // length, more
  } cases[] = {
      {"more bytes than announced", 100, {{80, true}, {80, true}}},
      {"the last chunk comes early", 100, {{80, false}}},
      {"an announced length over the limit",
       SerialProtocol::kMaximumObjectLength + 1,
       {{10, true}}},
  };
  for (const auto& c : cases) {
    TextProtocol asker;
    current_connection = &asking();
    win::ResetEvent(done_);
    NetworkCommand completion(done_);
    SerialCommandBlock request(kShortcutMapBlock, 0, 0);
    ASSERT_TRUE(asker.SendRequest(&completion, request));
    for (const auto& [length, more] : c.chunks)
      asking().Inject(Chunk(asker.GetReplyAddress(), c.total, length, more));
    ASSERT_TRUE(WaitDone()) << c.what;
    asking().WaitUntilDelivered();
    EXPECT_THAT(asker.errors, ::testing::ElementsAre(win::ERROR_INVALID_DATA)) << c.what;
    EXPECT_EQ(asker.GetStatus()->GetErrorCode(), win::ERROR_INVALID_DATA) << c.what;
    EXPECT_TRUE(asker.GetStatus()->IsFinished()) << c.what;
    EXPECT_TRUE(asker.received.empty()) << c.what;
  }
  EXPECT_TRUE(asking().IsConnected());
}

TEST_F(ProtocolTest, AMalformedBlockClosesTheConnectionThatReceivedIt) {
  TextProtocol asker;
  current_connection = &asking();
  NetworkCommand completion(done_);
  SerialCommandBlock request(kShortcutMapBlock, 0, 0);
  ASSERT_TRUE(asker.SendRequest(&completion, request));
  std::vector<std::uint8_t> bad = Chunk(asker.GetReplyAddress(), 100, 10, false);
  bad[44] = 0xFF;  // a chunk length past the block's end
  asking().Inject(bad);
  ASSERT_TRUE(WaitDone());
  asking().WaitUntilDelivered();
  EXPECT_FALSE(asking().IsConnected());
  EXPECT_EQ(asking().GetLastError(), win::ERROR_INVALID_DATA);
  EXPECT_EQ(asker.GetStatus()->GetErrorCode(), win::ERROR_GRACEFUL_DISCONNECT);
  serving().WaitUntilDelivered();
  EXPECT_FALSE(serving().IsConnected());
}

}  // namespace

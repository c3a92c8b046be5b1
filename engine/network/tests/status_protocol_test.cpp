// Status blocks and the status protocol over a loopback pair: the bytes of requests and replies,
// malformed blocks refused, one reply to a current-status request, snapshots until the watched
// work finishes, and a second request that interrupts the first.
#include "engine/network/status_protocol.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/command_block_factory.h"
#include "engine/network/status_command_block.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/network/tests/netpeer_process.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/waitable.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"

namespace {

// Checks status blocks byte by byte and then the exchanges built from them. The block tests need
// no connection: they compare buffers and feed them to the block factory. The protocol tests
// advertise a server on one end of a pair, send requests from the other and judge the replies by
// their code and more flag. Which end a protocol uses depends on the end selected when it is
// called, so the order of the UseServing and UseAsking calls matters.
std::vector<std::uint8_t> Bytes(const CommandBlock& block) {
  return std::vector<std::uint8_t>(block.GetBuffer(), block.GetBuffer() + block.GetSize());
}

TEST(StatusCommandBlockTest, RequestAndReplyBytes) {
  const DetectionCommandBlock detection(2);
  const std::vector<std::uint8_t> request = Bytes(detection);
  // The extra data is the single byte at 41, and three more bytes follow it, which makes 45.
  ASSERT_EQ(request.size(), 45u);
  EXPECT_EQ(request[0], kDetectionBlock);
  EXPECT_EQ(request[32], 1);  // entire status
  EXPECT_EQ(request[38], 1);  // extra length
  EXPECT_EQ(request[40], 0);  // not cancelled
  EXPECT_EQ(request[41], 2);
  EXPECT_EQ(detection.GetTreeKind(), 2);

  Status status(0, 200);
  status.SetPosition(50);
  status.SetStatusLabelText("Lbl");
  status.SetStatusText("Text");
  const StatusCommandBlock reply(kFavrikMigrationBlock, StatusCommandBlock::kEntireStatus, status,
                                 0);
  const std::vector<std::uint8_t> bytes = Bytes(reply);
  const std::string join = status.GetJoinStatusText();
  // The texts start at byte 60, each with a terminator: the join text takes its size plus 1, "Lbl"
  // 4 and "Text" 5. With three closing bytes that is 60 + size + 10 + 3, the same as the sum here.
  ASSERT_EQ(bytes.size(), 66 + join.size() + 3 + 4);
  EXPECT_EQ(bytes[20], 1);  // more: the status is not finished
  EXPECT_EQ(bytes[36], 200);
  EXPECT_EQ(bytes[44], 50);
  // The offsets count from byte 60. The label follows the join text and its terminator, the status
  // text comes 4 bytes later, and the extra data 5 bytes after that. One byte is compared for
  // each, which is enough while the offsets stay below 256.
  EXPECT_EQ(bytes[50], join.size() + 1);
  EXPECT_EQ(bytes[52], join.size() + 5);
  EXPECT_EQ(bytes[54], join.size() + 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[60 + join.size() + 1])), "Lbl");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[60 + join.size() + 5])), "Text");
  EXPECT_EQ(bytes[59], 0);

  auto received = CommandBlockFactory::Instance().CreateFromBytes(
      bytes.data(), static_cast<std::int32_t>(bytes.size()));
  ASSERT_TRUE(received);
  // Applying the block to an empty pointer yields a new status, so the values checked below can
  // only come from the bytes.
  const StatusPtr copy = static_cast<StatusCommandBlock&>(*received).ApplyTo(StatusPtr());
  EXPECT_EQ(copy->GetMaxRange(), 200);
  EXPECT_EQ(copy->GetPosition(), 50);
  EXPECT_EQ(copy->GetStatusText(), "Text");
  EXPECT_EQ(copy->GetStatusLabelText(), "Lbl");
  EXPECT_FALSE(copy->IsFinished());
}

TEST(StatusCommandBlockTest, MalformedBlocksAreRefused) {
  Status status(0, 100);
  status.SetJoinStatusText("");
  status.SetStatusText("abc");
  const StatusCommandBlock reply(kDetectionBlock, StatusCommandBlock::kCurrentStatus, status, 0);
  const std::vector<std::uint8_t> good = Bytes(reply);
  const DetectionCommandBlock request(1);
  const std::vector<std::uint8_t> good_request = Bytes(request);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {
      {"status text offset outside", good, 52, 0xF0},
      {"label offset outside", good, 50, 0x80},
      {"extra data offset outside", good, 54, 0x40},
      {"extra length outside", good, 56, 0x20},
      {"text without terminator", good, 60 + 5, 'x'},
      {"request extra length outside", good_request, 38, 9},
      {"request extra offset outside", good_request, 36, 4},
  };
  // Each case owns a copy of the good bytes and changes it in place, so one case does not affect
  // the next. In the 45-byte request, for example, an extra length of 9 counted from byte 41 would
  // reach byte 50, past the end.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.bytes[c.offset] = c.value;
    if (std::string(c.name) == "text without terminator") {
      // The status text runs into the three closing bytes and the end of the block.
      for (std::size_t i = c.offset; i < c.bytes.size(); ++i)
        c.bytes[i] = 'x';
    }
    // Starts as accepted, so the check below passes only if the factory itself reported the block
    // as malformed.
    BlockCheck check = BlockCheck::kAccepted;
    EXPECT_FALSE(CommandBlockFactory::Instance().CreateFromBytes(
        c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), &check));
    EXPECT_EQ(check, BlockCheck::kMalformed);
  }
}

// Keeps every reply it applies.
class WatchingProtocol : public StatusProtocol {
 public:
  explicit WatchingProtocol(const StatusPtr& watched = StatusPtr()) : StatusProtocol(watched) {}
  std::int32_t GetBlockType() const override { return kFavrikMigrationBlock; }

  // The pair is recorded before the base class applies the reply, so a waiting test can wake while
  // that reply is still being applied. The inner block releases the lock first, and the base class
  // runs without it.
  void ApplyReply(StatusCommandBlock& reply) override {
    {
      std::lock_guard lock(mutex_);
      replies_.push_back({reply.GetCode(), reply.HasMoreFlag()});
      changed_.notify_all();
    }
    StatusProtocol::ApplyReply(reply);
  }
  // The (code, more) pairs received once `count` arrived.
  std::vector<std::pair<std::int32_t, bool>> WaitFor(std::size_t count) {
    // Has no time limit, so a reply that does not arrive hangs the test here instead of failing
    // it.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return replies_.size() >= count; });
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::int32_t, bool>> replies_;
};

class StatusProtocolTest : public ::testing::Test {
 protected:
  // The log is ready before any protocol runs. The server advertises while the serving end is
  // selected, and the asking end is selected last, so test bodies can send requests straight away.
  void SetUp() override {
    LogManager::Initialize();
    log_ = &LogManager::GetInstance()->GetNetworkLog();
    log_->SetPath("C:\\network.log");
    log_->SetLevel(3);
    log_->SetEnabled(true);
    done_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    pair_.UseServing();
    ASSERT_TRUE(server_.Advertise());
    pair_.UseAsking();
  }
  void TearDown() override {
    // Finishing the work comes first: a cancel waits for a request still being answered, and such
    // a request goes on until its status is finished.
    server_.GetWatchedStatus()->SetFinished(true);
    pair_.UseServing();
    server_.Cancel();
    win::CloseHandle(done_);
    LogManager::Terminate();
  }
  bool WaitDone() { return win::WaitForSingleObject(done_, 10000) == win::WAIT_OBJECT_0; }

  // Declared first so that it outlives the other members. The log's drive C path lies in a
  // directory under this machine's root.
  win::testing::TestMachine machine_;
  FileLog* log_ = nullptr;
  ProtocolPair pair_;
  WatchingProtocol server_;
  win::HANDLE done_ = nullptr;
};

TEST_F(StatusProtocolTest, ACurrentStatusRequestGetsExactlyOneReply) {
  WatchingProtocol asker;
  NetworkCommand completion(done_);
  ASSERT_TRUE(asker.RequestStatus(&completion, false));
  ASSERT_TRUE(WaitDone());
  // Both ends are drained before counting, so a surplus second reply would have arrived and would
  // show in the list.
  pair_.Asking().WaitUntilDelivered();
  pair_.Serving().WaitUntilDelivered();
  EXPECT_EQ(asker.WaitFor(1), (std::vector<std::pair<std::int32_t, bool>>{{0, false}}));
}

TEST_F(StatusProtocolTest, SnapshotsStreamUntilTheWorkIsFinished) {
  const StatusPtr work = server_.GetWatchedStatus();
  work->SetStatusText("Detecting");
  WatchingProtocol asker;
  NetworkCommand completion(done_);
  ASSERT_TRUE(asker.RequestStatus(&completion, true));
  // Waits for two replies to show that snapshots repeat while the work is unfinished. Streamed
  // replies carry code 1, against 0 for a current-status request.
  EXPECT_EQ(asker.WaitFor(2)[1], (std::pair<std::int32_t, bool>{1, true}));
  EXPECT_EQ(asker.GetWatchedStatus()->GetStatusText(), "Detecting");
  // Ends the stream: the server sends one last snapshot with the more flag clear, and that
  // completes the exchange.
  work->SetFinished(true);
  ASSERT_TRUE(WaitDone());
  pair_.Asking().WaitUntilDelivered();
  const auto replies = asker.WaitFor(3);
  EXPECT_EQ(replies.back(), (std::pair<std::int32_t, bool>{1, false}));
  EXPECT_TRUE(asker.GetWatchedStatus()->IsFinished());
}

TEST_F(StatusProtocolTest, ASecondRequestInterruptsTheFirst) {
  WatchingProtocol first;
  NetworkCommand first_done(done_);
  ASSERT_TRUE(first.RequestStatus(&first_done, true));
  // Makes sure the server is already answering the first request, since otherwise the second would
  // have nothing to interrupt.
  first.WaitFor(1);
  WatchingProtocol second;
  // The second exchange gets its own event because the first one signals the fixture's.
  const win::HANDLE second_event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  NetworkCommand second_done(second_event);
  ASSERT_TRUE(second.RequestStatus(&second_done, false));
  // The first exchange ends, its work cancelled; the second is answered once.
  ASSERT_EQ(win::WaitForSingleObject(second_event, 10000), win::WAIT_OBJECT_0);
  pair_.Asking().WaitUntilDelivered();
  EXPECT_EQ(second.WaitFor(1).back().first, 0);
  win::CloseHandle(second_event);
  // The log is closed before its file is read back.
  log_->Close();
  EXPECT_NE(network_testing::ReadFile(machine_.root() / "drive_c" / "network.log")
                .find("StatusProtocol::interrupting last request"),
            std::string::npos);
}

// Answers like the others, then holds the request's thread until the gate opens.
class HeldProtocol : public WatchingProtocol {
 public:
  // Both events are manual-reset, so they stay set: a test can wait for the reply after it went
  // out, and an opened gate stays open.
  HeldProtocol()
      : replied_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)),
        gate_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)) {}
  // The gate opens first, as StopServing would otherwise wait on a thread held there. The handles
  // are closed last because that thread uses both. Stopping here, and not in a base destructor,
  // keeps this class's members alive until the thread is done.
  ~HeldProtocol() override {
    win::SetEvent(gate_);
    StopServing();
    win::CloseHandle(gate_);
    win::CloseHandle(replied_);
  }
  void WaitUntilFinished(StatusCommandBlock& request) override {
    WatchingProtocol::WaitUntilFinished(request);
    win::SetEvent(replied_);
    // The limit of ten seconds lets the thread go even if a failed test never opens the gate.
    win::WaitForSingleObject(gate_, 10000);
  }

  win::HANDLE replied_;
  win::HANDLE gate_;
};

TEST_F(StatusProtocolTest, CancelWaitsForTheRequestStillBeingAnswered) {
  pair_.UseServing();
  // Both servers answer the same block type, so the fixture's server withdraws before the held one
  // advertises.
  server_.Cancel();
  HeldProtocol held;
  ASSERT_TRUE(held.Advertise());
  // With the work finished beforehand, the request completes without the test having to end it
  // later.
  held.GetWatchedStatus()->SetFinished(true);
  pair_.UseAsking();
  WatchingProtocol asker;
  NetworkCommand completion(done_);
  ASSERT_TRUE(asker.RequestStatus(&completion, true));
  ASSERT_TRUE(WaitDone());
  ASSERT_EQ(win::WaitForSingleObject(held.replied_, 10000), win::WAIT_OBJECT_0);

  // The last reply is out, but its thread still runs: the cancel waits for it.
  pair_.UseServing();
  const win::HANDLE cancelled = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  // The cancel is expected to block, so it runs on its own thread and reports its return through
  // the event.
  std::thread canceller([&] {
    held.Cancel();
    win::SetEvent(cancelled);
  });
  // Still unsignalled after 300 ms, which shows the cancel waiting. Opening the gate next is what
  // lets it return, so the join must come after that.
  EXPECT_EQ(win::WaitForSingleObject(cancelled, 300), win::WAIT_TIMEOUT);
  win::SetEvent(held.gate_);
  canceller.join();
  EXPECT_EQ(win::WaitForSingleObject(cancelled, 0), win::WAIT_OBJECT_0);
  win::CloseHandle(cancelled);
}

}  // namespace

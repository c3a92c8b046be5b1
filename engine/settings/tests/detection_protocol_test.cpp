// What a source serves to watch and fill a destination's view of it: the detection of a settings
// tree streamed as status snapshots, and the file image list of the current executor.
#include "engine/settings/detection_protocol.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/image_list_protocol.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/status_command_block.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/settings/testing/scripted_detection.h"
#include "engine/settings/tests/settings_machine.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace {

// Keeps the more flag of every reply it applies.
class WatchingDetection : public DetectionProtocol {
 public:
  void ApplyReply(StatusCommandBlock& reply) override {
    {
      std::lock_guard lock(mutex_);
      // The lock is released before the base applies the reply, so a thread in WaitFor can wake
      // before that reply has taken effect.
      more_.push_back(reply.HasMoreFlag());
      changed_.notify_all();
    }
    DetectionProtocol::ApplyReply(reply);
  }
  std::vector<bool> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The count is tested before sleeping, so replies that came in earlier are not missed. The
    // result may hold more than the count asked for, and the wait has no time limit.
    changed_.wait(lock, [&] { return more_.size() >= count; });
    return more_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> more_;
};

// Plays both ends of a connection in one process. UseServing and UseAsking switch the end that
// protocol objects work on, so the server is advertised and cancelled on the serving end, and the
// requests of the tests go out from the asking end.
class DetectionProtocolTest : public SettingsMachineTest {
 protected:
  void SetUp() override {
    SettingsMachineTest::SetUp();
    // Both events are manual-reset and start unsignalled. The gate stays open once set, and done_
    // has to be reset before it can serve a second request.
    done_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    gate_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    pair_ = std::make_unique<ProtocolPair>();
    server_ = std::make_unique<DetectionProtocol>();
    server_->SetExecutor(executor_.get());
    pair_->UseServing();
    ASSERT_TRUE(server_->Advertise());
    pair_->UseAsking();
  }
  void TearDown() override {
    // The server is cancelled on the end where it was advertised and goes before the pair it talks
    // through. The events are closed after both.
    pair_->UseServing();
    server_->Cancel();
    server_.reset();
    pair_.reset();
    win::CloseHandle(gate_);
    win::CloseHandle(done_);
    SettingsMachineTest::TearDown();
  }
  // Gives false when the request is refused or when its completion isn't signalled within ten
  // seconds.
  bool Detect(WatchingDetection& asker, std::uint8_t kind) {
    win::ResetEvent(done_);
    NetworkCommand completion(done_);
    if (!asker.RequestDetection(&completion, kind))
      return false;
    const bool done = win::WaitForSingleObject(done_, 10000) == win::WAIT_OBJECT_0;
    // Completion alone doesn't end the wait: the asking end is drained too, so the checks that
    // follow see the replies already applied.
    pair_->Asking().WaitUntilDelivered();
    return done;
  }

  std::unique_ptr<ProtocolPair> pair_;
  std::unique_ptr<DetectionProtocol> server_;
  win::HANDLE done_ = nullptr;
  win::HANDLE gate_ = nullptr;
};

// The steps interlock: the detection blocks on the gate, two replies reach the asker, the opener
// opens the gate, and the detection then finishes the watched status, which leads to the last
// reply without the more flag.
TEST_F(DetectionProtocolTest, TheApplicationScriptsDetectionStreamsUntilItEnds) {
  settings_testing::ScriptedDetection detection;
  // The detection runs until the test has seen it streaming, then ends its status.
  detection.Add(SettingsTreeManager::kApplication, "apps.kys", [this](ExecutorThread&) {
    // The time limit keeps a run without replies from blocking the detection forever.
    win::WaitForSingleObject(gate_, 10000);
    server_->GetWatchedStatus()->SetFinished(true);
  });
  WatchingDetection asker;
  // A thread of its own is needed because Detect blocks this one until the detection has ended.
  std::thread opener([&] {
    asker.WaitFor(2);
    win::SetEvent(gate_);
  });
  ASSERT_TRUE(Detect(asker, SettingsTreeManager::kApplication));
  opener.join();
  // Two streamed replies and the final one make at least three; more snapshots may come in
  // between, so only the first two and the last are checked.
  const std::vector<bool> more = asker.WaitFor(3);
  EXPECT_TRUE(more[0] && more[1]);
  EXPECT_FALSE(more.back());
  EXPECT_TRUE(asker.GetWatchedStatus()->IsFinished());
  EXPECT_EQ(detection.GetRuns(SettingsTreeManager::kApplication), 1);
  EXPECT_EQ(detection.GetFolder(SettingsTreeManager::kApplication), "Application Scripts");
  EXPECT_TRUE(Tree(SettingsTreeManager::kApplication).IsBuilt());

  // The tree is detected now: a second request gets one final reply and runs nothing.
  WatchingDetection again;
  ASSERT_TRUE(Detect(again, SettingsTreeManager::kApplication));
  EXPECT_EQ(again.WaitFor(1), std::vector<bool>{false});
  EXPECT_EQ(detection.GetRuns(SettingsTreeManager::kApplication), 1);
}

TEST_F(DetectionProtocolTest, WithoutADetectionTheRequestEndsAtOnce) {
  WatchingDetection asker;
  ASSERT_TRUE(Detect(asker, SettingsTreeManager::kSystem));
  EXPECT_EQ(asker.WaitFor(1), std::vector<bool>{false});
}

TEST_F(DetectionProtocolTest, TheImageListIsTheCurrentExecutors) {
  // The image list protocol is given no executor of its own and finds it through this manager. It
  // is cleared at the end, before the fixture gives up the executor.
  ExecutorThreadManager::GetInstance().SetExecutorThread(executor_.get());
  pair_->UseServing();
  ImageListProtocol serving;
  ASSERT_TRUE(serving.Advertise());
  pair_->UseAsking();
  ImageListProtocol asking;
  QuorFileImageList received(false, false);
  received.Create();
  // No reset is needed here, since this test uses done_ for the first time after SetUp created it.
  NetworkCommand completion(done_);
  ASSERT_TRUE(asking.RequestImageList(&completion, &received));
  ASSERT_EQ(win::WaitForSingleObject(done_, 10000), win::WAIT_OBJECT_0);
  pair_->Asking().WaitUntilDelivered();
  EXPECT_EQ(asking.GetStatus()->GetErrorCode(), 0u);
  EXPECT_EQ(received.GetKYVImageCount(), executor_->GetFileImageList().GetKYVImageCount());
  // Rules out that the counts agree only because both lists are empty.
  EXPECT_GT(received.GetKYVImageCount(), 0);
  pair_->UseServing();
  serving.Cancel();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
}

}  // namespace

/*
 * Takes a worker through its life: Initialize, then the work on a thread or inline, then Finish. A
 * small worker counts its runs, and the tests check what is reset, what counts as a running
 * operation and what remains afterwards.
 */
#include "engine/request/worker_process.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/request/running_operations.h"

namespace {

// Finishes its status, as the long steps do when their work is done.
class CountingWorker : public WorkerProcess {
 public:
  // The worker gets no executor, so nothing it runs here may reach for one.
  explicit CountingWorker(const StatusPtr& status) : WorkerProcess(status, nullptr, 4) {}
  bool Execute() override {
    WorkerProcess::Execute();
    ++runs;
    // This has to be noted during the work, because after Finish the tests expect no running
    // operation.
    counted_while_running = RunningOperations::IsAnyRunning();
    GetStatus()->SetFinished(true);
    return true;
  }
  // Both fields are atomic because the worker's thread may write them while the test's thread
  // reads them.
  std::atomic<int> runs{0};
  std::atomic<bool> counted_while_running{false};
};

TEST(WorkerProcessTest, EachStartResetsTheStatus) {
  StatusPtr status(new Status(0, 50));
  CountingWorker worker(status);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    // Leftover values are set on purpose before each start, so that the checks below prove
    // Initialize cleared them. The joined text goes back to a single space, not to an empty
    // string.
    status->SetRange(0, 50);
    status->SetPosition(30);
    status->SetStatusText("busy");
    ASSERT_TRUE(worker.Initialize());
    EXPECT_TRUE(worker.IsInitialized());
    EXPECT_EQ(status->GetMaxRange(), 0);
    EXPECT_EQ(status->GetPosition(), 0);
    EXPECT_EQ(status->GetStatusText(), "");
    EXPECT_EQ(status->GetJoinStatusText(), " ");
    ASSERT_TRUE(worker.StartThread());
    EXPECT_TRUE(worker.WaitPumpingMessages());
    worker.Finish();
    EXPECT_FALSE(worker.IsInitialized());
    EXPECT_TRUE(worker.IsFinished());
    // The same worker is started twice without being rebuilt, so the count must match the round.
    EXPECT_EQ(worker.runs, start);
  }
}

TEST(WorkerProcessTest, RunsInlineOrOnAThreadCountedAsARunningOperation) {
  for (const bool on_thread : {false, true}) {
    SCOPED_TRACE(on_thread);
    StatusPtr status(new Status(0, 100));
    CountingWorker worker(status);
    ASSERT_TRUE(worker.Initialize());
    EXPECT_FALSE(status->IsFinished());
    if (on_thread) {
      ASSERT_TRUE(worker.StartThread());
      EXPECT_TRUE(worker.WaitPumpingMessages());
    } else {
      EXPECT_TRUE(worker.Execute());
    }
    worker.Finish();
    EXPECT_EQ(worker.runs, 1);
    EXPECT_TRUE(worker.counted_while_running);
    EXPECT_TRUE(status->IsFinished());
    EXPECT_FALSE(RunningOperations::IsAnyRunning());
  }
}

TEST(WorkerProcessTest, FinishingWithoutAThreadOnlyEndsTheProcess) {
  StatusPtr status(new Status(0, 100));
  CountingWorker worker(status);
  ASSERT_TRUE(worker.Initialize());
  worker.Finish();
  EXPECT_FALSE(worker.IsInitialized());
  EXPECT_TRUE(worker.IsFinished());
  // Finish must not run the work itself when neither StartThread nor Execute was called.
  EXPECT_EQ(worker.runs, 0);
  EXPECT_FALSE(RunningOperations::IsAnyRunning());
}

}  // namespace

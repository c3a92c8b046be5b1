#include "engine/request/worker_process.h"

#include <gtest/gtest.h>

namespace {

class CountingWorker : public WorkerProcess {
 public:
  explicit CountingWorker(const StatusPtr& status) : WorkerProcess(status, nullptr, 4) {}
  bool Execute() override {
    WorkerProcess::Execute();
    ++runs;
    return true;
  }
  int runs = 0;
};

TEST(WorkerProcessTest, EachStartResetsTheStatus) {
  StatusPtr status(new Status(0, 50));
  CountingWorker worker(status);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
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
    EXPECT_EQ(worker.runs, start);
  }
}

}  // namespace

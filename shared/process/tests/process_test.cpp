#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "shared/process/auto_run_process.h"
#include "shared/process/message_pump.h"
#include "shared/process/process_interfaces.h"
#include "shared/process/process_runner.h"
#include "shared/process/talvora_process.h"

namespace {

// What the processes of a test did, readable after they are gone.
struct Journal {
  std::mutex mutex;
  std::vector<int> executed;
  std::vector<int> deleted;
  std::vector<win::DWORD> threads;
  std::vector<std::string> finished;  // "<error code> <status text>" at Finish

  void Record(std::vector<int>& list, int id) {
    std::lock_guard<std::mutex> guard(mutex);
    list.push_back(id);
  }
};

class TestProcess : public ExecTalvoraProcess {
 public:
  TestProcess(int mode, Journal* journal, int id)
      : ExecTalvoraProcess(mode), journal_(journal), id_(id) {}
  ~TestProcess() override { journal_->Record(journal_->deleted, id_); }

  bool Initialize() override {
    initialized_ = ExecTalvoraProcess::Initialize();
    return initialized_;
  }
  bool Execute() override {
    ExecTalvoraProcess::Execute();
    {
      std::lock_guard<std::mutex> guard(journal_->mutex);
      journal_->executed.push_back(id_);
      journal_->threads.push_back(win::GetCurrentThreadId());
    }
    Work();
    SetErrorCode(100 + id_);
    SetStatusText("done " + std::to_string(id_));
    succeeded_ = true;
    return true;
  }
  void Finish() override {
    ExecTalvoraProcess::Finish();
    initialized_ = false;
    std::lock_guard<std::mutex> guard(journal_->mutex);
    journal_->finished.push_back(std::to_string(GetErrorCode()) + " " + GetStatusText());
  }

  std::function<void()> work;

 private:
  void Work() {
    if (work)
      work();
  }

  Journal* journal_;
  int id_;
};

// A waiter that waits for an event the process sets at the end of its work.
class EventSignal : public Signal {
 public:
  EventSignal() : event_(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)) {}
  ~EventSignal() override { win::CloseHandle(event_); }
  void Notify(std::int32_t) override { win::SetEvent(event_); }
  bool Wait() override {
    waited = true;
    return win::WaitForSingleObject(event_, 5000) == win::WAIT_OBJECT_0;
  }
  bool waited = false;

 private:
  win::HANDLE event_;
};

class NoThreadProcess : public TestProcess {
 public:
  using TestProcess::TestProcess;

 protected:
  win::HANDLE CreateWorkerThread(win::DWORD*) override {
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
};

// A thread's message queue exists once it has called a message function; make it before another
// thread posts to it.
void MakeMessageQueue() {
  win::MSG message;
  win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE);
}

TEST(ProcessTest, SerialNumbersCountUp) {
  Journal journal;
  TestProcess first(1, &journal, 1);
  TestProcess second(1, &journal, 2);
  EXPECT_GT(first.GetSerialNumber(), 0);
  EXPECT_EQ(second.GetSerialNumber(), first.GetSerialNumber() + 1);
}

TEST(ProcessTest, ModeZeroNeverRuns) {
  Journal journal;
  TestProcess process(0, &journal, 1);
  {
    AutoRunProcess run(process);
    EXPECT_FALSE(run.IsInitialized());
  }
  EXPECT_TRUE(journal.executed.empty());
  EXPECT_FALSE(process.IsFinished());  // not finished either: it never started
}

TEST(ProcessTest, InlineRunWithoutWaiter) {
  Journal journal;
  TestProcess process(2, &journal, 1);
  {
    AutoRunProcess run(process);
    EXPECT_TRUE(process.IsRunning());
    EXPECT_FALSE(process.IsFinished());
  }
  EXPECT_TRUE(process.IsFinished());
  EXPECT_FALSE(process.HasThread());
  ASSERT_EQ(journal.threads.size(), 1u);
  EXPECT_EQ(journal.threads[0], win::GetCurrentThreadId());
  EXPECT_EQ(process.GetExecutingThread(), win::GetCurrentThreadId());
  EXPECT_EQ(process.GetErrorCode(), 101u);
  EXPECT_EQ(process.GetStatusText(), "done 1");
  EXPECT_TRUE(process.HasSucceeded());
}

TEST(ProcessTest, WorkerThreadWithAWaiter) {
  Journal journal;
  EventSignal waiter;
  TestProcess process(4, &journal, 2);
  win::HRESULT apartment = win::S_OK;
  process.work = [&] {
    // The worker is a single-threaded apartment: asking for the other model is refused.
    apartment = win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    waiter.Notify(0);
  };
  {
    AutoRunProcess run(process, &waiter);
    EXPECT_TRUE(waiter.waited);
  }
  EXPECT_TRUE(process.IsFinished());
  EXPECT_FALSE(process.HasThread());
  ASSERT_EQ(journal.threads.size(), 1u);
  EXPECT_NE(journal.threads[0], win::GetCurrentThreadId());
  EXPECT_EQ(process.GetErrorCode(), 102u);
  EXPECT_EQ(apartment, win::RPC_E_CHANGED_MODE);
  EXPECT_EQ(process.GetStatusText(), "done 2");
}

TEST(ProcessTest, WaitingForTheWorkerDispatchesMessages) {
  Journal journal;
  TestProcess process(2, &journal, 3);
  MakeMessageQueue();
  const win::DWORD caller = win::GetCurrentThreadId();
  win::HANDLE seen = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  std::atomic<bool> dispatched{false};
  SetApplicationHooks({nullptr,
                       [&](win::MSG* message) {
                         if (message->message == win::WM_USER + 7) {
                           dispatched = true;
                           win::SetEvent(seen);
                         }
                         return false;
                       },
                       0});
  // The worker finishes only once the caller has handled its message.
  process.work = [&] {
    win::PostThreadMessage(caller, win::WM_USER + 7, 0, 0);
    win::WaitForSingleObject(seen, 5000);
  };
  ASSERT_TRUE(process.Initialize());
  ASSERT_TRUE(process.StartThread(win::THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_TRUE(process.WaitPumpingMessages());
  process.Finish();
  SetApplicationHooks({});
  win::CloseHandle(seen);
  EXPECT_TRUE(dispatched);
  // Without a thread there is nothing to wait for.
  EXPECT_TRUE(process.WaitPumpingMessages());
}

TEST(ProcessTest, AWorkerThreadThatCannotStartEndsWithAnError) {
  Journal journal;
  EventSignal waiter;
  NoThreadProcess process(2, &journal, 4);
  {
    AutoRunProcess run(process, &waiter);
    EXPECT_TRUE(run.IsInitialized());
    EXPECT_FALSE(waiter.waited);  // nobody waits for a thread that never ran
    EXPECT_TRUE(process.IsFinished());
    EXPECT_EQ(process.GetErrorCode(), win::ERROR_NOT_ENOUGH_MEMORY);
  }
  EXPECT_TRUE(journal.executed.empty());
  ASSERT_TRUE(process.Initialize());
  EXPECT_FALSE(process.StartThread());
  EXPECT_TRUE(process.WaitPumpingMessages());
}

// One process runs one Execute at a time: a second start while the first thread runs is
// refused, and its thread is the one Finish joins. Once that run is over, it may start again.
TEST(ProcessTest, ASecondStartWhileTheThreadRunsIsRefused) {
  Journal journal;
  TestProcess process(2, &journal, 6);
  win::HANDLE release = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  process.work = [&] { win::WaitForSingleObject(release, 5000); };
  ASSERT_TRUE(process.Initialize());
  ASSERT_TRUE(process.StartThread());
  win::SetLastError(0);
  EXPECT_FALSE(process.StartThread());
  EXPECT_EQ(win::GetLastError(), win::ERROR_BUSY);
  EXPECT_FALSE(process.IsFinished());
  win::SetEvent(release);
  process.Finish();
  EXPECT_EQ(journal.executed, (std::vector<int>{6}));
  EXPECT_EQ(process.GetErrorCode(), 106u);

  ASSERT_TRUE(process.Initialize());
  ASSERT_TRUE(process.StartThread());
  process.Finish();
  EXPECT_EQ(journal.executed, (std::vector<int>{6, 6}));
  win::CloseHandle(release);
}

TEST(ProcessTest, PriorityOfTheWorkerThread) {
  Journal journal;
  TestProcess process(2, &journal, 5);
  EXPECT_TRUE(process.SetPriority(win::THREAD_PRIORITY_LOWEST));
  ASSERT_TRUE(process.Initialize());
  ASSERT_TRUE(process.StartThread());
  EXPECT_TRUE(process.ResetPriority());
  EXPECT_FALSE(process.SetPriority(12345));
  EXPECT_NE(process.GetErrorCode(), 0u);
  process.Finish();
}

TEST(ProcessRunnerTest, QueuedProcessesRunInOrderOnOneThread) {
  Journal journal;
  {
    TalvoraProcessRunner runner;
    for (int id = 1; id <= 4; ++id) {
      auto* process = new TestProcess(4, &journal, id);
      ASSERT_TRUE(process->Initialize());
      ASSERT_TRUE(runner.Enqueue(process));
    }
    auto* last = new TestProcess(4, &journal, 5);
    ASSERT_TRUE(last->Initialize());
    ASSERT_TRUE(runner.EnqueueAndSignal(last));
    // Returned only once the queue was empty: all five ran and were deleted.
    std::lock_guard<std::mutex> guard(journal.mutex);
    EXPECT_EQ(journal.executed, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(journal.deleted, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(journal.finished.back(), "105 done 5");
  }
  ASSERT_EQ(journal.threads.size(), 5u);
  for (win::DWORD thread : journal.threads) {
    EXPECT_EQ(thread, journal.threads[0]);
    EXPECT_NE(thread, win::GetCurrentThreadId());
  }
}

TEST(ProcessRunnerTest, TheCallerKeepsDispatchingWhileItWaits) {
  Journal journal;
  TalvoraProcessRunner runner;
  MakeMessageQueue();
  const win::DWORD caller = win::GetCurrentThreadId();
  win::HANDLE seen = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  std::atomic<int> handled{0};
  SetApplicationHooks({nullptr,
                       [&](win::MSG* message) {
                         if (message->message == win::WM_USER + 9) {
                           ++handled;
                           win::SetEvent(seen);
                         }
                         return true;
                       },
                       0});
  auto* process = new TestProcess(4, &journal, 1);
  std::atomic<bool> answered{false};
  process->work = [&] {
    win::PostThreadMessage(caller, win::WM_USER + 9, 0, 0);
    answered = win::WaitForSingleObject(seen, 5000) == win::WAIT_OBJECT_0;
  };
  ASSERT_TRUE(process->Initialize());
  EXPECT_TRUE(runner.EnqueueAndSignal(process));
  SetApplicationHooks({});
  win::CloseHandle(seen);
  EXPECT_TRUE(answered);
  EXPECT_EQ(handled, 1);
}

TEST(ProcessRunnerTest, RunProcessRunsInlineAndDeletes) {
  Journal journal;
  TalvoraProcessRunner runner;
  auto* process = new TestProcess(3, &journal, 8);
  ASSERT_TRUE(process->Initialize());
  EXPECT_TRUE(runner.RunProcess(process));
  EXPECT_EQ(journal.threads, std::vector<win::DWORD>{win::GetCurrentThreadId()});
  EXPECT_EQ(journal.deleted, std::vector<int>{8});
  EXPECT_FALSE(runner.Enqueue(nullptr));
}

TEST(ProcessRunnerTest, DestroyingTheRunnerCompletesTheRunningProcessAndDropsTheRest) {
  Journal journal;
  std::atomic<bool> destroying{false};
  win::HANDLE started = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  auto runner = std::make_unique<TalvoraProcessRunner>();
  auto* running = new TestProcess(4, &journal, 1);
  running->work = [&] {
    win::SetEvent(started);
    while (!destroying)
      win::Sleep(1);
    win::Sleep(100);  // the runner's destructor is waiting by now
  };
  ASSERT_TRUE(running->Initialize());
  ASSERT_TRUE(runner->Enqueue(running));
  for (int id = 2; id <= 3; ++id) {
    auto* queued = new TestProcess(4, &journal, id);
    ASSERT_TRUE(queued->Initialize());
    ASSERT_TRUE(runner->Enqueue(queued));
  }
  ASSERT_EQ(win::WaitForSingleObject(started, 5000), win::WAIT_OBJECT_0);
  destroying = true;
  runner.reset();
  win::CloseHandle(started);
  EXPECT_EQ(journal.executed, std::vector<int>{1});
  EXPECT_EQ(journal.deleted, (std::vector<int>{1, 2, 3}));
}

}  // namespace

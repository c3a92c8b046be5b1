/*
 * Exercises the status object on its own, then under the classes that wait on it and run work with
 * it. The first tests pin down the rules for range, percentage, texts, cancel and error, alone and
 * with a child status folded in. Later ones cover copying, detaching and a replaceable clock. The
 * last ones put a status between two sides: a process reports its text, error and end into it,
 * while a signal waits on the same status and pumps the thread's messages. The clock and the
 * application hooks are shared by the whole program, so the tests that replace them put them back.
 */
#include "shared/process/status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win/error.h"
#include "platform/win/message.h"
#include "platform/win/thread.h"
#include "shared/process/auto_run_process.h"
#include "shared/process/exec_status_process.h"
#include "shared/process/message_pump.h"
#include "shared/process/status_scopes.h"
#include "shared/process/status_signal.h"

namespace {

StatusPtr NewStatus(std::int32_t minimum = 0, std::int32_t maximum = 100) {
  return StatusPtr(new Status(minimum, maximum));
}

TEST(StatusTest, RangeAndPositionRules) {
  StatusPtr status = NewStatus();
  EXPECT_EQ(status->GetMinRange(), 0);
  EXPECT_EQ(status->GetMaxRange(), 100);
  EXPECT_EQ(status->GetPosition(), 0);
  EXPECT_EQ(status->GetPercentComplete(), 0.0);

  status->SetPosition(50);
  // A reversed range is ignored as a whole, and a position outside the range likewise: 150 leaves
  // the position at 50.
  status->SetRange(10, 5);
  EXPECT_EQ(status->GetMaxRange(), 100);
  status->SetPosition(150);
  EXPECT_EQ(status->GetPosition(), 50);
  // Unlike a bad position, a valid range that excludes the current position moves it to the
  // nearest end, here from 50 to 10.
  status->SetRange(0, 10);
  EXPECT_EQ(status->GetPosition(), 10);
  // A single bound may cross the other and then takes it along: minimum 20 lifts the maximum from
  // 10 to 20, and maximum 5 below pulls the minimum down to 5.
  status->SetMinRange(20);
  EXPECT_EQ(status->GetMaxRange(), 20);
  EXPECT_EQ(status->GetPosition(), 20);
  status->SetMaxRange(5);
  EXPECT_EQ(status->GetMinRange(), 5);
  EXPECT_EQ(status->GetPosition(), 5);
  EXPECT_EQ(status->GetPercentComplete(), 0.0);  // minimum = maximum
  // Being finished outweighs the empty range, which gave 0 percent just before.
  status->SetFinished(true);
  EXPECT_EQ(status->GetPercentComplete(), 100.0);

  struct Fraction {
    std::int32_t numerator, denominator, position, maximum;
  };
  // The denominator becomes the new maximum and the minimum becomes 0, whatever the range was. A
  // numerator outside it, 5 or -1 out of 4, gives the full position 4.
  for (const Fraction& f : {Fraction{1, 4, 1, 4}, Fraction{5, 4, 4, 4}, Fraction{-1, 4, 4, 4}}) {
    StatusPtr fraction = NewStatus(10, 50);
    fraction->SetPercentComplete(f.numerator, f.denominator);
    EXPECT_EQ(fraction->GetPosition(), f.position) << f.numerator;
    EXPECT_EQ(fraction->GetMaxRange(), f.maximum);
    EXPECT_EQ(fraction->GetMinRange(), 0);
  }
  // 50.5 percent of the width 100 above the minimum 10 is 60.5, and the position keeps the whole
  // part, 60.
  StatusPtr percent = NewStatus(10, 110);
  percent->SetPercentComplete(50.5);
  EXPECT_EQ(percent->GetPosition(), 60);
}

TEST(StatusTest, ChildFoldsIntoPercentTextsCancelAndErrors) {
  StatusPtr parent = NewStatus();
  parent->SetPosition(50);
  StatusPtr child = parent->CreateChildStatus(true);
  child->SetPosition(50);
  // The child counts as a fraction of one parent step: its 50 percent adds half a step to 50, so
  // 50.5 of 100.
  EXPECT_DOUBLE_EQ(parent->GetPercentComplete(), 50.5);
  parent->SetChildEnabled(false);
  EXPECT_DOUBLE_EQ(parent->GetPercentComplete(), 50.0);

  struct Case {
    std::string own, join, child, combined;
  };
  // The join text is used only between two texts. With an empty join the child's text replaces the
  // parent's, and with an empty child text the parent's stands alone.
  for (const Case& c :
       {Case{"A", "B", "C", "ABC"}, Case{"A", "", "C", "C"}, Case{"A", "B", "", "A"}}) {
    StatusPtr top = NewStatus();
    top->SetJoinStatusText(c.join);
    StatusPtr step = top->CreateChildStatus(true);
    top->SetStatusText(c.own);
    step->SetStatusText(c.child);
    EXPECT_EQ(top->GetStatusText(), c.combined);
    EXPECT_EQ(step->GetJoinStatusText(), c.join);
  }

  // The child was disabled above, which takes it out of the percentage, yet its cancel still shows
  // through the parent.
  child->SetCancelled(true);
  EXPECT_TRUE(parent->IsCancelled());
  // This masks the cancel without clearing it: the parent reads as cancelled again once the flag
  // is off.
  parent->SetUninterruptable(true);
  EXPECT_FALSE(parent->IsCancelled());
  parent->SetUninterruptable(false);

  // The first error stays, so the later 7 does not replace 5.
  child->SetErrorCode(5);
  child->SetErrorCode(7);
  EXPECT_EQ(parent->GetErrorCode(), 5u);
  // The parent still reports the cancel and the error after the child is gone. Only an explicit 0
  // clears the code.
  StatusPtr removed = parent->RemoveChildStatus();
  EXPECT_EQ(removed.get(), child.get());
  EXPECT_TRUE(parent->IsCancelled());
  EXPECT_EQ(parent->GetErrorCode(), 5u);
  parent->SetErrorCode(0);
  EXPECT_FALSE(parent->HasError());
}

TEST(StatusTest, FinishingEmptiesTextsAndHidesTheChild) {
  StatusPtr status = NewStatus();
  status->SetStatusText("copying");
  status->SetStatusLabelText("Files");
  status->CreateChildStatus(true);
  // Finishing moves the position to the maximum. The child is hidden, not dropped, so taking the
  // finish back shows it again.
  status->SetFinished(true);
  EXPECT_EQ(status->GetStatusText(), "");
  EXPECT_EQ(status->GetStatusLabelText(), "");
  EXPECT_EQ(status->GetPosition(), 100);
  EXPECT_FALSE(status->GetChildStatus());
  status->SetFinished(false);
  EXPECT_TRUE(status->GetChildStatus());
}

win::DWORD fake_ticks = 0;
win::DWORD FakeTicks() {
  return fake_ticks;
}

TEST(StatusTest, EstimateFollowsTheClock) {
  Status::SetTickSource(&FakeTicks);
  // Set before the status is made, because the estimate counts from its creation.
  fake_ticks = 1000;
  StatusPtr status = NewStatus();
  status->SetPosition(25);
  fake_ticks = 11000;
  EXPECT_EQ(status->CalculateEstimate(), -1);  // exactly 10 seconds
  // 60 seconds for 25 percent makes 240 in all, so 180 seconds remain, reported as 3 minutes.
  fake_ticks = 61000;
  EXPECT_EQ(status->CalculateEstimate(), 3);
  status->BeginEstimate();
  EXPECT_EQ(status->GetBeginTime(), 61000u);
  EXPECT_EQ(status->CalculateEstimate(), -1);
  // The tick source is static; left in place, it would feed the fake clock to every later status.
  Status::SetTickSource(nullptr);
}

TEST(StatusTest, DetachResetCopyAndChildScope) {
  StatusPtr status = NewStatus(0, 200);
  status->SetPosition(99);
  status->SetStatusText("Copying");
  status->SetJoinStatusText(": ");
  StatusPtr child = status->CreateChildStatus(false);
  child->SetStatusText("a.txt");

  // Detaching as a percentage rescales 99 of 200 to 50 of 100 and writes the joined text into the
  // result, which has no child; the source keeps its own.
  StatusPtr detached = status->DetachStatus(true);
  EXPECT_EQ(detached->GetMaxRange(), 100);
  EXPECT_EQ(detached->GetPosition(), 50);  // 49.5 percent
  EXPECT_EQ(detached->GetStatusText(), "Copying: a.txt");
  EXPECT_FALSE(detached->GetChildStatus());
  EXPECT_EQ(status->GetChildStatus().get(), child.get());

  // A copy shares the child with its source; the child itself is not duplicated.
  Status copy(*status);
  EXPECT_EQ(copy.GetPosition(), 99);
  EXPECT_EQ(copy.GetChildStatus().get(), child.get());

  StatusPtr other = NewStatus();
  {
    // The scope puts its own child in place and restores the earlier one when it ends.
    ChildStatusScope scope(status, other);
    EXPECT_EQ(status->GetChildStatus().get(), other.get());
  }
  EXPECT_EQ(status->GetChildStatus().get(), child.get());

  status->SetCancelled(true);
  status->SetErrorCode(9);
  // Reset goes back to a maximum of 100, not to the 200 the status was made with. It drops the
  // child but leaves the join text.
  status->Reset();
  EXPECT_EQ(status->GetMaxRange(), 100);
  EXPECT_EQ(status->GetPosition(), 0);
  EXPECT_FALSE(status->IsCancelled());
  EXPECT_FALSE(child->IsCancelled());
  EXPECT_EQ(status->GetErrorCode(), 0u);
  EXPECT_EQ(status->GetJoinStatusText(), ": ");
  EXPECT_FALSE(status->GetChildStatus());
}

// A status whose disabled child is cancelled and holds an error: 25 percent, as its own position
// says, with the child's cancel and error showing only through the child.
StatusPtr StatusWithDisabledChild() {
  StatusPtr status = NewStatus(0, 4);
  status->SetPosition(1);
  StatusPtr child = status->CreateChildStatus(false);
  // If the child were counted, half a step more would give 1.5 of 4, or 37.5 percent instead of
  // 25.
  child->SetPosition(50);
  child->SetCancelled(true);
  child->SetErrorCode(5);
  return status;
}

void ExpectUnchangedByCopying(const StatusPtr& status, const char* how) {
  EXPECT_DOUBLE_EQ(status->GetPercentComplete(), 25.0) << how;
  EXPECT_FALSE(status->IsChildEnabled()) << how;
  StatusPtr child = status->GetChildStatus();
  // ASSERT leaves only this helper, before the null child would be used; the calling test goes on
  // with its next case.
  ASSERT_TRUE(child) << how;
  // The child's cancel flag and error were not folded into the status's own.
  child->SetCancelled(false);
  child->SetErrorCode(0);
  EXPECT_FALSE(status->IsCancelled()) << how;
  EXPECT_EQ(status->GetErrorCode(), 0u) << how;
}

TEST(StatusTest, CopyingLeavesTheSourceAsItWas) {
  struct Case {
    const char* how;
    void (*copy)(const StatusPtr& status);
  };
  const Case cases[] = {
      {"copy construction", [](const StatusPtr& status) { Status copy(*status); }},
      {"assignment",
       [](const StatusPtr& status) {
         Status copy(0, 100);
         copy = *status;
       }},
      {"detach", [](const StatusPtr& status) { status->DetachStatus(false); }},
      {"detach as percentage", [](const StatusPtr& status) { status->DetachStatus(true); }},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh status, since the check clears the cancel and the error of the
    // child.
    StatusPtr status = StatusWithDisabledChild();
    c.copy(status);
    ExpectUnchangedByCopying(status, c.how);
  }
  // The copy itself holds the source's values and its child, disabled as it was.
  StatusPtr status = StatusWithDisabledChild();
  Status copy(*status);
  EXPECT_DOUBLE_EQ(copy.GetPercentComplete(), 25.0);
  EXPECT_EQ(copy.GetChildStatus().get(), status->GetChildStatus().get());
  EXPECT_TRUE(copy.IsCancelled());
  EXPECT_EQ(copy.GetErrorCode(), 5u);
}

// The waiting thread's messages go through the application's pre-translation while it waits.
TEST(StatusSignalTest, WaitEndsWhenAnotherThreadFinishesAndPumpsMessages) {
  win::MSG message;
  // Peeking makes the system create this thread's message queue; without one, the other thread's
  // PostThreadMessage could fail.
  win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE);
  std::atomic<int> pumped{0};
  ApplicationHooks hooks;
  hooks.pre_translate = [&](win::MSG* m) {
    if (m->message == win::WM_USER + 7)
      ++pumped;
    return true;
  };
  SetApplicationHooks(hooks);

  StatusSignal signal(StatusPtr(), true);
  const win::DWORD waiter = win::GetCurrentThreadId();
  std::thread finisher([&] {
    win::PostThreadMessage(waiter, win::WM_USER + 7, 0, 0);
    // Notifying only after the message was seen proves that Wait pumps while it blocks; if it did
    // not, the test would never end.
    while (pumped == 0)
      win::Sleep(1);
    signal.Notify(0);
  });
  EXPECT_TRUE(signal.Wait());
  finisher.join();
  // The hook captures locals by reference, so it has to go before the test returns.
  SetApplicationHooks(ApplicationHooks());
  EXPECT_EQ(pumped, 1);
  EXPECT_FALSE(signal.GetStatus()->IsFinished());  // reset after the wait
}

TEST(StatusSignalTest, ModesAndQuit) {
  StatusPtr status = NewStatus();
  status->SetCancelled(true);
  EXPECT_TRUE(StatusSignal(status, false, StatusSignal::WaitMode::kUntilCancelled).Wait());
  EXPECT_TRUE(
      StatusSignal(status, false, StatusSignal::WaitMode::kUntilFinishedOrCancelled).Wait());

  StatusPtr running = NewStatus();
  // The quit message ends the wait with false and cancels the status, although nobody finished it.
  win::PostQuitMessage(3);
  EXPECT_FALSE(StatusSignal(running).Wait());
  EXPECT_TRUE(running->IsCancelled());
  win::MSG message;
  // Taking the message out also keeps it from ending a wait in a later test on this thread.
  EXPECT_TRUE(win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE));  // WM_QUIT posted again
  EXPECT_EQ(message.message, win::WM_QUIT);
}

// A process that reports a text and an error and then finishes its own status. On request its
// worker thread cannot be created.
class CountingProcess : public ExecStatusProcess {
 public:
  CountingProcess(int mode, const StatusPtr& status, bool thread_fails)
      : ExecStatusProcess(mode, status), thread_fails_(thread_fails) {}

  bool Initialize() override {
    initialized_ = ExecStatusProcess::Initialize();
    return initialized_;
  }
  bool Execute() override {
    ExecStatusProcess::Execute();
    SetStatusText("working");
    SetErrorCode(31);
    // Finishing comes last, so that whoever is waiting for the end finds the error already set.
    GetStatus()->SetFinished(true);
    return true;
  }
  void Finish() override { ExecStatusProcess::Finish(); }

 protected:
  win::HANDLE CreateWorkerThread(win::DWORD* id) override {
    if (thread_fails_) {
      win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return ExecStatusProcess::CreateWorkerThread(id);
  }

 private:
  bool thread_fails_;
};

TEST(ExecStatusProcessTest, ErrorAndTextLiveInTheStatus) {
  StatusPtr status = NewStatus();
  CountingProcess process(2, status, false);
  StatusSignal signal(status);
  { AutoRunProcess run(process, &signal); }
  EXPECT_EQ(process.GetErrorCode(), 31u);
  EXPECT_EQ(status->GetErrorCode(), 31u);
  process.SetStatusText("again");
  EXPECT_EQ(status->GetStatusText(), "again");
  EXPECT_EQ(process.GetStatusText(), "again");

  CountingProcess private_status(1, StatusPtr(), false);
  EXPECT_EQ(private_status.GetStatus()->GetMaxRange(), 100);
}

TEST(ExecStatusProcessTest, WorkerThatCannotStartFinishesTheStatusWithTheError) {
  StatusPtr status = NewStatus();
  CountingProcess process(2, status, true);
  ASSERT_TRUE(process.Initialize());
  // No worker will ever finish this status, so the failed start must do it; otherwise the wait
  // below would not return.
  EXPECT_FALSE(process.StartThread());
  EXPECT_TRUE(status->IsFinished());
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_NOT_ENOUGH_MEMORY);
  StatusSignal signal(status);
  EXPECT_TRUE(signal.Wait());
  process.Finish();
}

}  // namespace

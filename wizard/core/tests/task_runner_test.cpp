// The task runner on the engine double's driver: which tasks run where, what the user sees, and
// what is left queued.
#include <chrono>
#include <thread>

#include <QWidget>

#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/thread.h"
#include "wizard/core/grell_task.h"
#include "wizard/core/grell_task_runner.h"
#include "wizard/core/tests/core_fixture.h"

namespace core_testing {
namespace {

using TaskRunnerTest = CoreTest;

// A task that records its run (with its thread) and answers as it was told.
class RecordingTask : public GrellTask {
 public:
  RecordingTask(std::string name, bool result, std::string message, std::vector<std::string>* log)
      : name_(std::move(name)), result_(result), message_(std::move(message)), log_(log) {}

 protected:
  bool Run() override {
    // Logged before the result is looked at, so a failing task appears in the log too.
    log_->push_back(name_ + (win::GetCurrentThreadId() == ui_thread_ ? "@ui" : "@worker"));
    if (!result_)
      SetMessage(message_);
    return result_;
  }

 private:
  std::string name_;
  bool result_;
  std::string message_;
  std::vector<std::string>* log_;
  // Taken while the task is built, which happens on the test's own thread; Run compares against it
  // to tell a foreground run from one on the worker.
  win::DWORD ui_thread_ = win::GetCurrentThreadId();
};

// A task that, in its first run, waits (at most five seconds) until the run is cancelled.
class WaitForCancelTask : public GrellTask {
 public:
  explicit WaitForCancelTask(std::vector<std::string>* log) : log_(log) {}

 protected:
  bool Run() override {
    // A cancelled run leaves its tasks queued, so the same object runs again in the next one. The
    // counter lets that second run return at once instead of waiting for a cancel that does not
    // come.
    if (runs_++ > 0) {
      log_->push_back("wait: not waiting");
      return true;
    }
    const StatusPtr status = GetState()->GetEngineDriver()->GetStatus();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The flag is polled on the status that the dialog's side sets. The deadline keeps a cancel
    // that gets lost from hanging the test; the log then says "timed out".
    while (!status->IsCancelled() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    log_->push_back(status->IsCancelled() ? "wait: cancelled" : "wait: timed out");
    // Succeeds even when cancelled, so a run that ends here was stopped by the runner and not by a
    // failed task.
    return true;
  }

 private:
  std::vector<std::string>* log_;
  int runs_ = 0;
};

// Holds all that a run needs on one driver. Queued tasks keep the address of log_, and the state
// keeps that of bag_, so a Runner has to stay where it was built.
class Runner {
 public:
  explicit Runner(const KYVEngineDriverPtr& driver) : state_(new GrellState(&bag_, nullptr)) {
    state_->SetEngineDriver(driver);
  }
  void Add(const std::string& name,
           bool foreground,
           bool result = true,
           const std::string& message = std::string()) {
    runner_.AddTask(std::make_unique<RecordingTask>(name, result, message, &log_), foreground);
  }
  bool Run(bool show_cancel = true, bool show_bar = true) {
    // Has to come before RunTasks, because the dialog opens and closes inside that call.
    wizard_testing::WizardScreen::LeaveNextProgressDialog();
    return runner_.RunTasks(state_, show_cancel, show_bar);
  }

  // Declared ahead of state_, which is built on its address and so must be destroyed first.
  ValuePropertyManager bag_;
  GrellStatePtr state_;
  GrellTaskRunner runner_;
  std::vector<std::string> log_;
};

TEST_F(TaskRunnerTest, RunsForegroundThenBackgroundAndStopsAtTheFirstFailure) {
  KYVEngineDriverPtr driver = MakeDriver({});
  struct Case {
    const char* what;
    std::vector<std::tuple<std::string, bool, bool, std::string>> tasks;  // name, fg, ok, message
    bool result;
    std::vector<std::string> ran;
    std::vector<std::string> shown;
    std::size_t foreground_left;
    std::size_t background_left;
  };
  // A queue is emptied as a whole, once all its tasks have succeeded. After the background failure
  // the foreground queue is at 0, yet both background tasks remain; after the foreground failure
  // everything remains, 2 and 1. The first case is special: with no background task queued, the
  // run succeeds without running the foreground one, which stays queued.
  const Case cases[] = {
      {"only foreground tasks", {{"f", true, true, ""}}, true, {}, {}, 1, 0},
      {"nothing queued", {}, true, {}, {}, 0, 0},
      {"all succeed",
       {{"f1", true, true, ""},
        {"b1", false, true, ""},
        {"f2", true, true, ""},
        {"b2", false, true, ""}},
       true,
       {"f1@ui", "f2@ui", "b1@worker", "b2@worker"},
       {},
       0,
       0},
      {"a foreground failure with a message",
       {{"f1", true, false, "Failed to connect."}, {"f2", true, true, ""}, {"b", false, true, ""}},
       false,
       {"f1@ui"},
       {"box:Failed to connect."},
       2,
       1},
      {"a background failure without a message",
       {{"f", true, true, ""}, {"b1", false, false, ""}, {"b2", false, true, ""}},
       false,
       {"f@ui", "b1@worker"},
       {},
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the windows recorded by the case before, so that Shown() below holds only this case's
    // boxes.
    ui::Responder::Instance().Reset();
    Runner runner(driver);
    for (const auto& [name, foreground, ok, message] : c.tasks)
      runner.Add(name, foreground, ok, message);
    EXPECT_EQ(runner.Run(), c.result);
    EXPECT_EQ(runner.log_, c.ran);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(runner.runner_.GetForegroundTasks().size(), c.foreground_left);
    EXPECT_EQ(runner.runner_.GetBackgroundTasks().size(), c.background_left);
    EXPECT_FALSE(runner.runner_.IsRunning());
  }
  // The box of a failure is plain: no icon.
  Runner failing(driver);
  failing.Add("b", false, false, "Failed to load the KYV file: \"x\"");
  EXPECT_FALSE(failing.Run());
  // An assertion and not an expectation, since back() on an empty list is undefined.
  ASSERT_FALSE(ui::Responder::Instance().Shown().empty());
  EXPECT_EQ(ui::Responder::Instance().Shown().back().icon, 0u);
}

TEST_F(TaskRunnerTest, CancelEndsTheRunAfterTheRunningTaskAndALaterRunRunsAgain) {
  Runner runner(MakeDriver({}));
  runner.runner_.AddTask(std::make_unique<WaitForCancelTask>(&runner.log_), false);
  runner.Add("next", false);
  // The dialog comes up while the first task waits on the worker; pressing Cancel sets the flag
  // that the task polls.
  ui::Responder::Instance().OnNextDialog(
      wizard_testing::WizardScreen::kTitle,
      [](win::HWND dialog) { EXPECT_TRUE(ui::PressButton(dialog, win::IDCANCEL)); });
  // Called directly, because Runner::Run would set up the dialog's handling in its own way. A
  // cancelled run returns false like a failed one, but without a box or a message.
  EXPECT_FALSE(runner.runner_.RunTasks(runner.state_, true, true));
  EXPECT_EQ(runner.log_, std::vector<std::string>{"wait: cancelled"});
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(runner.runner_.GetMessage(), "");
  // The waiting task finished and is still queued beside the one that never started, so the next
  // run begins again from the first.
  EXPECT_EQ(runner.runner_.GetBackgroundTasks().size(), 2u);

  // The cancel flag of the last run does not stop the next.
  runner.log_.clear();
  EXPECT_TRUE(runner.Run());
  EXPECT_EQ(runner.log_, (std::vector<std::string>{"wait: not waiting", "next@worker"}));
}

// Whether the window is on the screen, as its widget shows it.
bool OnScreen(win::HWND window) {
  ui::WindowState* state = ui::FindWindowState(window);
  // A window without a state or a widget counts as not shown, and so does a control whose parent
  // is hidden, since isVisible takes the parents into account.
  return state && state->widget && state->widget->isVisible();
}

TEST_F(TaskRunnerTest, TheUndoRunsDialogIsShorterByTheBarAndAGapAndKeepsItsCancelButton) {
  // With these defaults a dialog that never came up cannot pass: a bar height of 0 stops the full
  // case, and bar_on_screen left at true fails the other two.
  struct Shown {
    int height = 0;
    int bar_height = 0;
    bool bar_on_screen = true;
    bool cancel_on_screen = false;
    bool cancel_inside = false;
  };
  // The dialog as it shows.
  auto measure = [](bool show_cancel, bool show_bar) {
    Shown shown;
    Runner runner(MakeDriver({}));
    // Keeps the run, and with it the dialog, alive while the callback measures.
    runner.runner_.AddTask(std::make_unique<WaitForCancelTask>(&runner.log_), false);
    ui::Responder::Instance().OnNextDialog(
        wizard_testing::WizardScreen::kTitle, [&shown, &runner](win::HWND dialog) {
          win::RECT window{};
          win::GetWindowRect(dialog, &window);
          win::RECT bar{};
          win::GetWindowRect(win::GetDlgItem(dialog, 3732), &bar);
          shown.height = window.bottom - window.top;
          shown.bar_height = bar.bottom - bar.top;
          shown.bar_on_screen = OnScreen(win::GetDlgItem(dialog, 3732));
          const win::HWND cancel = win::GetDlgItem(dialog, win::IDCANCEL);
          shown.cancel_on_screen = OnScreen(cancel);
          win::RECT client{};
          win::GetClientRect(dialog, &client);
          win::RECT button{};
          win::GetWindowRect(cancel, &button);
          // GetWindowRect answers in screen coordinates. A RECT is left, top, right, bottom in a
          // row, so the address of left reads as the upper left corner and that of right as the
          // lower right one; both are moved into the dialog's client area.
          win::ScreenToClient(dialog, reinterpret_cast<win::POINT*>(&button.left));
          win::ScreenToClient(dialog, reinterpret_cast<win::POINT*>(&button.right));
          // Only the vertical edges are compared, since it is the height that changes with the
          // bar.
          shown.cancel_inside = button.top >= 0 && button.bottom <= client.bottom;
          // Ends the waiting task through the flag and not through the button, which is not on the
          // screen in the last case.
          runner.state_->GetEngineDriver()->GetStatus()->SetCancelled(true);
        });
    runner.runner_.RunTasks(runner.state_, show_cancel, show_bar);
    return shown;
  };
  const Shown full = measure(true, true);
  const Shown undo = measure(true, false);
  const Shown neither = measure(false, false);
  ASSERT_GT(full.bar_height, 0);
  // Taking the difference removes the caption and frame, which both dialogs have: with a bar 20
  // high, the undo's dialog has to be 30 shorter.
  EXPECT_EQ(full.height - undo.height, full.bar_height + 10);
  EXPECT_TRUE(full.bar_on_screen);
  EXPECT_TRUE(full.cancel_on_screen && full.cancel_inside);
  // The undo's dialog: Cancel and no bar.
  EXPECT_FALSE(undo.bar_on_screen);
  EXPECT_TRUE(undo.cancel_on_screen);
  EXPECT_TRUE(undo.cancel_inside);
  // Neither: no bar cut off at the bottom, no button.
  EXPECT_FALSE(neither.bar_on_screen);
  EXPECT_FALSE(neither.cancel_on_screen);
  // Each dialog's screenshot is kept.
  ASSERT_EQ(ui::Responder::Instance().Shown().size(), 3u);
  for (const ui::ShownWindow& shown : ui::Responder::Instance().Shown())
    EXPECT_TRUE(std::filesystem::exists(shown.screenshot)) << shown.screenshot;
}

}  // namespace
}  // namespace core_testing

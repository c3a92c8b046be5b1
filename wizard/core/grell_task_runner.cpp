/*
 * Runs the queued tasks in two stages. RunTasks holds the lock from start to end: it runs the
 * foreground list itself, then starts a worker for the background list while the modal dialog
 * occupies the calling thread. The worker takes no lock and hands back its outcome in result_ and
 * message_. A background task must therefore not call AddTask or a Clear method, which would wait
 * for a lock held until the worker ends.
 */
#include "wizard/core/grell_task_runner.h"

#include <system_error>
#include <thread>

#include "platform/com/runtime.h"
#include "platform/ui/app.h"
#include "wizard/core/grell_task.h"
#include "wizard/core/progress_bar_task_dlg.h"

namespace {

constexpr int kRefreshInterval = 250;

StatusPtr StatusOf(const GrellStatePtr& state) {
  const KYVEngineDriverPtr driver = state ? state->GetEngineDriver() : KYVEngineDriverPtr();
  return driver ? driver->GetStatus() : StatusPtr();
}

}  // namespace

// Defined here because destroying the owned tasks and dialog needs their full types, which the
// header only declares.
GrellTaskRunner::GrellTaskRunner() = default;

GrellTaskRunner::~GrellTaskRunner() = default;

bool GrellTaskRunner::AddTask(std::unique_ptr<GrellTask> task, bool foreground) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  (foreground ? foreground_ : background_).push_back(std::move(task));
  return true;
}

void GrellTaskRunner::ClearForeground() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  foreground_.clear();
}

void GrellTaskRunner::ClearBackground() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  background_.clear();
}

void GrellTaskRunner::Clear() {
  // The two calls below lock again on the same thread, which is why the mutex is recursive.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ClearForeground();
  ClearBackground();
  dialog_.reset();
}

bool GrellTaskRunner::RunList(const std::vector<std::unique_ptr<GrellTask>>& tasks) {
  // Fetched once, so the whole list follows the driver that was current when it began.
  const StatusPtr status = StatusOf(state_);
  for (const std::unique_ptr<GrellTask>& task : tasks) {
    if (status && status->IsCancelled())
      break;
    if (!task->Perform(state_)) {
      message_ = task->GetMessage();
      return false;
    }
  }
  // Asked once more, so that a cancel during the last task also answers false.
  return !(status && status->IsCancelled());
}

void GrellTaskRunner::Announce() const {
  if (!message_.empty())
    mfc::AfxMessageBox(message_.c_str(), win::MB_OK);
}

bool GrellTaskRunner::RunTasks(const GrellStatePtr& state,
                               bool show_cancel,
                               bool show_progress_bar) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (background_.empty())
    return true;
  running_ = true;
  message_.clear();
  state_ = state;
  dialog_.reset();
  const StatusPtr status = StatusOf(state_);
  // A run cancelled before must not stop this one before it starts.
  if (status)
    status->SetCancelled(false);
  dialog_ = std::make_unique<ProgressBarTaskDlg>(status, kRefreshInterval, show_cancel,
                                                 show_progress_bar, true);
  result_ = RunList(foreground_);
  if (result_) {
    // Emptied before the second stage, so a new attempt after a background failure does not repeat
    // these tasks.
    foreground_.clear();
    try {
      std::thread worker([this] {
        // COM is initialised per thread, so the worker needs its own apartment.
        win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED);
        result_ = RunList(background_);
        // Called whatever RunList returned, so the dialog also hears of a failed or cancelled run.
        dialog_->SignalTasksDone();
        win::CoUninitialize();
      });
      dialog_->DoModal();
      // Only after the join is the worker's write to result_ complete and fit to be read.
      worker.join();
    } catch (const std::system_error&) {
      // Reached when no thread could be started; the background tasks then stay queued, and the
      // empty message shows no box.
      result_ = false;
    }
    if (result_)
      background_.clear();
    else
      Announce();
  } else {
    Announce();
  }
  // Keeps the runner from holding the state, and through it the driver, between runs.
  state_ = GrellStatePtr();
  running_ = false;
  return result_;
}

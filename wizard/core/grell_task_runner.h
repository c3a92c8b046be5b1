// The task runner: two queues of tasks, run when a page asks. The foreground tasks run on the
// calling (UI) thread, then the background tasks on a worker thread while a modal progress
// dialog shows the current driver's status. Before each task the status is asked whether the
// user cancelled; the first task that fails stops the run, and its message, when it has one, is
// shown in a plain message box.
#ifndef WIZARD_CORE_GRELL_TASK_RUNNER_H_
#define WIZARD_CORE_GRELL_TASK_RUNNER_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wizard/core/grell_state.h"

class GrellTask;
class ProgressBarTaskDlg;

class GrellTaskRunner {
 public:
  GrellTaskRunner();
  GrellTaskRunner(const GrellTaskRunner&) = delete;
  GrellTaskRunner& operator=(const GrellTaskRunner&) = delete;
  ~GrellTaskRunner();

  // The runner owns the task. Always true.
  bool AddTask(std::unique_ptr<GrellTask> task, bool foreground);
  // Without background tasks: true at once, nothing run. Otherwise the foreground tasks, then
  // the background ones under the progress dialog; each list is emptied once it ran through, a
  // failed list stays queued. A cancelled run answers false without a message.
  bool RunTasks(const GrellStatePtr& state, bool show_cancel, bool show_progress_bar);
  void ClearForeground();
  void ClearBackground();
  // Both lists and the dialog of the last run.
  void Clear();

  bool IsRunning() const { return running_; }
  const std::vector<std::unique_ptr<GrellTask>>& GetForegroundTasks() const { return foreground_; }
  const std::vector<std::unique_ptr<GrellTask>>& GetBackgroundTasks() const { return background_; }
  // The message of the task that failed in the last run; empty when none failed.
  const std::string& GetMessage() const { return message_; }

 private:
  bool RunList(const std::vector<std::unique_ptr<GrellTask>>& tasks);
  void Announce() const;

  std::recursive_mutex lock_;
  std::atomic<bool> running_{false};
  std::vector<std::unique_ptr<GrellTask>> background_;
  std::vector<std::unique_ptr<GrellTask>> foreground_;
  GrellStatePtr state_;
  std::unique_ptr<ProgressBarTaskDlg> dialog_;
  std::string message_;
  bool result_ = false;
};

#endif  // WIZARD_CORE_GRELL_TASK_RUNNER_H_

// The modal dialog the task runner shows while the background tasks run: the status's label and
// text, a progress bar of its percentage, and a Cancel button that sets the status's cancel
// flag. It refreshes itself from a message posted every interval and closes once the runner
// signals that the tasks are done.
#ifndef WIZARD_CORE_PROGRESS_BAR_TASK_DLG_H_
#define WIZARD_CORE_PROGRESS_BAR_TASK_DLG_H_

#include <memory>
#include <mutex>

#include "platform/ui/progress_ctrl.h"
#include "platform/ui/standard_controls.h"
#include "shared/process/status.h"
#include "shared/ui/quor_dialog.h"
#include "wizard/ui/talvora_static_control.h"

class PeriodicNotifier;

class ProgressBarTaskDlg : public QuorDialog {
 public:
  static constexpr win::UINT kTemplate = 3107;
  static constexpr win::UINT kTickMessage = win::WM_USER + 1;

  // Without `close_on_signal` it closes once the status reports itself finished.
  ProgressBarTaskDlg(const StatusPtr& status,
                     int interval_ms,
                     bool show_cancel,
                     bool show_progress_bar,
                     bool close_on_signal);
  ~ProgressBarTaskDlg() override;

  // From any thread.
  void SignalTasksDone();

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  // Enter does nothing.
  void OnOK() override;
  // Cancel and Escape set the status's cancel flag; the dialog stays until the tasks end.
  void OnCancel() override;
  void PostNcDestroy() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  void OnTick();
  // The dialog gets shorter by the control's height and 10 pixels.
  void RemoveRow(mfc::CWnd& control);
  bool IsDone();

  mfc::CButton cancel_;
  mfc::CProgressCtrl progress_;
  TalvoraDlgStaticControl status_text_;
  TalvoraDlgStaticControl label_text_;
  StatusPtr status_;
  std::unique_ptr<PeriodicNotifier> notifier_;
  int interval_ms_;
  bool show_cancel_;
  bool show_progress_bar_;
  bool close_on_signal_;
  bool done_ = false;
  bool main_window_disabled_ = false;
  std::mutex lock_;
};

#endif  // WIZARD_CORE_PROGRESS_BAR_TASK_DLG_H_

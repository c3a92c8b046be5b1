/*
 * Shows the progress of a status object and closes itself by polling. OnInitDialog fits the dialog
 * to the controls wanted, fills the texts, disables the main window and starts the notifier. Its
 * tick messages arrive in WindowProc, and OnTick then either closes the dialog or refreshes the
 * texts and the bar. SignalTasksDone touches no window: it sets a flag under the lock, and the
 * next tick sees it.
 */
#include "wizard/core/progress_bar_task_dlg.h"

#include "engine/network/periodic_notifier.h"
#include "platform/res/image.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr int kProgressBar = 3732;
constexpr int kLabelText = 3733;
constexpr int kStatusText = 3734;
// The program's title.
constexpr win::UINT kAppName = 8000;
constexpr int kRowGap = 10;

}  // namespace

ProgressBarTaskDlg::ProgressBarTaskDlg(const StatusPtr& status,
                                       int interval_ms,
                                       bool show_cancel,
                                       bool show_progress_bar,
                                       bool close_on_signal)
    : QuorDialog(kTemplate, mfc::AfxGetMainWnd()),
      status_(status),
      interval_ms_(interval_ms),
      show_cancel_(show_cancel),
      show_progress_bar_(show_progress_bar),
      close_on_signal_(close_on_signal) {}

ProgressBarTaskDlg::~ProgressBarTaskDlg() = default;

void ProgressBarTaskDlg::SignalTasksDone() {
  std::lock_guard<std::mutex> guard(lock_);
  done_ = true;
}

void ProgressBarTaskDlg::DoDataExchange(mfc::CDataExchange* exchange) {
  QuorDialog::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, win::IDCANCEL, cancel_);
  mfc::DDX_Control(exchange, kProgressBar, progress_);
  mfc::DDX_Control(exchange, kStatusText, status_text_);
  mfc::DDX_Control(exchange, kLabelText, label_text_);
}

// For a control 23 pixels high with its bottom at 200, children whose top is at 200 or further
// down move up by 33, and the dialog loses 33 pixels of height. The control itself is not moved,
// so the caller has to hide it.
void ProgressBarTaskDlg::RemoveRow(mfc::CWnd& control) {
  win::RECT item{};
  control.GetWindowRect(&item);
  const int removed = item.bottom - item.top + kRowGap;
  // The rows below the removed one move up into its place, so the shorter dialog keeps them.
  for (win::HWND child = win::GetWindow(m_hWnd, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    win::RECT below{};
    win::GetWindowRect(child, &below);
    if (child == control.m_hWnd || below.top < item.bottom)
      continue;
    // GetWindowRect gives screen coordinates, but SetWindowPos places a child relative to its
    // parent's client area.
    win::POINT at{below.left, below.top - removed};
    win::ScreenToClient(m_hWnd, &at);
    win::SetWindowPos(child, nullptr, at.x, at.y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }
  win::RECT dialog{};
  GetWindowRect(&dialog);
  SetWindowPos(nullptr, 0, 0, dialog.right - dialog.left, dialog.bottom - dialog.top - removed,
               win::SWP_NOMOVE | win::SWP_NOZORDER);
}

bool ProgressBarTaskDlg::OnInitDialog() {
  QuorDialog::OnInitDialog();
  SetWindowText(LoadResourceString(kAppName).c_str());
  if (!show_cancel_) {
    cancel_.ShowWindow(win::SW_HIDE);
    cancel_.EnableWindow(false);
    RemoveRow(cancel_);
  }
  if (!show_progress_bar_) {
    progress_.ShowWindow(win::SW_HIDE);
    RemoveRow(progress_);
  }
  notifier_ = std::make_unique<PeriodicNotifier>(static_cast<win::DWORD>(interval_ms_),
                                                 NetworkCommand(m_hWnd, kTickMessage));
  win::RECT bar{};
  progress_.GetClientRect(&bar);
  // One step of the bar is one pixel: a client width of 302 gives the range 0 to 300, and 50
  // percent sets position 150.
  progress_.SetRange(0, static_cast<short>(bar.right - bar.left - 2));
  for (TalvoraDlgStaticControl* text : {&status_text_, &label_text_}) {
    text->SetPathEllipsis(true);
    text->SetBreakAtBackslash(true);
  }
  if (status_) {
    label_text_.SetText(status_->GetStatusLabelText());
    status_text_.SetText(status_->GetStatusText());
  }
  // Centred only now, when the removed rows have settled the dialog's height.
  CenterWindow();
  // A null window to insert after, without SWP_NOZORDER, means HWND_TOP: the dialog comes to the
  // top of the Z order.
  SetWindowPos(nullptr, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  // Remembering that this dialog did the disabling keeps PostNcDestroy from enabling a window that
  // was disabled before.
  if (mfc::CWnd* main = mfc::AfxGetMainWnd(); main && main->IsWindowEnabled()) {
    main->EnableWindow(false);
    main_window_disabled_ = true;
  }
  notifier_->Start();
  return true;
}

bool ProgressBarTaskDlg::IsDone() {
  if (close_on_signal_) {
    std::lock_guard<std::mutex> guard(lock_);
    return done_;
  }
  const StatusPtr status = status_;
  // Without a status and without the signal mode, the dialog closes at its first tick.
  return !status || status->IsFinished();
}

void ProgressBarTaskDlg::OnTick() {
  if (IsDone()) {
    if (notifier_)
      notifier_->Stop();
    // The base version closes the dialog; the override here does nothing.
    QuorDialog::OnOK();
    return;
  }
  if (!status_)
    return;
  label_text_.SetText(status_->GetStatusLabelText());
  status_text_.SetText(status_->GetStatusText());
  int lower = 0;
  int upper = 0;
  progress_.GetRange(lower, upper);
  progress_.SetPos(lower +
                   static_cast<int>(status_->GetPercentComplete() * (upper - lower) * 0.01));
}

void ProgressBarTaskDlg::OnOK() {}

void ProgressBarTaskDlg::OnCancel() {
  if (status_)
    status_->SetCancelled(true);
}

void ProgressBarTaskDlg::PostNcDestroy() {
  notifier_.reset();
  if (mfc::CWnd* main = mfc::AfxGetMainWnd(); main_window_disabled_ && main)
    main->EnableWindow(true);
  main_window_disabled_ = false;
  QuorDialog::PostNcDestroy();
}

win::LRESULT ProgressBarTaskDlg::WindowProc(win::UINT message,
                                            win::WPARAM wparam,
                                            win::LPARAM lparam) {
  if (message == kTickMessage) {
    OnTick();
    return 0;
  }
  if (message == win::WM_SETCURSOR) {
    // The wait cursor tells that Cancel has been used or is not offered. TRUE ends the handling of
    // the message, so no control puts its own cursor back.
    const bool waiting = (status_ && status_->IsCancelled()) || !show_cancel_;
    win::SetCursor(win::LoadCursor(nullptr, waiting ? win::IDC_WAIT : win::IDC_APPSTARTING));
    return win::TRUE;
  }
  return QuorDialog::WindowProc(message, wparam, lparam);
}

/*
 * Runs the migration and shows its progress until it ends, then moves to the summary page.
 * OnSetActive runs the flow's tasks, takes the driver's status, sends the start request and only
 * then connects events and polling. Events arrive as window messages that just set cancelled_ and
 * finished_; the next poll acts on them and calls Finish. Cancelling goes through OnCancelButton,
 * which asks first, marks the shared status as cancelled and waits for the run to end. The helpers
 * that stop polling and events can be called repeatedly, as several exit paths overlap.
 */
#include "wizard/ui/pages/progress_page.h"

#include "engine/network/network_command.h"
#include "engine/network/periodic_notifier.h"
#include "platform/com/unknown.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/core/progress_bar_task_dlg.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/driver/transfer_status_event_handler.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

using page_texts::CurrentDriver;

constexpr win::UINT kStepNames[4] = {1044, 1045, 1046, 1047};
// The percentage at which the step of the same index in kStepNames is ticked off.
constexpr double kStepPercent[4] = {25, 50, 75, 100};
constexpr win::UINT kCheckMark = 3008;
constexpr win::UINT kMigrating = 1107;
constexpr win::UINT kComplete = 1109;
constexpr win::UINT kAborted = 1110;
constexpr win::UINT kCancelling = 1116;
constexpr win::UINT kAskStop = 1070;
constexpr win::UINT kStartFailed = 1138;
constexpr int kBold = 700;
constexpr int kNormal = 400;
constexpr int kCancelDialogInterval = 250;
constexpr win::UINT kLastFrame = 0xFFFF;
constexpr win::UINT kForever = static_cast<win::UINT>(-1);
constexpr char kSummaryPage[] = "MigrationEventsPage";

void ShowSummary() {
  if (CGrellApp* app = CGrellApp::GetApp())
    app->GetUICommandManager().Execute(kSummaryPage);
}

}  // namespace

ProgressPage::ProgressPage()
    : ReadyCheckPage(kTemplate, kPageBitmap, "ProgressPage"),
      status_text_(true),
      step_texts_{GrellStatic(true), GrellStatic(true), GrellStatic(true), GrellStatic(true)} {}

ProgressPage::~ProgressPage() {
  StopPolling();
  UnadviseEvents();
}

void ProgressPage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kAnimation, animation_);
  mfc::DDX_Control(exchange, kStatusText, status_text_);
  for (std::size_t step = 0; step < step_texts_.size(); ++step) {
    mfc::DDX_Control(exchange, kStepTexts[step], step_texts_[step]);
    mfc::DDX_Control(exchange, kStepBitmaps[step], step_bitmaps_[step]);
  }
}

bool ProgressPage::OnInitDialog() {
  GrellPage::OnInitDialog();
  // The handler sends its messages to this window, so it can be created only once the window
  // exists.
  transfer_events_ = std::make_unique<TransferStatusEventHandler>(m_hWnd);
  using namespace page_texts;
  SetTitle(*this, 1064);
  SetDescription(*this, FormatString(1059u, LoadResourceString(kAppName).c_str()));
  status_text_.SetPathEllipsis(true);
  status_text_.SetBreakAtBackslash(true);
  status_text_.SetWeight(kTextWeight);
  status_text_.SetPointSize(kTextPoints);
  for (std::size_t step = 0; step < step_texts_.size(); ++step) {
    step_texts_[step].SetPointSize(kTextPoints);
    step_texts_[step].SetWindowText(LoadResourceString(kStepNames[step]).c_str());
  }
  // A missing clip leaves the control empty.
  animation_.Open(GetAnimationPath());
  return true;
}

std::string ProgressPage::GetAnimationPath() const {
  CGrellApp* app = CGrellApp::GetApp();
  std::string folder = app ? app->GetProgramFolder() : std::string();
  if (!folder.empty() && folder.back() != '\\')
    folder += '\\';
  const KYVEngineDriverPtr driver = CurrentDriver();
  // Without a driver, or with one of no known kind, the path is just the folder, which holds no
  // clip name to open.
  if (!driver)
    return folder;
  if (driver->IsSourceDriver())
    return folder + "Graphics\\KYV Create.avi";
  if (driver->IsNamed("ApplyKYVFileDriver"))
    return folder + "Graphics\\KYV Apply.avi";
  if (driver->IsNamed("ClientEngineDriver"))
    return folder + "Graphics\\KYV Connected.avi";
  return folder;
}

bool ProgressPage::OnSetActive() {
  if (!GrellPage::OnSetActive())
    return false;
  page_texts::MarkStatusRow(MigrationStatusInfo::kProgressLabel);
  page_texts::EnableButton(*this, kNextButton, false);
  page_texts::EnableButton(*this, kBackButton, false);
  SetFinishButtonMode(kCancel);
  animation_.Play(0, kLastFrame, kForever);
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return true;
  // The tasks must run before GetEngineDriver below, as the driver and its status are read only
  // after they succeed.
  if (!app->GetTaskRunner().RunTasks(app->GetState(), false, false)) {
    // The runner told the user; the wizard closes.
    status_ = StatusPtr(new Status(0, 100));
    // A finished status keeps OnCancel from opening its waiting dialog while the wizard closes.
    status_->SetFinished(true);
    animation_.Stop();
    if (GrellSheet* sheet = GetSheet())
      sheet->PostMessage(win::WM_CLOSE);
    return true;
  }
  page_texts::SetStatusText(MigrationStatusInfo::kProgressValue, kMigrating);
  const KYVEngineDriverPtr driver = app->GetEngineDriver();
  if (!driver)
    return true;
  status_ = driver->GetStatus();
  // Clears what an earlier run on this page left behind; a finished_ still set would end the new
  // run at its first poll.
  ResetSteps();
  cancelled_ = false;
  finished_ = false;
  if (driver->IsDestinationDriver())
    app->restart_requested = true;
  // A refused start has already shown its warning, and the run is reported as aborted on the
  // summary.
  if (!StartMigrating()) {
    animation_.Stop();
    Finish(true);
    return true;
  }
  AdviseEvents();
  StartPolling();
  return true;
}

// Needs a current driver, which OnSetActive has checked. It waits for the driver to be idle before
// it sends the request.
bool ProgressPage::StartMigrating() {
  const KYVEngineDriverPtr driver = CurrentDriver();
  driver->WaitUntilIdle();
  const KYVEngineRequestPackagePtr request(new StartMigratingRequest(false));
  // A refused start would leave the page polling a status that never finishes.
  return page_texts::CheckAnswer(driver, request, driver->Send(request), kStartFailed);
}

bool ProgressPage::OnKillActive() {
  StopPolling();
  UnadviseEvents();
  animation_.Stop();
  // Dropping the status also tells OnCancelButton that the page was left while its question was
  // open.
  status_ = StatusPtr();
  return GrellPage::OnKillActive();
}

void ProgressPage::ResetSteps() {
  for (std::size_t step = 0; step < step_reached_.size(); ++step) {
    step_reached_[step] = false;
    step_bitmaps_[step].ShowWindow(win::SW_HIDE);
  }
}

void ProgressPage::UpdateSteps() {
  const double percent = status_ ? status_->GetPercentComplete() : 0;
  // One step a call, so that a jump to the end still shows each step in turn.
  for (std::size_t step = 0; step < step_reached_.size(); ++step) {
    // Finds the first step not yet ticked. At 80 percent from a fresh start, three calls tick
    // steps 0, 1 and 2, and the fourth stops at step 3, which needs 100.
    if (step_reached_[step])
      continue;
    if (percent >= kStepPercent[step]) {
      step_bitmaps_[step].SetBitmap(kCheckMark, GrellErase::Instance().GetPalette(),
                                    GetTransparentColor());
      step_bitmaps_[step].ShowWindow(win::SW_SHOW);
      step_reached_[step] = true;
    }
    // Ends the loop whether or not the step was ticked, so a later step is never ticked before an
    // earlier one.
    break;
  }
  // The first open step is bold, the one ticked off before it normal again.
  std::size_t open = 0;
  // After step 0 is ticked, open is 1: text 1 turns bold and text 0 normal. With all four ticked,
  // open is 4, so no text is bold and text 3 turns normal.
  while (open < step_reached_.size() && step_reached_[open])
    ++open;
  if (open < step_texts_.size())
    step_texts_[open].SetWeightAndRedraw(kBold);
  if (open > 0)
    step_texts_[open - 1].SetWeightAndRedraw(kNormal);
}

void ProgressPage::Poll() {
  // The text and the steps are refreshed before finished_ is tested, so the last poll still shows
  // the latest state.
  if (status_)
    status_text_.SetText(status_->GetStatusText());
  UpdateSteps();
  if (finished_)
    Finish(cancelled_);
}

void ProgressPage::Finish(bool aborted) {
  // Polling and events end before the summary shows, so no new poll is scheduled for a run that is
  // already reported.
  StopPolling();
  UnadviseEvents();
  animation_.Stop();
  page_texts::SetStatusText(MigrationStatusInfo::kProgressValue, aborted ? kAborted : kComplete);
  ShowSummary();
}

void ProgressPage::StartPolling() {
  // Keeps a second call from replacing a running notifier.
  if (poll_notifier_)
    return;
  // Each tick arrives as kPollMessage in WindowProc, so Poll updates the controls on the window's
  // own thread.
  poll_notifier_ =
      std::make_unique<PeriodicNotifier>(kPollInterval, NetworkCommand(m_hWnd, kPollMessage));
  poll_notifier_->Start();
}

void ProgressPage::StopPolling() {
  if (!poll_notifier_)
    return;
  poll_notifier_->Stop();
  poll_notifier_.reset();
}

void ProgressPage::AdviseEvents() {
  if (events_advised_)
    return;
  // Shows the current status at once instead of after the first interval.
  Poll();
  win::ComPtr<win::IUnknown> unknown;
  // events_advised_ records whether the connection was really made, so UnadviseEvents undoes only
  // one that exists. Without events finished_ is not set.
  if (status_ && transfer_events_ && status_->GetCOMUnknown(unknown.ReleaseAndGetAddressOf()))
    events_advised_ = transfer_events_->Advise(unknown.Get());
}

void ProgressPage::UnadviseEvents() {
  if (!events_advised_)
    return;
  transfer_events_->Unadvise();
  events_advised_ = false;
}

// Returns false only when the user declines to stop. Otherwise it returns true, with the
// cancellation requested unless the run was already cancelled or ended during the question.
bool ProgressPage::CanCancel() {
  // A cancellation already requested needs no second question.
  if (status_ && status_->IsCancelled())
    return true;
  const KYVEngineDriverPtr driver = CurrentDriver();
  if (driver && driver->IsMigrating()) {
    // The default button is No, so a stray Enter does not stop the migration. Messages are still
    // handled while the box is open, so the status must be tested again afterwards.
    if (QuorMessageBox(kAskStop, win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2)
            .GetAnswer() != win::IDYES)
      return false;
    // The run ended while the question was open: nothing is left to stop, and the summary
    // that may show by now keeps its buttons and its "Complete".
    if (!status_ || status_->IsFinished())
      return true;
  }
  // Disabled so that the button cannot be clicked again while the cancellation runs.
  page_texts::EnableButton(*this, kFinishButton, false);
  if (status_)
    status_->SetCancelled(true);
  // From here on no poll may replace the "cancelling" text or call Finish; OnCancelButton shows
  // the summary itself.
  StopPolling();
  UnadviseEvents();
  animation_.Stop();
  status_text_.SetText(std::string());
  page_texts::SetStatusText(MigrationStatusInfo::kProgressValue, kCancelling);
  return true;
}

// Waits for a cancelled run to wind down. Without a status, or after a run that completed by
// itself, there is nothing to wait for and the status display is left alone.
void ProgressPage::OnCancel() {
  if (!status_ || EndedUncancelled())
    return;
  BusyScope busy(this);
  // The modal dialog follows the status while the engine stops, and is skipped when the run has
  // already finished.
  if (!status_->IsFinished())
    ProgressBarTaskDlg(status_, kCancelDialogInterval, false, false, false).DoModal();
  page_texts::SetStatusText(MigrationStatusInfo::kProgressValue, kAborted);
}

void ProgressPage::OnCancelButton() {
  if (!CanCancel())
    return;
  // Left while the question was open, the page's migration shows its summary already.
  if (!status_)
    return;
  // A run that completed before it could be cancelled is reported as complete, not as aborted.
  if (EndedUncancelled()) {
    Finish(false);
    return;
  }
  // The summary comes last, after OnCancel has waited, so it is not opened while the dialog still
  // follows the run.
  OnCancel();
  ShowSummary();
}

// status_ must not be null; both callers test it first.
bool ProgressPage::EndedUncancelled() const {
  return status_->IsFinished() && !status_->IsCancelled();
}

win::LRESULT ProgressPage::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case kPollMessage:
      Poll();
      return 0;
    case TransferStatusEventHandler::kCancelChangeMessage:
      // The new state travels in wparam and is only stored here; Poll acts on it, which keeps the
      // ending of a run in one place.
      cancelled_ = wparam != 0;
      return 0;
    case TransferStatusEventHandler::kFinishChangeMessage:
      finished_ = wparam != 0;
      return 0;
    case win::WM_DESTROY:
      // The clip is closed while the animation control still exists, before the base class handles
      // the destruction.
      animation_.Close();
      return GrellPage::WindowProc(message, wparam, lparam);
    default:
      return GrellPage::WindowProc(message, wparam, lparam);
  }
}

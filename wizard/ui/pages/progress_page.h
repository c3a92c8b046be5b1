// The progress page: starts the engine's migration with "StartMigrating", shows a looping
// animation, four steps that tick off as the percentage grows and the engine's status text, and
// moves on to the summary when the status reports the migration finished or cancelled.
#ifndef WIZARD_UI_PAGES_PROGRESS_PAGE_H_
#define WIZARD_UI_PAGES_PROGRESS_PAGE_H_

#include <array>
#include <memory>
#include <string>

#include "platform/ui/animate_ctrl.h"
#include "shared/process/status.h"
#include "wizard/app/ready_check_page.h"
#include "wizard/ui/bitmap_control.h"

class PeriodicNotifier;
class TransferStatusEventHandler;

class ProgressPage : public ReadyCheckPage<MigratableIsReady> {
 public:
  static constexpr win::UINT kTemplate = 3122;
  static constexpr int kAnimation = 3738;
  static constexpr int kStatusText = 3788;
  static constexpr int kStepTexts[4] = {3784, 3785, 3786, 3787};
  static constexpr int kStepBitmaps[4] = {3768, 3769, 3770, 3771};
  // Posted every interval while the migration runs.
  static constexpr win::UINT kPollMessage = 1674;
  static constexpr win::DWORD kPollInterval = 500;

  ProgressPage();
  ~ProgressPage() override;

  bool CanCancel() override;
  void OnCancelButton() override;

  bool IsStepReached(int step) const { return step_reached_[static_cast<std::size_t>(step)]; }
  const StatusPtr& GetStatus() const { return status_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnCancel() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  // The program's folder with the animation of the current driver's kind.
  std::string GetAnimationPath() const;
  // Sends "StartMigrating"; false, with the failure shown, when the engine refused it.
  bool StartMigrating();
  void ResetSteps();
  void UpdateSteps();
  void Poll();
  void StartPolling();
  void StopPolling();
  void AdviseEvents();
  void UnadviseEvents();
  // Ends the page's run on the summary page with "Aborted" or "Complete".
  void Finish(bool aborted);
  // The status finished without being cancelled: the run completed on its own.
  bool EndedUncancelled() const;

  std::unique_ptr<TransferStatusEventHandler> transfer_events_;
  bool events_advised_ = false;
  StatusPtr status_;
  std::unique_ptr<PeriodicNotifier> poll_notifier_;
  bool cancelled_ = false;
  bool finished_ = false;
  std::array<bool, 4> step_reached_{};
  mfc::CAnimateCtrl animation_;
  GrellStatic status_text_;
  std::array<GrellStatic, 4> step_texts_;
  std::array<BitmapControl, 4> step_bitmaps_;
};

#endif  // WIZARD_UI_PAGES_PROGRESS_PAGE_H_

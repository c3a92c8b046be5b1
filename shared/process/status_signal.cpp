#include "shared/process/status_signal.h"

#include "platform/win/message.h"
#include "shared/process/message_pump.h"

StatusSignal::StatusSignal(const StatusPtr& status, bool reset_after_wait, WaitMode mode)
    : status_(status ? status : StatusPtr(new Status(0, 100))),
      reset_after_wait_(reset_after_wait),
      mode_(mode) {}

void StatusSignal::Notify(std::int32_t) {
  status_->SetFinished(true);
}

bool StatusSignal::Reached() const {
  switch (mode_) {
    case WaitMode::kUntilFinished:
      return status_->IsFinished();
    case WaitMode::kUntilFinishedOrCancelled:
      return status_->IsFinished() || status_->IsCancelled();
    case WaitMode::kUntilCancelled:
      return status_->IsCancelled();
  }
  return false;
}

bool StatusSignal::Wait() {
  for (;;) {
    if (Reached()) {
      if (reset_after_wait_ && status_->IsFinished())
        status_->SetFinished(false);
      return true;
    }
    if (!PumpWaitingMessages())
      break;
    // The status is looked at every millisecond; a message that arrives meanwhile ends the
    // pause at once, so that a socket served by this thread does not wait for it.
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1, win::QS_ALLINPUT);
  }
  status_->SetCancelled(true);
  return false;
}

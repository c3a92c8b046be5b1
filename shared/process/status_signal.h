// A Signal that completes when a status finishes (or is cancelled, as the waiter chooses). The
// waiting thread keeps its messages flowing.
#ifndef SHARED_PROCESS_STATUS_SIGNAL_H_
#define SHARED_PROCESS_STATUS_SIGNAL_H_

#include "shared/process/process_interfaces.h"
#include "shared/process/status.h"

class StatusSignal : public Signal {
 public:
  enum class WaitMode {
    kUntilFinished,
    kUntilFinishedOrCancelled,
    kUntilCancelled,
  };

  // With no status the signal makes its own, with the range 0 to 100. With `reset_after_wait`
  // a wait that saw the status finished clears finished again.
  explicit StatusSignal(const StatusPtr& status = StatusPtr(),
                        bool reset_after_wait = false,
                        WaitMode mode = WaitMode::kUntilFinished);

  // Finishes the status; the value is not used.
  void Notify(std::int32_t value) override;
  // True when what the mode waits for happened; false when WM_QUIT ended the wait (it is posted
  // again, and the status is cancelled).
  bool Wait() override;

  const StatusPtr& GetStatus() const { return status_; }

 private:
  bool Reached() const;

  StatusPtr status_;
  bool reset_after_wait_;
  WaitMode mode_;
};

#endif  // SHARED_PROCESS_STATUS_SIGNAL_H_

// A process that keeps its error code and status text in a Status, so whoever watches the status
// sees them.
#ifndef SHARED_PROCESS_EXEC_STATUS_PROCESS_H_
#define SHARED_PROCESS_EXEC_STATUS_PROCESS_H_

#include "shared/process/status.h"
#include "shared/process/talvora_process.h"

class ExecStatusProcess : public ExecTalvoraProcess {
 public:
  // With no status the process makes a private one with the range 0 to 100.
  ExecStatusProcess(int mode, const StatusPtr& status, int priority = 0);
  ~ExecStatusProcess() override;

  // The status's error code (its first error).
  win::DWORD GetErrorCode() const override;
  // The status's combined text.
  std::string GetStatusText() const override;
  void SetErrorCode(win::DWORD error) override;
  void SetStatusText(const std::string& text) override;

  StatusPtr GetStatus() const { return status_; }

 protected:
  // The status ends finished with the error, so that a waiter on it does not wait forever.
  void OnStartThreadFailed(win::DWORD error) override;

 private:
  StatusPtr status_;
};

#endif  // SHARED_PROCESS_EXEC_STATUS_PROCESS_H_

#include "shared/process/exec_status_process.h"

ExecStatusProcess::ExecStatusProcess(int mode, const StatusPtr& status, int priority)
    : ExecTalvoraProcess(mode, priority),
      status_(status ? status : StatusPtr(new Status(0, 100))) {}

ExecStatusProcess::~ExecStatusProcess() = default;

win::DWORD ExecStatusProcess::GetErrorCode() const {
  return status_->GetErrorCode();
}

std::string ExecStatusProcess::GetStatusText() const {
  return status_->GetStatusText();
}

void ExecStatusProcess::SetErrorCode(win::DWORD error) {
  status_->SetErrorCode(error);
}

void ExecStatusProcess::SetStatusText(const std::string& text) {
  status_->SetStatusText(text);
}

void ExecStatusProcess::OnStartThreadFailed(win::DWORD error) {
  ExecTalvoraProcess::OnStartThreadFailed(error);
  status_->SetFinished(true);
}

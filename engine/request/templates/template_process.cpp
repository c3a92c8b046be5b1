/*
 * Gives the template processes a common start and end: the constructor completes the path once,
 * Begin shows it, Fail cancels the status, and End turns that status into the result.
 */
#include "engine/request/templates/template_process.h"

#include "shared/files/default_file_names.h"

TemplateProcess::TemplateProcess(ExecutorThread* executor,
                                 const std::string& path,
                                 const StatusPtr& status)
    : WorkerProcess(status, executor, 4),
      path_(DefaultFileNames::GetInstance().MakeTemplateFilePath(path, true)) {}

void TemplateProcess::Begin(win::UINT label) {
  ExecStatusProcess::Execute();
  StatusPtr status = GetStatus();
  status->SetStatusLabelText(label);
  status->SetStatusText(path_);
}

void TemplateProcess::Fail(win::DWORD error) {
  StatusPtr status = GetStatus();
  status->SetErrorCode(error);
  status->SetCancelled(true);
}

bool TemplateProcess::End() {
  StatusPtr status = GetStatus();
  // A cancel without an error code also counts as failure.
  succeeded_ = !status->IsCancelled() && !status->HasError();
  status->SetFinished(true);
  return succeeded_;
}

/*
 * Brings the log path options into order and passes the results on to the open log objects, as one
 * status process. Execute() does all the work; Initialize() and Finish() just forward to the base
 * class.
 */
#include "engine/request/validate_logs_file_path_process.h"

#include "engine/request/log_options.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "shared/logs/log_manager.h"

ValidateLogsFilePathProcess::ValidateLogsFilePathProcess(const StatusPtr& status)
    : ExecStatusProcess(4, status) {}

bool ValidateLogsFilePathProcess::Initialize() {
  return ExecStatusProcess::Initialize();
}

bool ValidateLogsFilePathProcess::Execute() {
  ExecStatusProcess::Execute();
  LogOptions& log_options = LogOptions::GetInstance();
  // Both results are stored before they are combined: with `||` between the calls, a change by the
  // first would skip the conflict check.
  const bool normalized = log_options.NormalizeLogPaths();
  const bool resolved = log_options.ResolveLogPathConflicts();
  changed_ = normalized || resolved;
  OptionsManager* options = OptionsManager::GetInstance();
  LogManager* logs = LogManager::GetInstance();
  // The logs get their paths even when nothing changed, provided both managers exist.
  if (options && logs) {
    logs->GetEventLog().SetPath(log_options.GetEventLogPath());
    logs->GetDebugLog().SetPath(options->GetStringOption(option_names::kDebugLogPath));
    logs->GetNetworkLog().SetPath(options->GetStringOption(option_names::kNetworkLogPath));
  }
  if (changed_ && options)
    options->Save();
  // False here means that no path changed, not that the step failed.
  succeeded_ = changed_;
  return changed_;
}

void ValidateLogsFilePathProcess::Finish() {
  ExecStatusProcess::Finish();
}

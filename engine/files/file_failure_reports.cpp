/*
 * Decides whether a failed file operation ends the migration. Both report functions read the error
 * from the status, class it as tolerated or fatal, log it through LogFailure and let Settle clear
 * the error or cancel the status. Their answers then tell the caller whether to go on.
 */
#include "engine/files/file_failure_reports.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/request/options_manager.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/logs/auto_log_context.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

namespace {

constexpr win::DWORD kNothingSent = 0xFFFFFFFF;
// The numeric form of an error's text, followed by its number.
constexpr char kNumberedErrorText[] = "Win32 error # ";

bool IsListedNonFatal(win::DWORD error) {
  if (error == 0)
    return false;
  OptionsManager* options = OptionsManager::GetInstance();
  // Without an options manager no error counts as listed, so only the fixed cases of the callers
  // are tolerated.
  if (!options)
    return false;
  const std::vector<std::int32_t> listed = options->GetNonFatalErrors();
  // The options hold signed numbers, so the unsigned code is cast to compare like with like.
  return std::find(listed.begin(), listed.end(), static_cast<std::int32_t>(error)) != listed.end();
}

// The error's text at `level`; for a fatal one its number follows. A failure without a code is
// logged by its number alone: the system's text for 0 reports success. Both go to the debug log.
void LogFailure(Status& status, const FilePath& path, int level, bool fatal) {
  const win::DWORD code = status.GetErrorCode();
  const SystemError error(code);
  std::vector<std::string> texts;
  if (code == win::ERROR_SUCCESS) {
    texts.push_back(kNumberedErrorText + std::to_string(code));
  } else {
    texts.push_back(error.Message());
    if (fatal)
      texts.push_back(error.Message(true));
  }
  for (const std::string& text : texts)
    LogFileMessage(path, text, level, 3);
}

// Clears a tolerated error, cancels on a fatal one.
void Settle(Status& status, bool fatal) {
  // A fatal error's code stays in the status beside the cancellation, so the cause can still be
  // read.
  if (fatal)
    status.SetCancelled(true);
  else
    status.SetErrorCode(0);
}

}  // namespace

void LogFileMessage(const FilePath& path,
                    const std::string& text,
                    int event_level,
                    int debug_level) {
  // Suspended logs or a missing event log skip only this part; the debug log gets the text either
  // way.
  if (Log* event_log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog);
      event_log && !ExecutorLogs::AreSuspended()) {
    // The path is part of the log's context only while this object lives, so the write has to stay
    // inside the block.
    AutoLogContext context(*event_log, path.GetString(), true);
    event_log->Write(text, event_level);
  }
  ExecutorLogs::WriteDebug(text, debug_level);
}

bool ReportFileApplyFailure(Status& status, bool go_on, const FilePath& path) {
  const win::DWORD error = status.GetErrorCode();
  if (error == win::ERROR_SUCCESS)
    return go_on && !status.IsCancelled();
  // Level 0 applies to all failures except a missing file or path, which is logged at level 1.
  int level = 0;
  bool fatal = false;
  switch (error) {
    case win::ERROR_FILE_NOT_FOUND:
    case win::ERROR_PATH_NOT_FOUND:
      level = 1;
      break;
    case win::ERROR_ACCESS_DENIED:
    case win::ERROR_READ_FAULT:
    case win::ERROR_SHARING_VIOLATION:
    case win::ERROR_ALREADY_EXISTS:
    case win::ERROR_FILENAME_EXCED_RANGE:
      break;
    default:
      // Any error not named above is fatal unless the options list its number.
      fatal = !IsListedNonFatal(error);
      break;
  }
  if (fatal)
    go_on = false;
  // Logging comes before Settle, which would clear the code that LogFailure reads.
  LogFailure(status, path, level, fatal);
  Settle(status, fatal);
  // A status cancelled earlier gives false even when the error itself was tolerated.
  return !status.IsCancelled() && go_on;
}

bool ReportFileStoreFailure(Status& status, const FilePath& path) {
  const win::DWORD error = status.GetErrorCode();
  if (error == kNothingSent) {
    status.SetErrorCode(0);
    return !status.IsCancelled();
  }
  // The fixed set is shorter than for an apply: a missing file is fatal here unless the options
  // list it.
  const bool tolerated = error == win::ERROR_ACCESS_DENIED ||
                         error == win::ERROR_SHARING_VIOLATION ||
                         error == win::ERROR_FILENAME_EXCED_RANGE || IsListedNonFatal(error);
  LogFailure(status, path, 0, !tolerated);
  Settle(status, !tolerated);
  return false;
}

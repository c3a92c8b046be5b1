/*
 * Settles which undo file an executor writes to and asks before an existing one is replaced. The
 * path runs from the option through default naming, a check against the log files and variable
 * expansion to the executor. Two process-wide values carry state between calls, the executor
 * prepared last and the cached multiple-undo option, and ResetUndoLogState() clears both.
 */
#include "engine/storage/undo_log.h"

#include <atomic>
#include <optional>
#include <string>

#include "engine/executor/executor_thread.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/undo_recorder.h"
#include "platform/res/afx_resource.h"
#include "platform/win/files.h"
#include "shared/files/default_file_names.h"
#include "shared/paths/file_path.h"
#include "shared/process/variable_str_translation_process.h"
#include "shared/time/system_time.h"
#include "shared/ui/message_check_box.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kOverwriteWarningString = 9598;
constexpr win::UINT kDefaultUndoNameString = 9599;
constexpr std::int32_t kNoExecutor = -1;

// Holds only the latest number: unforced calls for executors 1, 2 and 1 again prepare executor 1
// twice.
std::atomic<std::int32_t> g_last_executor{kNoExecutor};
std::optional<bool> g_multiple_undo;

std::string Expanded(std::string text) {
  VariableStrTranslationProcess::Translate(text);
  return text;
}

// A file path as the file system finds it: variables expanded, "." and ".." resolved.
FilePath Normalized(const std::string& text) {
  FilePath path(Expanded(text));
  path.Normalize();
  return path;
}

// Both sides are expanded and normalized before comparing, so different spellings of one file
// still match. An empty option names no log and is skipped.
bool IsLogPath(OptionsManager& options, const std::string& undo_path) {
  const FilePath undo = Normalized(undo_path);
  for (const char* option :
       {option_names::kEventLogPath, option_names::kDebugLogPath, option_names::kNetworkLogPath}) {
    const std::string log = options.GetStringOption(option);
    if (log.empty())
      continue;
    if (Normalized(DefaultFileNames::GetInstance().MakeLogFilePath(log, false)) == undo)
      return true;
  }
  return false;
}

// A directory or a failed attribute query counts as no file.
bool FileExists(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool PrepareUndoLog(ExecutorThread& executor, bool force) {
  const std::int32_t identity = executor.GetNumber();
  if (!force && g_last_executor.load() == identity)
    return true;
  // Noted before anything is decided, so a later unforced call for the same executor returns true
  // without asking again.
  g_last_executor = identity;
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options)
    return true;
  if (!options->GetBoolOption(option_names::kUndoLogEnabled)) {
    options->SetStringOption(option_names::kLastUndoLog, std::string(), false);
    return true;
  }
  DefaultFileNames& names = DefaultFileNames::GetInstance();
  const bool self_extracting = options->GetBoolOption(option_names::kCreateSelfExtractingUndoFiles);
  const std::string given = options->GetStringOption(option_names::kUndoLogPath);
  std::string path = names.MakeUndoFilePath(given, false, self_extracting);
  // On a clash the default undo name is used in the same folder, which leaves the log file alone.
  if (IsLogPath(*options, path)) {
    const FilePath beside(FilePath(path).GetParent(), LoadResourceString(kDefaultUndoNameString));
    path = names.MakeUndoFilePath(beside.GetString(), false, self_extracting);
  }
  // Saved before expansion, so the option keeps its variables and only the executor gets the
  // expanded path.
  if (path != given)
    options->SetStringOption(option_names::kUndoLogPath, path, false);
  path = Expanded(path);
  if (options->GetBoolOption(option_names::kCreateUniqueUndoLogs)) {
    path = FilePath::MakeUniqueName(FilePath(path), Talvora::SystemTime::ClockTime()).GetString();
    executor.SetUndoLogPath(path);
    return true;
  }
  executor.SetUndoLogPath(path);
  // The disk is looked at only when the warning is still wanted.
  if (options->GetBoolOption(option_names::kDontWarnOfUndoOverwrite) || !FileExists(path))
    return true;
  MessageCheckBox box(nullptr, kOverwriteWarningString, win::MB_YESNO | win::MB_ICONWARNING);
  const bool agreed = box.DoModal() == win::IDYES;
  // The check box counts whichever button was pressed.
  options->SetBoolOption(option_names::kDontWarnOfUndoOverwrite, box.IsChecked(), false);
  return agreed;
}

bool IsMultipleUndoAllowed() {
  // Tests whether a value has been read, not whether it is true, so a cached false is not read
  // again.
  if (!g_multiple_undo) {
    OptionsManager* options = OptionsManager::GetInstance();
    g_multiple_undo = options && options->GetBoolOption(option_names::kAllowMultipleUndo);
  }
  return *g_multiple_undo;
}

void ResetUndoLogState() {
  g_last_executor = kNoExecutor;
  g_multiple_undo.reset();
}

/*
 * Carries the log settings from the options manager to the log manager. Install hooks the single
 * LogOptions object into both; ApplyOptions then sets up the logs and registers as an observer,
 * and OnChanged passes later changes on. applied_ tells whether that setup is in force; Detach and
 * OnOwnerDestroyed clear it, so ApplyOptions can run again. The path functions at the end work on
 * option values, not on the log objects.
 */
#include "engine/request/log_options.h"

#include <array>
#include <memory>

#include "engine/request/message_tree.h"
#include "engine/request/option_names.h"
#include "engine/request/validate_logs_file_path_process.h"
#include "shared/errors/string_utility.h"
#include "shared/files/default_file_names.h"
#include "shared/logs/log_strings.h"
#include "shared/paths/file_path.h"
#include "shared/process/variable_str_translation_process.h"
#include "shared/time/system_time.h"

namespace on = option_names;

namespace {

// The options the log manager follows, in the order it registers for them.
constexpr std::array<const char*, 11> kObservedOptions = {
    on::kEventLogLevel,   on::kEventLogPath,   on::kCreateNewEventLogs, on::kDebugLogEnabled,
    on::kDebugLogLevel,   on::kDebugLogPath,   on::kTraceDebugLog,      on::kNetworkLogEnabled,
    on::kNetworkLogLevel, on::kNetworkLogPath, on::kTraceNetworkLog};

// The name depends on the clock time, so a later call for the same path can give a different one.
std::string UniqueNow(const std::string& path) {
  return FilePath::MakeUniqueName(FilePath(path), Talvora::SystemTime::ClockTime()).GetString();
}

// The options of one file log.
struct FileLogOptions {
  // Each field holds the name of an option, not its value, so the same functions serve the debug
  // and the network log.
  const char* path;
  const char* enabled;
  const char* trace;
  const char* level;
};
constexpr FileLogOptions kDebugOptions = {on::kDebugLogPath, on::kDebugLogEnabled,
                                          on::kTraceDebugLog, on::kDebugLogLevel};
constexpr FileLogOptions kNetworkOptions = {on::kNetworkLogPath, on::kNetworkLogEnabled,
                                            on::kTraceNetworkLog, on::kNetworkLogLevel};

void ApplyFileLogOptions(OptionsManager& options, const FileLogOptions& names, FileLog& log) {
  // The path comes before the switch, so the log is not enabled while it still has its former
  // path.
  log.SetPath(options.GetStringOption(names.path));
  log.SetEnabled(options.GetBoolOption(names.enabled));
  log.SetTrace(options.GetBoolOption(names.trace));
  log.SetLevel(options.GetIntOption(names.level));
}

// Follows a change of one of a file log's options; false when `name` is none of them.
bool FollowFileLogOption(const FileLogOptions& names,
                         const std::string& name,
                         const OptionsManager::OptionInfo& info,
                         FileLog& log) {
  using Type = OptionsManager::OptionInfo::Type;
  // A known name with a value of the wrong type changes nothing but still returns true, which ends
  // the caller's search.
  if (name == names.enabled) {
    if (info.type == Type::kBoolean)
      log.SetEnabled(info.flag);
  } else if (name == names.level) {
    if (info.type == Type::kNumber)
      log.SetLevel(info.number);
  } else if (name == names.path) {
    // An unchanged path is skipped, so the log is not closed for nothing.
    if (info.type == Type::kText && info.text != log.GetPath()) {
      log.Close();
      log.SetPath(info.text);
    }
  } else if (name == names.trace) {
    if (info.type == Type::kBoolean)
      log.SetTrace(info.flag);
  } else {
    return false;
  }
  return true;
}

void MoveEventLog(LogManager& logs, const std::string& path) {
  // Closed first, so the path does not change under an open file.
  logs.GetEventLog().Close();
  logs.GetEventLog().SetPath(path);
}

}  // namespace

LogOptions& LogOptions::GetInstance() {
  // Allocated and never deleted, so no destructor runs at exit while a manager may still hold the
  // address.
  static LogOptions& instance = *new LogOptions;
  return instance;
}

void LogOptions::Install() {
  TreeLog::SetMessageTreeFactory([] { return std::make_unique<MessageTree>(); });
  // Either manager can trigger ApplyOptions. The first call that finds both present does the work;
  // later ones return because applied_ is set.
  LogManager::SetOptionsBinding(&GetInstance());
  OptionsManager::SetLogOptionsApplier([] { GetInstance().ApplyOptions(); });
}

void LogOptions::Apply(LogManager&) {
  ApplyOptions();
}

void LogOptions::ApplyOptions() {
  // The mutex is recursive, so a nested call on the same thread does not block on itself.
  std::lock_guard guard(mutex_);
  OptionsManager* options = OptionsManager::GetInstance();
  LogManager* logs = LogManager::GetInstance();
  // A missing manager leaves applied_ false, so a later call tries again.
  if (applied_ || !options || !logs)
    return;
  ApplyFileLogOptions(*options, kDebugOptions, logs->GetDebugLog());
  ApplyFileLogOptions(*options, kNetworkOptions, logs->GetNetworkLog());

  std::string event_path = DefaultFileNames::GetInstance().MakeLogFilePath(
      options->GetStringOption(on::kEventLogPath), true);
  if (options->GetBoolOption(on::kCreateNewEventLogs))
    event_path = UniqueNow(event_path);
  EventLog& event_log = logs->GetEventLog();
  event_log.SetPath(event_path);
  event_log.SetLevel(options->GetIntOption(on::kEventLogLevel));
  event_log.SetEnabled(true);
  // No option is read for the tree log: its level is fixed and it is switched on here.
  logs->GetTreeLog().SetLevel(3);
  logs->GetTreeLog().SetEnabled(true);

  ValidateLogsFilePathProcess validation;
  // Finish runs even when Initialize fails; Execute runs only after it succeeds.
  if (validation.Initialize())
    validation.Execute();
  validation.Finish();

  // Registering comes last, so OnChanged is not called for option changes made while the logs are
  // still being set up.
  for (const char* name : kObservedOptions)
    options->Register(name, this);
  applied_ = true;
}

void LogOptions::Detach(LogManager&) {
  std::lock_guard guard(mutex_);
  // Reads and clears the flag in one step, so a second Detach, or one after OnOwnerDestroyed,
  // unregisters nothing.
  if (!applied_.exchange(false))
    return;
  if (OptionsManager* options = OptionsManager::GetInstance()) {
    for (const char* name : kObservedOptions)
      options->Unregister(name, this);
  }
}

void LogOptions::RecordLastEventLog(const std::string& path) {
  if (OptionsManager* options = OptionsManager::GetInstance())
    options->SetStringOption(on::kLastEventLog, path, false);
}

void LogOptions::OnOwnerDestroyed(OptionsManager&) {
  // Only the flag is cleared: the manager that holds the registrations is itself going away.
  applied_ = false;
}

void LogOptions::OnChanged(OptionsManager& options,
                           const std::string& name,
                           const OptionsManager::OptionInfo& info) {
  using Type = OptionsManager::OptionInfo::Type;
  LogManager* logs = LogManager::GetInstance();
  if (!logs)
    return;
  // Stops at the first file log that owns the option; the event log's options are tried only when
  // neither does.
  if (FollowFileLogOption(kDebugOptions, name, info, logs->GetDebugLog()) ||
      FollowFileLogOption(kNetworkOptions, name, info, logs->GetNetworkLog()))
    return;
  if (name == on::kEventLogLevel && info.type == Type::kNumber) {
    logs->GetEventLog().SetLevel(info.number);
  } else if (name == on::kEventLogPath && info.type == Type::kText) {
    // The path is the new value from `info` and the switch is read from the manager; the next
    // branch does the reverse.
    MoveEventLog(*logs,
                 options.GetBoolOption(on::kCreateNewEventLogs) ? UniqueNow(info.text) : info.text);
  } else if (name == on::kCreateNewEventLogs && info.type == Type::kBoolean) {
    const std::string path = options.GetStringOption(on::kEventLogPath);
    MoveEventLog(*logs, info.flag ? UniqueNow(path) : path);
  }
}

std::string LogOptions::GetEventLogPath() {
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options)
    return std::string();
  std::string path = options->GetStringOption(on::kEventLogPath);
  // The unique name is made afresh on each call, so the result need not match the path of the open
  // log.
  if (options->GetBoolOption(on::kCreateNewEventLogs))
    path = UniqueNow(path);
  VariableStrTranslationProcess::Translate(path);
  return DefaultFileNames::GetInstance().MakeLogFilePath(path, false);
}

bool LogOptions::NormalizeLogPaths() {
  bool changed = false;
  // The call stands before the ||, so the remaining options are still normalized once one has
  // changed.
  for (const char* name : {on::kEventLogPath, on::kDebugLogPath, on::kNetworkLogPath})
    changed = NormalizeLogPathOption(name) || changed;
  return changed;
}

bool LogOptions::NormalizeLogPathOption(const std::string& name) {
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options)
    return false;
  DefaultFileNames& names = DefaultFileNames::GetInstance();
  const std::string read = options->GetStringOption(name);
  const std::string normalized = names.ShortenLogPath(names.MakeLogFilePath(read, false));
  // Stored even when nothing changed; the return value alone reports a difference, and a change of
  // case counts as one.
  options->SetStringOption(name, normalized, false);
  return normalized != read;
}

bool LogOptions::ResolveLogPathConflicts() {
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options)
    return false;
  struct LogPathOption {
    const char* name;
    LogText default_name;
  };
  static constexpr LogPathOption kLogs[] = {{on::kEventLogPath, kEventLogName},
                                            {on::kDebugLogPath, kDebugLogName},
                                            {on::kNetworkLogPath, kNetworkLogName}};
  bool changed = false;
  // Options are read again for each log, so earlier moves count. If all three share x.log, the
  // event log moves, then the debug log, and the network log stays, provided neither the undo log
  // nor a default name is x.log.
  for (const LogPathOption& log : kLogs) {
    const std::string path = options->GetStringOption(log.name);
    bool conflict = false;
    for (const char* other :
         {on::kEventLogPath, on::kDebugLogPath, on::kNetworkLogPath, on::kUndoLogPath}) {
      // The names are compared by address, which works because both lists use the same
      // option_names constants; it keeps an option from conflicting with itself.
      conflict = conflict ||
                 (other != log.name && StringUtility::ToUpper(options->GetStringOption(other)) ==
                                           StringUtility::ToUpper(path));
    }
    if (!conflict)
      continue;
    const std::string default_name = LoadLogText(log.default_name);
    const FilePath current(path);
    // A path such as D:\a\x.log keeps its folder D:\a and takes the default name; a bare x.log
    // becomes just the default name.
    const std::string moved =
        path.find('\\') == std::string::npos
            ? default_name
            : FilePath(FilePath(current.GetParent()), default_name).GetString();
    options->SetStringOption(log.name, DefaultFileNames::GetInstance().ShortenLogPath(moved),
                             false);
    changed = true;
  }
  return changed;
}

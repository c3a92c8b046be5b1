/*
 * Runs the apply commands through one common sequence and leaves the differences to overrides.
 * ApplyCommand::Execute checks whether the command may run, has the undo state recorded, calls
 * ApplyItem, then formats and reports the outcome. The registry, INI and environment commands
 * choose a storer by the kind of the source path, while the file and folder commands use the file
 * storer. An empty new path means applying in place, and a filled one means a move. A missing
 * executor or storer ends as a failed outcome.
 */
#include "engine/executor/apply_command.h"

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/files/file_storer.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/value_path.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/wild_card_string.h"
#include "shared/ui/resource_helpers.h"

// The last argument is the MFC schema number stored with the class in an archive. Loading an
// object stored under another number fails, so changing a number or a class name makes undo
// records written before unreadable. The mapped key and mapped subkeys commands have their own
// number, 2.
IMPLEMENT_SERIAL(ApplyCommand, ExecutorCommand, 7)
IMPLEMENT_SERIAL(ApplyKeyCommand, ApplyCommand, 7)
IMPLEMENT_SERIAL(ApplyValueCommand, ApplyCommand, 7)
IMPLEMENT_SERIAL(ApplyMappedValueCommand, ApplyValueCommand, 7)
IMPLEMENT_SERIAL(ApplySubkeysCommand, ApplyCommand, 7)
IMPLEMENT_SERIAL(ApplyFileCommand, ApplyCommand, 7)
IMPLEMENT_SERIAL(ApplyDirectoryCommand, ApplyCommand, 7)
IMPLEMENT_SERIAL(ApplyMappedKeyCommand, ApplyKeyCommand, 2)
IMPLEMENT_SERIAL(ApplyMappedSubkeysCommand, ApplySubkeysCommand, 2)

namespace {

// The order follows ApplyTexts: moved, move failed, applied, apply failed. The ids do not ascend:
// 9673 is the failed move and 9672 the successful apply in place.
constexpr ApplyTexts kKeyTexts = {9671, 9673, 9672, 9674};
// Shares the move texts 9671 and 9673 with the unmapped key; only the texts for an apply in place
// differ.
constexpr ApplyTexts kMappedKeyTexts = {9671, 9673, 9700, 9701};
constexpr ApplyTexts kValueTexts = {9677, 9679, 9678, 9680};
constexpr ApplyTexts kMappedValueTexts = {9682, 9684, 9683, 9685};
constexpr ApplyTexts kSubkeyTexts = {9687, 9689, 9688, 9690};
// As with keys, the move texts are those of the unmapped command and only the in-place pair is
// separate.
constexpr ApplyTexts kMappedSubkeyTexts = {9687, 9689, 9698, 9699};
// Files and folders have one success and one failure text, with no separate pair for moves.
constexpr win::UINT kFileApplied = 9692;
constexpr win::UINT kFileFailed = 9693;
constexpr win::UINT kDirectoryApplied = 9695;
constexpr win::UINT kDirectoryFailed = 9696;

// With kKeyTexts, a failed move gives 9673 and a successful apply in place gives 9672.
win::UINT TextOf(const ApplyTexts& texts, bool moving, bool outcome) {
  if (moving)
    return outcome ? texts.moved : texts.move_failed;
  return outcome ? texts.applied : texts.apply_failed;
}

// The loaded text is a temporary that lives until the full expression ends, so its c_str() stays
// valid during the call.
std::string Format(win::UINT id, const std::string& first, const std::string& second) {
  return FormatString(LoadEngineString(id).c_str(), first.c_str(), second.c_str());
}

std::string Format(win::UINT id,
                   const std::string& first,
                   const std::string& second,
                   const std::string& third,
                   const std::string& fourth) {
  return FormatString(LoadEngineString(id).c_str(), first.c_str(), second.c_str(), third.c_str(),
                      fourth.c_str());
}

// These lookups return null without an executor. Callers test the storer before using it, so a
// null becomes a false outcome.
RegistryStorer* RegistryStorerOf(ExecutorThread* executor) {
  return executor ? executor->GetRegistryStorer() : nullptr;
}

IniStorer* IniStorerOf(ExecutorThread* executor) {
  return executor ? executor->GetIniStorer() : nullptr;
}

EnvironmentStorer* EnvironmentStorerOf(ExecutorThread* executor) {
  return executor ? executor->GetEnvironmentStorer() : nullptr;
}

FileStorer* FileStorerOf(ExecutorThread* executor) {
  return executor ? executor->GetFileStorer() : nullptr;
}

}  // namespace

bool ApplyCommand::Execute() {
  // This first value lasts only for a disabled command: true in a counting pass for a counted-only
  // command, otherwise false. The enabled branch starts again from false.
  bool outcome = IsCounting() && IsCountedOnly();
  if (IsEnabled()) {
    outcome = false;
    if (!IsSkipped()) {
      const StatusPtr status = GetStatus();
      // The destination's state before the apply; a record that fails does not stop it.
      undo_steps::RecordChange(*this);
      // The status is asked after the recording, because an earlier check would miss an error the
      // recording sets. ApplySubkeysCommand turns this stop off and applies even then.
      if (!(StopsOnRecordingError() && status->HasError()))
        outcome = ApplyItem();
    }
  }
  // Reached on each path, so disabled and skipped commands also set a message and report.
  SetMessage(FormatMessage(outcome));
  ReportResult(outcome);
  return outcome;
}

// A derived command that does not override this reports failure.
bool ApplyCommand::ApplyItem() {
  return false;
}

bool ApplyCommand::IsSkipped() {
  return false;
}

std::string ApplyCommand::FormatMessage(bool) const {
  return std::string();
}

// An empty key path disables the command, so Execute neither records nor applies it. Mapping stays
// off and the delimiters stay empty.
ApplyKeyCommand::ApplyKeyCommand(ExecutorThread* executor,
                                 const std::string& key_path,
                                 const std::string& new_key_path)
    : ApplyCommand(executor, !key_path.empty()), key_path_(key_path), new_key_path_(new_key_path) {}

// Calling this constructor is what turns mapping on for a key; ApplyMappedKeyCommand passes its
// arguments here.
ApplyKeyCommand::ApplyKeyCommand(ExecutorThread* executor,
                                 const std::string& key_path,
                                 const std::string& new_key_path,
                                 bool short_path,
                                 const std::string& delimiters)
    : ApplyCommand(executor, !key_path.empty()),
      key_path_(key_path),
      new_key_path_(new_key_path),
      mapped_(true),
      short_path_(short_path),
      delimiters_(delimiters) {}

bool ApplyKeyCommand::ApplyItem() {
  ExecutorThread* executor = GetExecutor();
  const StatusPtr status = GetStatus();
  // Only the source path decides the kind. The new path is then read as a path of that same kind,
  // so a move stays within the registry, INI files or the environment.
  switch (ValuePath(key_path_).GetKind()) {
    case ValuePath::kRegistry: {
      RegistryStorer* storer = RegistryStorerOf(executor);
      // The absent value names mean the key as a whole. An empty string would not do, since in the
      // registry it names the key's default value.
      return storer && storer->Apply(status, RegistryPath(key_path_), std::nullopt,
                                     RegistryPath(new_key_path_), std::nullopt, mapped_,
                                     delimiters_, short_path_);
    }
    case ValuePath::kIni: {
      IniStorer* storer = IniStorerOf(executor);
      // INI names are plain strings, so here the empty name stands for the whole section.
      return storer &&
             storer->Apply(status, IniPath(key_path_), std::string(), IniPath(new_key_path_),
                           std::string(), mapped_, delimiters_, short_path_);
    }
    case ValuePath::kEnvironment: {
      // An unmapped move needs a destination that names an environment root.
      if (!mapped_ && !new_key_path_.empty() && !EnvironmentPath(new_key_path_, "").IsValid())
        return false;
      EnvironmentStorer* storer = EnvironmentStorerOf(executor);
      return storer && storer->Apply(status, EnvironmentPath(key_path_, ""), std::string(),
                                     EnvironmentPath(new_key_path_, ""), std::string(), mapped_,
                                     delimiters_, short_path_);
    }
    default:
      return false;
  }
}

// Whether a new path was given picks the text pair: a mapped key that fails in place gets 9701,
// one that fails to move gets 9673.
std::string ApplyKeyCommand::FormatMessage(bool outcome) const {
  return Format(TextOf(mapped_ ? kMappedKeyTexts : kKeyTexts, !new_key_path_.empty(), outcome),
                key_path_, new_key_path_);
}

// The command is enabled by the kind of the key path alone. The value name may be empty; ApplyItem
// decides for each kind whether that is allowed.
ApplyValueCommand::ApplyValueCommand(ExecutorThread* executor,
                                     const std::string& key_path,
                                     const std::string& value_name,
                                     const std::string& new_key_path,
                                     const std::optional<std::string>& new_value_name)
    : ApplyCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(key_path),
      value_name_(value_name),
      new_key_path_(new_key_path),
      new_value_name_(new_value_name) {}

// Delimiters come before the short-path flag here, the reverse of the key and subkeys
// constructors.
ApplyValueCommand::ApplyValueCommand(ExecutorThread* executor,
                                     const std::string& key_path,
                                     const std::string& value_name,
                                     const std::string& new_key_path,
                                     const std::optional<std::string>& new_value_name,
                                     const std::string& delimiters,
                                     bool short_path)
    : ApplyCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(key_path),
      value_name_(value_name),
      new_key_path_(new_key_path),
      new_value_name_(new_value_name),
      mapped_(true),
      delimiters_(delimiters),
      short_path_(short_path) {}

bool ApplyValueCommand::ApplyItem() {
  ExecutorThread* executor = GetExecutor();
  const StatusPtr status = GetStatus();
  // The INI and environment storers get a plain string, so an absent new name becomes empty for
  // them. The registry storer gets the optional itself, which keeps an absent name apart from an
  // empty one.
  const std::string new_name = new_value_name_.value_or(std::string());
  switch (ValuePath(key_path_).GetKind()) {
    case ValuePath::kRegistry: {
      RegistryStorer* storer = RegistryStorerOf(executor);
      return storer && storer->Apply(status, RegistryPath(key_path_), value_name_,
                                     RegistryPath(new_key_path_), new_value_name_, mapped_,
                                     delimiters_, short_path_);
    }
    case ValuePath::kIni: {
      // An empty name would apply the whole section.
      if (value_name_.empty())
        return false;
      IniStorer* storer = IniStorerOf(executor);
      return storer &&
             storer->Apply(status, IniPath(key_path_), value_name_, IniPath(new_key_path_),
                           new_name, mapped_, delimiters_, short_path_);
    }
    case ValuePath::kEnvironment: {
      // An empty name stands for the environment root, which this command accepts only without
      // mapping.
      if (mapped_ && value_name_.empty())
        return false;
      EnvironmentStorer* storer = EnvironmentStorerOf(executor);
      return storer && storer->Apply(status, EnvironmentPath(key_path_, ""), value_name_,
                                     EnvironmentPath(new_key_path_, ""), new_name, mapped_,
                                     delimiters_, short_path_);
    }
    default:
      return false;
  }
}

// An absent new value name is shown as empty text, so the message does not tell it from an empty
// one.
std::string ApplyValueCommand::FormatMessage(bool outcome) const {
  return Format(TextOf(mapped_ ? kMappedValueTexts : kValueTexts, !new_key_path_.empty(), outcome),
                key_path_, value_name_, new_key_path_, new_value_name_.value_or(std::string()));
}

ApplySubkeysCommand::ApplySubkeysCommand(ExecutorThread* executor,
                                         const std::string& key_path,
                                         const std::string& new_key_path)
    : ApplyCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(key_path),
      new_key_path_(new_key_path) {}

ApplySubkeysCommand::ApplySubkeysCommand(ExecutorThread* executor,
                                         const std::string& key_path,
                                         const std::string& new_key_path,
                                         bool short_path,
                                         const std::string& delimiters)
    : ApplyCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(key_path),
      new_key_path_(new_key_path),
      mapped_(true),
      short_path_(short_path),
      delimiters_(delimiters) {}

// Recording errors do not stop this command, so it can run with an error already on the status.
bool ApplySubkeysCommand::ApplyItem() {
  ExecutorThread* executor = GetExecutor();
  const StatusPtr status = GetStatus();
  switch (ValuePath(key_path_).GetKind()) {
    case ValuePath::kRegistry: {
      RegistryStorer* storer = RegistryStorerOf(executor);
      // ApplySubkeys takes the short-path flag before the delimiters, while the storers' Apply
      // takes them the other way round.
      return storer &&
             storer->ApplySubkeys(status, RegistryPath(key_path_), RegistryPath(new_key_path_),
                                  mapped_, short_path_, delimiters_);
    }
    case ValuePath::kIni: {
      IniStorer* storer = IniStorerOf(executor);
      // The same call as ApplyKeyCommand makes for an INI path: the empty name already covers all
      // that lies below it.
      return storer &&
             storer->Apply(status, IniPath(key_path_), std::string(), IniPath(new_key_path_),
                           std::string(), mapped_, delimiters_, short_path_);
    }
    default:
      // Environment roots have no subkeys.
      return false;
  }
}

std::string ApplySubkeysCommand::FormatMessage(bool outcome) const {
  return Format(
      TextOf(mapped_ ? kMappedSubkeyTexts : kSubkeyTexts, !new_key_path_.empty(), outcome),
      key_path_, new_key_path_);
}

// Wild cards are allowed in the source but not in the destination: a source of *.txt leaves the
// command enabled, a new path of *.bak disables it.
ApplyFileCommand::ApplyFileCommand(ExecutorThread* executor,
                                   const std::string& file_path,
                                   const std::string& new_file_path,
                                   std::int32_t flags)
    : ApplyCommand(executor, !file_path.empty() && !WildCardString(new_file_path).HasWildCards()),
      file_path_(file_path),
      new_file_path_(new_file_path),
      flags_(flags) {}

// Execute asks this before recording, so an excluded file leaves no undo record. Without a storer
// the answer is false, and ApplyItem then fails for the same lack.
bool ApplyFileCommand::IsSkipped() {
  FileStorer* storer = FileStorerOf(GetExecutor());
  return storer && storer->IsExcluded(file_path_);
}

bool ApplyFileCommand::ApplyItem() {
  FileStorer* storer = FileStorerOf(GetExecutor());
  return storer && storer->Apply(GetStatus(), file_path_, FileStorer::kFileKind, true, flags_,
                                 new_file_path_);
}

// Only the source path is shown, for a move as well.
std::string ApplyFileCommand::FormatMessage(bool outcome) const {
  return FormatString(LoadEngineString(outcome ? kFileApplied : kFileFailed).c_str(),
                      file_path_.c_str());
}

ApplyDirectoryCommand::ApplyDirectoryCommand(ExecutorThread* executor,
                                             const std::string& folder_path,
                                             const std::string& new_folder_path,
                                             std::int32_t flags)
    : ApplyCommand(executor,
                   !folder_path.empty() && folder_path != "\\" &&
                       !WildCardString(new_folder_path).HasWildCards()),
      folder_path_(folder_path),
      new_folder_path_(new_folder_path),
      flags_(flags) {}

// This command does not override IsSkipped, so the folder is recorded and handed to the storer
// without an exclusion test here.
bool ApplyDirectoryCommand::ApplyItem() {
  FileStorer* storer = FileStorerOf(GetExecutor());
  return storer && storer->Apply(GetStatus(), folder_path_, FileStorer::kFolderKind, true, flags_,
                                 new_folder_path_);
}

std::string ApplyDirectoryCommand::FormatMessage(bool outcome) const {
  return FormatString(LoadEngineString(outcome ? kDirectoryApplied : kDirectoryFailed).c_str(),
                      folder_path_.c_str());
}

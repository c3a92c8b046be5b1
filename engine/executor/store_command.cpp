/*
 * Stores single registry, INI and environment items, files and folders on behalf of the store
 * events. The key, value and subkey commands differ just in the target and the two text numbers
 * their constructors pass on; the shared Execute turns these into a storer call, a message and a
 * reported result. The file and folder commands go through two small helpers in the same way. A
 * command that is disabled or finds no storer still reports a failure.
 */
#include "engine/executor/store_command.h"

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/files/file_storer.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/value_path.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

// The key command's success line; the engine's texts hold none of its own.
constexpr char kStoredKeyText[] = "Stored key: \"%s\"";

// Numbers of the engine's texts, in pairs of success and failure. The plain key command has a
// failure number only and passes 0 for success.
constexpr win::UINT kKeyFailed = 9578;
constexpr win::UINT kMappedKeyStored = 9579;
constexpr win::UINT kMappedKeyFailed = 9580;
constexpr win::UINT kValueStored = 9581;
constexpr win::UINT kValueFailed = 9582;
constexpr win::UINT kMappedValueStored = 9583;
constexpr win::UINT kMappedValueFailed = 9584;
constexpr win::UINT kSubkeyStored = 9585;
constexpr win::UINT kSubkeyFailed = 9586;
constexpr win::UINT kMappedSubkeyStored = 9587;
constexpr win::UINT kMappedSubkeyFailed = 9588;
constexpr win::UINT kFileStored = 9589;
constexpr win::UINT kFileFailed = 9590;
constexpr win::UINT kDirectoryStored = 9591;
constexpr win::UINT kDirectoryFailed = 9592;

// The file storer's outcome for the path; false without one. A folder is always stored with
// everything below it; the flag only decides whether hidden and system items are left out as the
// options say.
bool StoreFiles(ExecutorCommand& command,
                const std::string& path,
                int kind,
                bool check_attributes) {
  ExecutorThread* executor = command.GetExecutor();
  FileStorer* storer = executor ? executor->GetFileStorer() : nullptr;
  return storer && storer->Store(command.GetStatus(), path, kind, true, check_attributes, true);
}

// Reports the outcome with the text of its number over the path.
bool Report(ExecutorCommand& command,
            bool outcome,
            win::UINT succeeded,
            win::UINT failed,
            const std::string& path) {
  // The message is set before the result is reported, so that the report goes out with the text of
  // this outcome.
  command.SetMessage(
      FormatString(LoadEngineString(outcome ? succeeded : failed).c_str(), path.c_str()));
  command.ReportResult(outcome);
  return outcome;
}

}  // namespace

// The base reads target.key_path before the member initializer moves the target away; base classes
// are initialized first.
StoreValueBaseCommand::StoreValueBaseCommand(ExecutorThread* executor, Target target, Texts texts)
    : StoreCommand(executor, ValuePath::IsValuePath(ValuePath(target.key_path))),
      target_(std::move(target)),
      texts_(texts) {}

bool StoreValueBaseCommand::Execute() {
  // No storer is asked here, but the result is still reported, so each Execute ends in one report.
  if (!IsEnabled()) {
    // A skipped subkey store formats no text.
    if (target_.subkeys && !target_.mapped)
      SetMessage(std::string());
    else
      SetMessage(FormatText(texts_.failed));
    ReportResult(false);
    return false;
  }
  const bool stored = Store();
  SetMessage(FormatText(stored ? texts_.succeeded : texts_.failed));
  ReportResult(stored);
  return stored;
}

// Chooses the storer by the kind of the path and by whether a whole subtree is wanted. Registry
// paths are settled in the first branch; what gets past it goes to the environment storer or,
// otherwise, the INI storer. A missing executor or storer gives false.
bool StoreValueBaseCommand::Store() {
  ExecutorThread* executor = GetExecutor();
  if (!executor)
    return false;
  const StatusPtr status = GetStatus();
  const int kind = ValuePath(target_.key_path).GetKind();
  if (kind == ValuePath::kRegistry) {
    RegistryStorer* storer = executor->GetRegistryStorer();
    if (!storer)
      return false;
    // A subtree has no use for a value name, so none is passed.
    if (target_.subkeys)
      return storer->StoreSubkeys(status, RegistryPath(target_.key_path), target_.mapped,
                                  target_.delimiters);
    // The optional is passed on as it is, which keeps a key (no name) apart from a value whose
    // name is empty.
    return storer->Store(status, RegistryPath(target_.key_path), target_.value_name, target_.mapped,
                         target_.delimiters, true);
  }
  // A subtree of any other kind is handed to the INI storer; a value of an INI file or of the
  // environment needs its name.
  if (!target_.subkeys && kind != ValuePath::kIni && kind != ValuePath::kEnvironment)
    return false;
  // Refuses a name that was given but is empty. A key command gives no name at all and passes: for
  // an INI path it reaches the INI storer with the empty name made below.
  if (!target_.subkeys && target_.value_name && target_.value_name->empty())
    return false;
  const std::string name = target_.value_name.value_or(std::string());
  // An environment path with subkeys set skips this branch and ends at the INI storer.
  if (kind == ValuePath::kEnvironment && !target_.subkeys) {
    EnvironmentStorer* storer = executor->GetEnvironmentStorer();
    return storer && storer->Store(status, EnvironmentPath(target_.key_path, ""), name,
                                   target_.mapped, target_.delimiters);
  }
  IniStorer* storer = executor->GetIniStorer();
  return storer &&
         storer->Store(status, IniPath(target_.key_path), name, target_.mapped, target_.delimiters);
}

// Number 0 selects the built-in line, so a stored key "HKCU\Software" gives: Stored key:
// "HKCU\Software". Value commands pass two strings, key path and then value name; the others pass
// one. A text chosen for a key or subkey command must therefore not ask for a second string.
std::string StoreValueBaseCommand::FormatText(win::UINT id) const {
  const std::string format = id ? LoadEngineString(id) : std::string(kStoredKeyText);
  if (target_.value_name && !target_.subkeys)
    return FormatString(format.c_str(), target_.key_path.c_str(), target_.value_name->c_str());
  return FormatString(format.c_str(), target_.key_path.c_str());
}

// The target has no value name, which is what makes it a key for Store and FormatText.
StoreKeyCommand::StoreKeyCommand(ExecutorThread* executor, const std::string& key_path)
    : StoreValueBaseCommand(executor, {.key_path = key_path}, {0, kKeyFailed}) {}

// The mapped flag and the delimiters are not interpreted here; Store hands both to the storer.
StoreMappedKeyCommand::StoreMappedKeyCommand(ExecutorThread* executor,
                                             const std::string& key_path,
                                             const std::string& delimiters)
    : StoreValueBaseCommand(executor,
                            {.key_path = key_path, .mapped = true, .delimiters = delimiters},
                            {kMappedKeyStored, kMappedKeyFailed}) {}

// value_name is set even when the string is empty, so the command remains a value command: the
// registry storer receives the empty name, while INI and environment paths fail.
StoreValueCommand::StoreValueCommand(ExecutorThread* executor,
                                     const std::string& key_path,
                                     const std::string& value_name)
    : StoreValueBaseCommand(executor,
                            {.key_path = key_path, .value_name = value_name},
                            {kValueStored, kValueFailed}) {}

StoreMappedValueCommand::StoreMappedValueCommand(ExecutorThread* executor,
                                                 const std::string& key_path,
                                                 const std::string& value_name,
                                                 const std::string& delimiters)
    : StoreValueBaseCommand(executor,
                            {.key_path = key_path,
                             .value_name = value_name,
                             .mapped = true,
                             .delimiters = delimiters},
                            {kMappedValueStored, kMappedValueFailed}) {}

StoreSubkeysCommand::StoreSubkeysCommand(ExecutorThread* executor, const std::string& key_path)
    : StoreValueBaseCommand(executor,
                            {.key_path = key_path, .subkeys = true},
                            {kSubkeyStored, kSubkeyFailed}) {}

// Designated initializers have to follow the order in which Target declares its members, so
// subkeys comes last.
StoreMappedSubkeysCommand::StoreMappedSubkeysCommand(ExecutorThread* executor,
                                                     const std::string& key_path,
                                                     const std::string& delimiters)
    : StoreValueBaseCommand(
          executor,
          {.key_path = key_path, .mapped = true, .delimiters = delimiters, .subkeys = true},
          {kMappedSubkeyStored, kMappedSubkeyFailed}) {}

StoreFileCommand::StoreFileCommand(ExecutorThread* executor, const std::string& file_path)
    : StoreCommand(executor, !file_path.empty()), file_path_(file_path) {}

bool StoreFileCommand::Execute() {
  // The false keeps hidden and system files in: a file the script names is stored whatever its
  // attributes.
  const bool stored = IsEnabled() && StoreFiles(*this, file_path_, FileStorer::kFileKind, false);
  return Report(*this, stored, kFileStored, kFileFailed, file_path_);
}

// Only the lone backslash is refused as a root; a path such as "C:\" leaves the command enabled.
StoreDirectoryCommand::StoreDirectoryCommand(ExecutorThread* executor,
                                             const std::string& folder_path,
                                             bool include_sub_folders)
    : StoreCommand(executor, !folder_path.empty() && folder_path != "\\"),
      folder_path_(folder_path),
      include_sub_folders_(include_sub_folders) {}

// include_sub_folders_ arrives in StoreFiles as check_attributes. With false the folder's contents
// are still stored in full depth, hidden and system items included.
bool StoreDirectoryCommand::Execute() {
  const bool stored =
      IsEnabled() && StoreFiles(*this, folder_path_, FileStorer::kFolderKind, include_sub_folders_);
  return Report(*this, stored, kDirectoryStored, kDirectoryFailed, folder_path_);
}

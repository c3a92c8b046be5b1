/*
 * Turns script questions into calls on the executor's storers, and the answers into messages and
 * results. The existence commands share ValueExists for registry, INI and environment paths, while
 * files and folders go to the file storer. BeginEnumCommand picks one storer by the path and
 * begins an enumeration there under the script's key. The later commands know just that key, so
 * those with several possible storers ask them in turn until one gives a name.
 */
#include "engine/executor/query_commands.h"

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/files/file_storer.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/value_path.h"
#include "platform/win/locale_info.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kKeyExists[] = "Key exists: \"%s\"";
constexpr char kKeyMissing[] = "Key does not exist: \"%s\"";
// The two value texts take the path and then the value name; the other texts here take the path
// alone.
constexpr char kValueExists[] = "Value exists: \"%s\", \"%s\"";
constexpr char kValueMissing[] = "Value does not exist: \"%s\", \"%s\"";
constexpr char kFileExists[] = "File exists: \"%s\"";
constexpr char kFileMissing[] = "File does not exist: \"%s\"";
constexpr char kDirectoryExists[] = "Directory exists: \"%s\"";
constexpr char kDirectoryMissing[] = "Directory does not exist: \"%s\"";

// Numbers for LoadEngineString. Report reads zero as "no text", so a number passed to it as the
// found text must not be zero.
constexpr win::UINT kEnumerationBegun = 9609;
constexpr win::UINT kEnumerationRefused = 9610;
constexpr win::UINT kKeyEnumerated = 9611;
constexpr win::UINT kEnumerationEnded = 9612;
constexpr win::UINT kValueEnumerated = 9613;

bool IsSourceSide(ExecutorThread* executor) {
  return executor && executor->GetFlag(ExecutorThread::kSourceSide);
}

}  // namespace

// Without an executor the source side test is false and the command can still be enabled, which is
// why ValueExists and the file commands check the executor themselves.
ExistsCommand::ExistsCommand(ExecutorThread* executor, const std::string& path, bool from_catalog)
    : ExecutorCommand(executor, !path.empty() && !(from_catalog && IsSourceSide(executor))),
      path_(path),
      from_catalog_(from_catalog) {}

// Passes the path as the single argument, so both texts must hold exactly one %s.
bool ExistsCommand::Answer(bool exists, const char* exists_text, const char* missing_text) {
  SetMessage(FormatString(exists ? exists_text : missing_text, path_.c_str()));
  LogMessage();
  return exists;
}

// A null name asks about the key itself, a given one about a value, even when it is empty. Only
// the registry needs that difference; INI and environment storers get an empty name for null,
// which makes the INI storer look at the key, section or file the path itself names.
bool ExistsCommand::ValueExists(const std::string* value_name) {
  ExecutorThread* executor = GetExecutor();
  if (!IsEnabled() || !executor)
    return false;
  const std::string name = value_name ? *value_name : std::string();
  switch (ValuePath(path_).GetKind()) {
    case ValuePath::kRegistry: {
      RegistryStorer* storer = executor->GetRegistryStorer();
      if (!storer)
        return false;
      return value_name ? storer->ValueExists(RegistryPath(path_), name, from_catalog_)
                        : storer->KeyExists(RegistryPath(path_), from_catalog_);
    }
    case ValuePath::kIni: {
      IniStorer* storer = executor->GetIniStorer();
      return storer && storer->Exists(from_catalog_, IniPath(path_), name);
    }
    case ValuePath::kEnvironment: {
      EnvironmentStorer* storer = executor->GetEnvironmentStorer();
      return storer && storer->Exists(from_catalog_, EnvironmentPath(path_, ""), name);
    }
    default:
      return false;
  }
}

bool KeyExistsCommand::Execute() {
  return Answer(ValueExists(nullptr), kKeyExists, kKeyMissing);
}

bool ValueExistsCommand::Execute() {
  const bool exists = ValueExists(&value_name_);
  // These texts need two arguments, so the message is built here instead of in Answer.
  SetMessage(
      FormatString(exists ? kValueExists : kValueMissing, GetPath().c_str(), value_name_.c_str()));
  LogMessage();
  return exists;
}

bool FileExistsCommand::Execute() {
  FileStorer* storer = GetExecutor() ? GetExecutor()->GetFileStorer() : nullptr;
  const bool exists =
      IsEnabled() && storer && storer->Exists(GetPath(), FromCatalog(), FileStorer::kFileKind);
  return Answer(exists, kFileExists, kFileMissing);
}

bool DirectoryExistsCommand::Execute() {
  FileStorer* storer = GetExecutor() ? GetExecutor()->GetFileStorer() : nullptr;
  const bool exists =
      IsEnabled() && storer && storer->Exists(GetPath(), FromCatalog(), FileStorer::kFolderKind);
  return Answer(exists, kDirectoryExists, kDirectoryMissing);
}

BeginEnumCommand::BeginEnumCommand(ExecutorThread* executor,
                                   const std::string& key,
                                   const std::string& path,
                                   bool from_catalog)
    : EnumCommand(executor, !path.empty()), key_(key), path_(path), from_catalog_(from_catalog) {}

bool BeginEnumCommand::Execute() {
  // Its Execute also logs a line of its own, and runs just for paths that are not registry paths.
  DirectoryExistsCommand directory(GetExecutor(), path_, from_catalog_);
  ExecutorThread* executor = GetExecutor();
  if (!IsEnabled() || !executor) {
    SetMessage(FormatString(LoadEngineString(kEnumerationRefused).c_str(), path_.c_str()));
    return false;
  }
  bool begun = false;
  const int kind = ValuePath(path_).GetKind();
  if (kind == ValuePath::kRegistry) {
    RegistryStorer* storer = executor->GetRegistryStorer();
    begun = storer && storer->BeginEnum(key_, RegistryPath(path_), from_catalog_);
  } else if (directory.Execute()) {
    FileStorer* storer = executor->GetFileStorer();
    begun = storer && storer->BeginEnumeration(key_, path_, from_catalog_);
  } else if (kind == ValuePath::kEnvironment) {
    EnvironmentStorer* storer = executor->GetEnvironmentStorer();
    begun = storer && storer->BeginEnum(key_, EnvironmentPath(path_, ""), from_catalog_);
  } else {
    // The last resort for whatever is left. IniStorer refuses only a name in use, so an
    // enumeration of a missing file begins here and ends at its first request.
    IniStorer* storer = executor->GetIniStorer();
    begun = storer && storer->BeginEnum(key_, IniPath(path_), from_catalog_);
  }
  SetMessage(FormatString(LoadEngineString(begun ? kEnumerationBegun : kEnumerationRefused).c_str(),
                          path_.c_str()));
  ReportResult(begun);
  return begun;
}

// The end is reported with the enumeration's key, a found item with its name, so each text has a
// different argument.
bool EnumNextCommand::Report(bool found, win::UINT found_text) {
  if (!found)
    SetMessage(FormatString(LoadEngineString(kEnumerationEnded).c_str(), key_.c_str()));
  else if (found_text)
    SetMessage(FormatString(LoadEngineString(found_text).c_str(), name_.c_str()));
  else
    SetMessage(std::string());
  ReportResult(found);
  return found;
}

bool EnumKeyCommand::Execute() {
  ExecutorThread* executor = GetExecutor();
  RegistryStorer* registry = executor ? executor->GetRegistryStorer() : nullptr;
  IniStorer* ini = executor ? executor->GetIniStorer() : nullptr;
  // The INI storer answers false for a key it does not know, so asking it after the registry
  // storer does no harm. The false asks it for sections.
  const bool found =
      (registry && registry->EnumKey(key_, name_)) || (ini && ini->Enum(key_, name_, false));
  return Report(found, kKeyEnumerated);
}

bool EnumValuesCommand::Execute() {
  ExecutorThread* executor = GetExecutor();
  RegistryStorer* registry = executor ? executor->GetRegistryStorer() : nullptr;
  IniStorer* ini = executor ? executor->GetIniStorer() : nullptr;
  EnvironmentStorer* environment = executor ? executor->GetEnvironmentStorer() : nullptr;
  // The first storer that gives a name ends the chain. The true asks the INI storer for keys,
  // which it refuses when the same enumeration has already been asked for sections.
  const bool found = (registry && registry->EnumValue(key_, name_)) ||
                     (ini && ini->Enum(key_, name_, true)) ||
                     (environment && environment->Enum(key_, name_));
  return Report(found, kValueEnumerated);
}

bool EnumFilesCommand::Execute() {
  FileStorer* storer = GetExecutor() ? GetExecutor()->GetFileStorer() : nullptr;
  // Zero as the found text leaves the message empty; the script gets the file name through name_
  // alone.
  return Report(storer && storer->NextEnumeration(key_, name_, FileStorer::kFileKind), 0);
}

bool EnumDirectoryCommand::Execute() {
  FileStorer* storer = GetExecutor() ? GetExecutor()->GetFileStorer() : nullptr;
  // Differs from the file command just in the kind, which the file storer gets with each request.
  return Report(storer && storer->NextEnumeration(key_, name_, FileStorer::kFolderKind), 0);
}

bool LanguageCommand::Execute() {
  if (IsEnabled()) {
    char name[16] = {};
    // The call returns the number of characters written, or 0 on failure. In that case no result
    // is set, yet Execute still returns true.
    if (win::GetLocaleInfo(win::LOCALE_USER_DEFAULT, win::LOCALE_SABBREVLANGNAME, name,
                           sizeof name) > 0) {
      SetResult(name);
    }
  }
  return true;
}

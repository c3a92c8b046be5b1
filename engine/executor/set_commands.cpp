/*
 * Carries out the script's creation of keys and values and takes it back again. Execute has the
 * change recorded first and then hands it to the executor's registry, INI or environment storer by
 * the kind of the path. Serialize, when saving, writes the paths and after them the captured
 * state; when loading, it reads just the paths and keeps the archive. Undo takes the rest of the
 * record from that archive, so it has to run while the archive is still open.
 */
#include "engine/executor/set_commands.h"

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kCreatedKeyString = 9560;
constexpr win::UINT kKeyNotCreatedString = 9561;
constexpr win::UINT kUndoingSetKeyString = 9562;
constexpr win::UINT kCreatedValueString = 9563;
constexpr win::UINT kValueNotCreatedString = 9564;
constexpr win::UINT kUndoingSetValueString = 9565;

int KindOf(const std::string& path) {
  return ValuePath(path).GetKind();
}

// A key without a known registry root is an INI section, environment paths included.
int SetKeyKindOf(const std::string& path) {
  // Execute, Serialize and Undo of SetKeyCommand choose the kind through this one function, so
  // that a key is captured and undone in the same place where it was created.
  return RegistryPath(path).GetRootKey() != nullptr ? ValuePath::kRegistry : ValuePath::kIni;
}

}  // namespace

// Loading an archive creates these objects through their default constructors and then calls
// Serialize. The 3 is the schema number stored with the class; MFC refuses an object stored under
// a different one, so it belongs to the layout Serialize writes.
IMPLEMENT_SERIAL(SetCommand, ExecutorCommand, 3)
IMPLEMENT_SERIAL(SetKeyCommand, SetCommand, 3)
IMPLEMENT_SERIAL(SetValueCommand, SetCommand, 3)

SetKeyCommand::SetKeyCommand(ExecutorThread* executor, std::string key_path)
    : SetCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)) {}

bool SetKeyCommand::Execute() {
  bool outcome = false;
  ExecutorThread* executor = GetExecutor();
  // The storers come with the executor's storage.
  if (IsEnabled() && executor && executor->GetStorage()) {
    // The record needs the state before the change, so this has to stay ahead of the storer calls.
    undo_steps::RecordChange(*this);
    if (SetKeyKindOf(key_path_) == ValuePath::kRegistry) {
      outcome = executor->GetRegistryStorer()->CreateKey(RegistryPath(key_path_));
    } else {
      // With neither a name nor a value the call is about the section alone.
      outcome =
          executor->GetIniStorer()->SetValue(IniPath(key_path_), std::string(), std::string());
    }
  }
  // Reached on every path: a disabled command, or one without executor or storage, reports that
  // the key was not created.
  SetMessage(FormatString(outcome ? kCreatedKeyString : kKeyNotCreatedString, key_path_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void SetKeyCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> key_path_;
    // The captured state follows the path in the archive and is left unread here. The pointer is
    // borrowed, not owned.
    undo_archive_ = &archive;
    return;
  }
  archive << key_path_;
  // A disabled command changes nothing, so its record ends after the path.
  if (!IsEnabled())
    return;
  undo_steps::SectionPosition section(*this);
  undo_steps::CaptureKey(*this, archive, SetKeyKindOf(key_path_), key_path_,
                         undo_steps::Missing::kCreated);
  section.Close();
}

void SetKeyCommand::Undo() {
  // undo_archive_ is null unless the command was loaded, so this check has to come before the
  // dereference below.
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(*this, FormatString(kUndoingSetKeyString, key_path_.c_str()));
  undo_steps::UndoKeyRecord(*this, *undo_archive_, SetKeyKindOf(key_path_), key_path_, true, false);
}

// The base is initialized before the members, so the path check still sees key_path before it is
// moved from.
SetValueCommand::SetValueCommand(ExecutorThread* executor,
                                 std::string key_path,
                                 std::string value_name,
                                 std::string value,
                                 win::DWORD type)
    : SetCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)),
      value_name_(std::move(value_name)),
      value_(std::move(value)),
      type_(type) {}

bool SetValueCommand::Execute() {
  bool outcome = false;
  ExecutorThread* executor = GetExecutor();
  // The storers come with the executor's storage.
  if (IsEnabled() && executor && executor->GetStorage()) {
    undo_steps::RecordChange(*this);
    const int kind = KindOf(key_path_);
    // An empty value name goes through for the registry alone, where it means the key's default
    // value. For an INI or environment path it leaves the outcome false.
    if (kind == ValuePath::kRegistry) {
      outcome = executor->GetRegistryStorer()->SetValue(RegistryPath(key_path_), value_name_,
                                                        value_, type_);
    } else if (kind == ValuePath::kIni && !value_name_.empty()) {
      outcome = executor->GetIniStorer()->SetValue(IniPath(key_path_), value_name_, value_);
    } else if (kind == ValuePath::kEnvironment && !value_name_.empty()) {
      outcome = executor->GetEnvironmentStorer()->SetValue(EnvironmentPath(key_path_, ""),
                                                           value_name_, value_);
    }
  }
  SetMessage(FormatString(outcome ? kCreatedValueString : kValueNotCreatedString, key_path_.c_str(),
                          value_name_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void SetValueCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    // Reads in the order in which the saving branch below writes: key path, then value name.
    archive >> key_path_ >> value_name_;
    undo_archive_ = &archive;
    return;
  }
  archive << key_path_ << value_name_;
  if (!IsEnabled())
    return;
  undo_steps::SectionPosition section(*this);
  undo_steps::CaptureValue(*this, archive, KindOf(key_path_), key_path_, value_name_,
                           undo_steps::Missing::kCreated);
  section.Close();
}

void SetValueCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(
      *this, FormatString(kUndoingSetValueString, key_path_.c_str(), value_name_.c_str()));
  // The kind is worked out again from the loaded path, just as Serialize did when it captured the
  // value.
  undo_steps::UndoValueRecord(*this, *undo_archive_, KindOf(key_path_), key_path_, value_name_,
                              true, undo_steps::CreatedSection::kDeleteWithLevels);
}

// The undo records of the file and folder apply commands: the destination file or folder entry
// as it was before the apply (captured by the recorder's file storer), or the levels the apply
// creates, and nested records for the files and sub-folders a pattern or a folder brings; and
// their undo.
#include <memory>
#include <string>

#include "engine/executor/apply_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/executor/value_storer_support.h"
#include "engine/files/file_record.h"
#include "engine/files/file_storer.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/kyv_catalog.h"
#include "engine/storage/undo_manager.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "platform/mfc/archive.h"
#include "shared/paths/file_path.h"
#include "shared/paths/wild_card_string.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kSavingString = 9676;
constexpr win::UINT kUndoingFileString = 9694;
constexpr win::UINT kUndoingDirectoryString = 9697;
// The restore entry of a saved file: present, with a data location and a counter.
constexpr std::uint32_t kRestoredFileFlags = 0x0D000021;

bool HasWildCards(const std::string& path) {
  return WildCardString(path).HasWildCards();
}

// Where an item lies on the destination: the new path, else the path mapped through the client
// path map.
std::string DestinationOf(const std::string& path, const std::string& new_path) {
  if (!new_path.empty())
    return new_path;
  return value_storers::MapPath(FilePath(path)).GetString();
}

// The folder a pattern's matches, or a folder's entries, lie in.
std::string FolderOf(const std::string& path) {
  return HasWildCards(path) ? FilePath(path).GetParent().GetString() : path;
}

std::string Below(const std::string& folder, const std::string& name) {
  return FilePath(FilePath(folder), name).GetString();
}

// A name from a source catalog that would lead anywhere but one level down is never followed.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// The names of `kind` that the source catalog holds for a folder or pattern.
std::vector<std::string> SourceNames(FileStorer* storer, const std::string& path, int kind) {
  static constexpr char kHandle[] = "ApplyUndoFiles";
  std::vector<std::string> names;
  std::string name;
  if (storer && storer->BeginEnumeration(kHandle, path, true)) {
    while (storer->NextEnumeration(kHandle, name, kind)) {
      if (IsPlainName(name))
        names.push_back(name);
    }
  }
  return names;
}

// The executor's flag that says the prior state of an item is being captured, while it lives.
class UndoCaptureScope {
 public:
  explicit UndoCaptureScope(ExecutorThread* executor) : executor_(executor) {
    if (executor_)
      executor_->SetFlag(ExecutorThread::kUndoCapture, true);
  }
  ~UndoCaptureScope() {
    if (executor_)
      executor_->SetFlag(ExecutorThread::kUndoCapture, false);
  }
  UndoCaptureScope(const UndoCaptureScope&) = delete;
  UndoCaptureScope& operator=(const UndoCaptureScope&) = delete;

 private:
  ExecutorThread* executor_;
};

// The reference section of a file or folder, run under a child status that says "Saving": a
// source that does not hold the item writes a slot with nothing to restore; the destination item
// is captured by the recorder's file storer, or, when it is not there or lies below a created
// folder, recorded as created with the levels the apply creates.
void CaptureFileItem(ApplyCommand& command,
                     mfc::CArchive& archive,
                     const std::string& source,
                     const std::string& destination,
                     int kind) {
  const StatusPtr status = command.GetStatus();
  const StatusPtr child = status->CreateChildStatus(false);
  child->SetStatusText(LoadEngineString(kSavingString));
  ExecutorThread* executor = command.GetExecutor();
  FileStorer* source_storer = executor ? executor->GetFileStorer() : nullptr;
  UndoStorage& storage = undo_steps::StorageOf(command);
  FileStorer& storer = *undo_steps::RecorderOf(command).GetFileStorer();
  if (!source_storer || !source_storer->Exists(source, true, kind)) {
    storage.WriteReference();
  } else {
    bool stored = false;
    if (!storage.IsUnderCreatedTree(KYVCatalog::kFileCatalog, FilePath(destination))) {
      UndoCaptureScope capturing(executor);
      stored = storer.Store(child, destination, kind, false, false, false);
    }
    if (!stored) {
      const int levels = source_storer->CountMissingLevels(destination);
      const int marked = storage.RecordCreatedItem(KYVCatalog::kFileCatalog, FilePath(destination),
                                                   std::nullopt, levels);
      if (marked >= 0)
        archive << static_cast<win::LONG>(marked);
    }
  }
  status->RemoveChildStatus();
}

// What undo found at a file or folder record's reference.
struct FileRelease {
  UndoStorage::Release release = UndoStorage::kKeep;
  int levels = 0;
};

// Reads a file or folder record's reference: the saved item is written back over the
// destination, or the levels of an item the apply created are read.
FileRelease RestoreFileItem(ApplyCommand& command,
                            mfc::CArchive& archive,
                            const std::string& destination,
                            int kind) {
  UndoStorage& storage = undo_steps::StorageOf(command);
  FileRelease found;
  found.release = storage.ReleaseReference();
  if (found.release == UndoStorage::kRestore) {
    const std::string name = FilePath(destination).GetLastComponent();
    const FileKYV entry =
        kind == FileStorer::kFileKind
            ? FileKYV(name, kRestoredFileFlags, FileKYV::kFile)
            : FileKYV(name, KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
    const StatusPtr status = command.GetStatus();
    const StatusPtr child = status->CreateChildStatus(false);
    if (auto* record = dynamic_cast<FileRecord*>(storage.GetFileRecord()))
      record->Apply(*child, FilePath(destination), entry);
    status->RemoveChildStatus();
  } else if (found.release == UndoStorage::kDelete) {
    win::LONG levels = 0;
    archive >> levels;
    found.levels = static_cast<int>(levels);
  }
  return found;
}

// Deletes an item the apply created, with the created folders above it while they are empty; a
// folder goes only when the undo of its contents left it empty.
void DeleteCreatedFileItem(ApplyCommand& command,
                           const FileRelease& found,
                           const std::string& destination,
                           int kind) {
  if (found.release != UndoStorage::kDelete)
    return;
  FileStorer& storer = *undo_steps::RecorderOf(command).GetFileStorer();
  if (kind == FileStorer::kFolderKind &&
      storer.Exists(Below(destination, "*"), false, FileStorer::kEitherKind)) {
    return;
  }
  storer.Delete(destination, kind, true, found.levels);
}

// The header and own fields of a file or folder record: the path, its destination and the flags;
// a loaded record's destination is its new path. False when loading: the rest is read by undo.
bool SerializeFields(ApplyCommand& command,
                     mfc::CArchive& archive,
                     std::string& path,
                     std::string& new_path,
                     std::int32_t& flags,
                     const char* log_format,
                     std::string& destination) {
  command.ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    win::LONG loaded = 0;
    archive >> path >> new_path >> loaded;
    flags = loaded;
    return false;
  }
  destination = DestinationOf(path, new_path);
  archive << path << destination << static_cast<win::LONG>(flags);
  ExecutorLogs::WriteDebug(FormatString(log_format, destination.c_str()), 1);
  return true;
}

// Cancellation ends a file or folder undo before its text is shown.
void BeginFileUndo(ApplyCommand& command, win::UINT text, const std::string& destination) {
  if (command.GetStatus()->IsCancelled())
    throw UndoManager::UndoCancelled();
  undo_steps::BeginUndo(command, FormatString(LoadEngineString(text).c_str(), destination.c_str()));
}

}  // namespace

void ApplyFileCommand::Serialize(mfc::CArchive& archive) {
  std::string destination;
  if (!SerializeFields(*this, archive, file_path_, new_file_path_, flags_, "Undo storing file %s",
                       destination)) {
    undo_archive_ = &archive;
    return;
  }
  if (!IsEnabled())
    return;
  const bool pattern = HasWildCards(file_path_);
  undo_steps::SectionPosition section(*this);
  if (!pattern)
    CaptureFileItem(*this, archive, file_path_, destination, FileStorer::kFileKind);
  section.Close();
  if (!pattern)
    return;

  ExecutorThread* executor = GetExecutor();
  const StatusPtr child = GetStatus()->CreateChildStatus(false);
  CommandCountingScope scope(child, true, executor ? executor->GetStorage() : nullptr);
  FileStorer* storer = executor ? executor->GetFileStorer() : nullptr;
  const std::string folder = FolderOf(file_path_);
  const std::string pattern_name = FilePath(file_path_).GetLastComponent();
  std::unique_ptr<ExecutorCommand> previous;
  for (const std::string& name : SourceNames(storer, file_path_, FileStorer::kFileKind)) {
    if (child->IsCancelled() || name == pattern_name)
      break;
    const std::string source = Below(folder, name);
    if (storer->IsExcluded(source))
      continue;
    const std::string target = new_file_path_.empty() ? std::string() : Below(new_file_path_, name);
    if (!undo_steps::RecordLinked(
            *this, archive, previous,
            std::make_unique<ApplyFileCommand>(executor, source, target, flags_)))
      break;
  }
  if (!previous)
    archive << static_cast<win::LONG>(-1);
}

void ApplyFileCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  BeginFileUndo(*this, kUndoingFileString, new_file_path_);
  UndoStorage& storage = undo_steps::StorageOf(*this);
  const std::int64_t section = storage.ReadSectionPosition();
  if (HasWildCards(file_path_)) {
    storage.SeekToSection(section);
    undo_steps::UndoNestedRecords(*this, *undo_archive_);
  } else {
    const FileRelease found =
        RestoreFileItem(*this, *undo_archive_, new_file_path_, FileStorer::kFileKind);
    storage.SeekToSection(section);
    DeleteCreatedFileItem(*this, found, new_file_path_, FileStorer::kFileKind);
  }
  undo_archive_->Flush();
}

void ApplyDirectoryCommand::Serialize(mfc::CArchive& archive) {
  std::string destination;
  if (!SerializeFields(*this, archive, folder_path_, new_folder_path_, flags_,
                       "Undo storing directory %s", destination)) {
    undo_archive_ = &archive;
    return;
  }
  if (!IsEnabled())
    return;
  const bool pattern = HasWildCards(folder_path_);
  undo_steps::SectionPosition section(*this);
  if (!pattern)
    CaptureFileItem(*this, archive, folder_path_, destination, FileStorer::kFolderKind);
  section.Close();

  ExecutorThread* executor = GetExecutor();
  const StatusPtr child = GetStatus()->CreateChildStatus(false);
  CommandCountingScope scope(child, true, executor ? executor->GetStorage() : nullptr);
  FileStorer* storer = executor ? executor->GetFileStorer() : nullptr;
  const std::string folder = FolderOf(folder_path_);
  const std::string target_folder = FolderOf(destination);
  std::unique_ptr<ExecutorCommand> previous;
  bool recording = !child->IsCancelled();
  for (const std::string& name : SourceNames(storer, folder_path_, FileStorer::kFolderKind)) {
    if (!recording || child->IsCancelled())
      break;
    recording = undo_steps::RecordLinked(
        *this, archive, previous,
        std::make_unique<ApplyDirectoryCommand>(executor, Below(folder, name),
                                                Below(target_folder, name), flags_));
  }
  if (!pattern) {
    for (const std::string& name : SourceNames(storer, folder_path_, FileStorer::kFileKind)) {
      if (!recording || child->IsCancelled())
        break;
      const std::string source = Below(folder, name);
      if (storer->IsExcluded(source))
        continue;
      recording = undo_steps::RecordLinked(
          *this, archive, previous,
          std::make_unique<ApplyFileCommand>(executor, source, Below(target_folder, name), flags_));
    }
  }
  if (!previous)
    archive << static_cast<win::LONG>(-1);
}

void ApplyDirectoryCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  const bool pattern = HasWildCards(folder_path_);
  if (pattern && GetStatus()->IsCancelled())
    throw UndoManager::UndoCancelled();
  if (!pattern)
    BeginFileUndo(*this, kUndoingDirectoryString, new_folder_path_);
  UndoStorage& storage = undo_steps::StorageOf(*this);
  const std::int64_t section = storage.ReadSectionPosition();
  FileRelease found;
  if (!pattern)
    found = RestoreFileItem(*this, *undo_archive_, new_folder_path_, FileStorer::kFolderKind);
  storage.SeekToSection(section);
  // The folder's contents first, so that a folder the apply created is empty when its turn
  // comes.
  undo_steps::UndoNestedRecords(*this, *undo_archive_);
  DeleteCreatedFileItem(*this, found, new_folder_path_, FileStorer::kFolderKind);
  undo_archive_->Flush();
}

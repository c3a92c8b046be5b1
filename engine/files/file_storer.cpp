/*
 * Moves files and folders from the machine into a storage's catalog and data, and back out again.
 * Store resolves a name into path_ and hands each match to StoreItem, which goes down into folders
 * by way of current_item_. Apply walks the matching catalog entries through ApplyItem, which asks
 * CheckOverwrite, writes with WriteItem and then takes the children. The recursion works on member
 * state, so path_ and destination_ must be back as they were after each child. Store and Apply
 * both replace path_ and recurse_, so one must end before the other begins.
 */
#include "engine/files/file_storer.h"

#include <memory>
#include <optional>

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/register_command.h"
#include "engine/files/file_failure_reports.h"
#include "engine/files/file_record.h"
#include "engine/files/file_register_map.h"
#include "engine/files/file_register_update_process.h"
#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/database_access_client.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/files/file_helpers.h"
#include "shared/time/system_information.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kNeverMessage[] = "Did not overwrite \"%s\", option Never";
constexpr char kNewerVersionMessage[] = "Did not overwrite \"%s\"; option Newer Version";
constexpr char kNewerMessage[] = "Did not overwrite \"%s\"; option Newer";

ExecutorThread* CurrentExecutor() {
  return ExecutorThreadManager::GetInstance().GetExecutorThread();
}

bool GetBoolOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

bool IsFolder(const win::WIN32_FIND_DATA& found) {
  return found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY;
}

bool IsFolder(const KYV& entry) {
  return !(entry.GetFlags() & KYV::kValue);
}

std::uint64_t ToNumber(const win::FILETIME& time) {
  // Joins both halves into one integer so that times compare with a plain "<": high 1 and low 5
  // give 4294967301.
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The record of a found item, with the file version of a program or library that has one.
FileKYV MakeFoundRecord(const FolderIterator::Results& item) {
  const win::WIN32_FIND_DATA& found = item.GetFindData();
  const std::string path = item.GetFilePath().GetString();
  win::VS_FIXEDFILEINFO version{};
  const bool sys_on_9x =
      item.GetFilePath().GetExtension() == "sys" && !SystemInformation::Instance().IsWindowsNT();
  // The tests run from left to right, so the version is read only after the others have passed. An
  // item that fails one of them gets a record built without a version, and CheckOverwrite can then
  // go by its time.
  if (!IsFolder(found) && HasExecutableExtension(path) && !sys_on_9x && !Is16BitExecutable(path) &&
      GetFixedFileInfo(path, &version))
    return FileKYV(found, version);
  return FileKYV(found);
}

// The catalog folder of a found item: "C:\" is kept as "C:".
FilePath CatalogFolderOf(const FolderIterator::Results& item) {
  std::string folder = item.GetFolder().GetString();
  // Three characters are taken as the sign of a drive root, so "C:\Temp" passes through unchanged.
  if (folder.size() == 3)
    folder.resize(2);
  return FilePath(folder);
}

void CountItem(Storage& storage, bool folder) {
  StorageSummary& summary = storage.GetSummary();
  ++(folder ? summary.folders : summary.files);
}

bool HasWildCard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool FileStorer::MustBeFind::Matches(const FolderIterator::Results& item) const {
  const win::DWORD attributes = item.GetFindData().dwFileAttributes;
  if (check_attributes_) {
    // The attribute is tested before the option, so the options are looked up only for an item
    // that carries it. Without an options manager the option counts as off and the item is kept.
    if ((attributes & win::FILE_ATTRIBUTE_HIDDEN) &&
        GetBoolOption(option_names::kIgnoreHiddenFiles))
      return false;
    if ((attributes & win::FILE_ATTRIBUTE_SYSTEM) &&
        GetBoolOption(option_names::kIgnoreSystemFiles))
      return false;
  }
  const bool folder = attributes & win::FILE_ATTRIBUTE_DIRECTORY;
  if (kind_ == kFileKind)
    return !folder;
  if (kind_ == kFolderKind)
    return folder;
  return true;
}

FileStorer::FileStorer(Storage& storage) : Storer(storage) {
  DatabaseStorageParameters parameters;
  // Without a client database_access_ stays null, and the searches of the register map are then
  // made with null.
  if (storage.GetParameters(&parameters) && parameters.GetClient())
    database_access_ = std::make_unique<DatabaseAccessClient>(*parameters.GetClient());
}

FileStorer::~FileStorer() = default;

ShareableReferenceCounterPtr<FileCatalog> FileStorer::GetFileCatalog() const {
  return GetStorage().GetFileCatalog();
}

FileRecord* FileStorer::GetFileRecord() const {
  // Null when the storage has no record or one of another type, so each caller tests the result
  // before using it.
  return dynamic_cast<FileRecord*>(GetStorage().GetFileRecord());
}

QuorFileRegisterMap& FileStorer::GetFileRegisterMap(const StatusPtr& status) {
  // Only the first call fills the map. It is kept even when the update fails or no executor is
  // running, so later calls return it as it is, perhaps empty, and do not try again.
  if (!register_map_) {
    register_map_ = std::make_unique<QuorFileRegisterMap>();
    if (ExecutorThread* executor = CurrentExecutor()) {
      FileRegisterUpdateProcess update(*executor, *register_map_, status);
      if (update.Initialize())
        update.Execute();
      update.Finish();
      // The status is the one of the store or apply in progress, so the text the update put on it
      // is taken off again.
      if (status)
        status->SetStatusText(std::string());
    }
  }
  return *register_map_;
}

bool FileStorer::ResolvePath(const std::string& name, int& kind, bool map_path) {
  FilePath given(name.size() == 2 && name[1] == ':' ? name + "\\" : name);
  // Mapping comes before TakePath, so a name that maps to a bare root is widened to all its
  // entries as well.
  if (map_path)
    given = MapToDestination(given);
  // The caller's kind is changed in place. "C:" asked for as a folder becomes the path "C:\*" with
  // kEitherKind, because the pattern stands for the files in the root too.
  if (TakePath(given.GetString())) {
    if (kind == kFileKind)
      return false;
    kind = kEitherKind;
  }
  const FilePath::Kind path_kind = path_.GetKind();
  return path_kind == FilePath::kDriveAbsolute || path_kind == FilePath::kUNC;
}

bool FileStorer::SetCatalogPath(const std::string& name, int& kind) {
  return ResolvePath(name, kind, false);
}

void FileStorer::SetPath(const std::string& text) {
  TakePath(text.size() == 2 && text[1] == ':' ? text + "\\" : text);
}

bool FileStorer::TakePath(const std::string& text) {
  path_ = FilePath(text);
  if (path_.GetTrailingSeparatorState() == FilePath::kRootOnly) {
    path_.Append("*");
    return true;
  }
  // "C:\Temp\" and "C:\Temp" must name the same item, since the lookups split the path into a
  // parent and a last component.
  path_.SetTrailingSeparator(FilePath::kNoSeparator);
  return false;
}

void FileStorer::PopPath() {
  // A path without a backslash has nothing above it, so popping it leaves an empty path.
  if (path_.GetString().find('\\') == std::string::npos)
    path_ = FilePath();
  else
    path_.RemoveLastComponent();
}

FilePath FileStorer::MapToDestination(const FilePath& path) {
  ExecutorThread* executor = CurrentExecutor();
  PathMapPtr map =
      executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), true) : PathMapPtr();
  // With no executor, no map or no mapping for this path, the path stands for itself, so callers
  // need not test for an empty result.
  if (!map)
    return path;
  const FilePath mapped = map->MapPath(path, false, false, true);
  return mapped.IsEmpty() ? path : mapped;
}

bool FileStorer::Store(const StatusPtr& given,
                       const std::string& name,
                       int kind,
                       bool recurse,
                       bool check_attributes,
                       bool map_path) {
  // A caller may pass no status. The private one lets the code below report and test for
  // cancelling without checking for null.
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  if (!ResolvePath(name, kind, map_path))
    return false;
  ExcludeStorageFile();
  if (status->IsCancelled())
    return false;
  recurse_ = recurse;
  check_attributes_ = check_attributes;
  bool found = false;
  FolderIterator::Filter filter(new MustBeFind(kind, check_attributes));
  for (FolderIterator match(path_, false, nullptr, true, filter); match.IsValid(); ++match) {
    found = true;
    // StoreItem takes its input from this member and not from an argument, so it must be set
    // before each call.
    current_item_ = *match;
    if (!StoreItem(status))
      return false;
    status->IncrementStatus();
    if (status->IsCancelled())
      break;
  }
  return found && !status->IsCancelled();
}

// Enters the file that holds the storage itself as an excluded entry. StoreItem tests that flag
// before it writes data, so a walk that meets the file does not put the storage into itself. This
// has to happen before the first item is stored.
void FileStorer::ExcludeStorageFile() {
  if (storage_file_excluded_)
    return;
  // Set before the parameters are read, so a storage that has no path is asked only once.
  storage_file_excluded_ = true;
  DatabaseStorageParameters parameters;
  if (!GetStorage().GetParameters(&parameters) || parameters.GetPath().empty())
    return;
  const FilePath file(parameters.GetPath());
  KYVChangeIteratorPtr change =
      GetStorage().AddIndex(KYVCatalog::kFileCatalog, file.GetParent(),
                            FileKYV(file.GetLastComponent(), KYV::kValue, FileKYV::kFile, 0));
  if (change && change->IsValid())
    change->Get().SetFlags(KYV::kExcluded, true);
}

bool FileStorer::StoreItem(const StatusPtr& status, bool walk_root) {
  ExecutorThread* executor = CurrentExecutor();
  CommandCountingScope scope(status, true, executor ? executor->GetStorage() : &GetStorage());
  // The walk below makes each child the current item in turn.
  const FolderIterator::Results item = current_item_;
  const bool folder = IsFolder(item.GetFindData());
  const FileKYV record = MakeFoundRecord(item);
  // An entry whose data was stored before keeps pointing at that data: adding it again must not
  // move it to where the next entry's data will go.
  std::uint64_t stored_location = KYV::kNoData;
  if (KYVCatalogPtr catalog = GetStorage().GetCatalog(KYVCatalog::kFileCatalog)) {
    KYVConstIteratorPtr existing = catalog->Find(item.GetFilePath(), folder ? 0 : 1, false, false);
    if (existing && existing->IsValid() && existing->Get().IsApplicable(true))
      stored_location = existing->Get().GetDataLocation();
  }
  KYVChangeIteratorPtr change =
      GetStorage().AddIndex(KYVCatalog::kFileCatalog, CatalogFolderOf(item), record);
  // Without a catalog entry there is nowhere to record the data, so the status is cancelled, which
  // ends the whole walk and not just this item.
  if (!change || !change->IsValid()) {
    status->SetCancelled(true);
    status->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  KYV& entry = change->Get();
  if (stored_location != KYV::kNoData)
    entry.SetDataLocation(stored_location);
  // An excluded entry gets no data, and an excluded folder is not entered. The result is still
  // true, so the walk goes on with the next item.
  if (entry.HasFlags(KYV::kExcluded))
    return !status->IsCancelled();
  // An entry that is already applicable is neither written nor counted again, but a folder's
  // children are still visited below.
  if (!entry.IsApplicable(true)) {
    ExecutorLogs::WriteDebug("Storing \"" + item.GetFilePath().GetString() + "\"", 2);
    FileRecord* file_record = GetFileRecord();
    // The flags and the count follow only a successful write. A failure that sets an error ends
    // the walk, while one without an error leaves the entry unmarked and goes on.
    if (file_record && file_record->Store(*status, item.GetFilePath(), record)) {
      entry.SetFlags(KYV::kDataWritten, true);
      MarkRegisteredFile(entry, item.GetFilePath(), status);
      CountItem(GetStorage(), folder);
    } else if (status->HasError()) {
      return false;
    }
  }
  // Released before the children are added, so that no level of the recursion holds a change
  // iterator while deeper ones open theirs. The entry reference came from it and must not be used
  // from here on.
  change = KYVChangeIteratorPtr();
  // The item a walk begins with is entered without asking, even when it is a link. Below it
  // LinkedFolders decides, comparing with path_, which stays the name given to Store throughout
  // the walk.
  if (folder && recurse_ &&
      (walk_root || LinkedFolders().Enters(item.GetFilePath().GetString(), path_.GetString()))) {
    // Children of both kinds are taken whatever kind the command named, since that kind applies to
    // the top item only. The attribute check is carried down.
    FolderIterator::Filter filter(new MustBeFind(kEitherKind, check_attributes_));
    for (FolderIterator child(item.GetFilePath(), true, nullptr, true, filter);
         child.IsValid() && !status->IsCancelled(); ++child) {
      current_item_ = *child;
      if (!StoreItem(status, false))
        return false;
      status->IncrementStatus();
    }
  }
  return !status->IsCancelled();
}

const LinkedShellFolders& FileStorer::LinkedFolders() {
  if (!linked_folders_)
    linked_folders_ = std::make_unique<LinkedShellFolders>();
  return *linked_folders_;
}

void FileStorer::MarkRegisteredFile(KYV& entry, const FilePath& path, const StatusPtr& status) {
  Storage& storage = GetStorage();
  // When both answers are true the entry is not marked, and the register map is not even filled
  // for it.
  if (storage.HasCapability3() && storage.CanEnumerateFiles())
    return;
  const QuorFileRegisterMap& map = GetFileRegisterMap(status);
  if (map.Find(path.GetString(), database_access_.get()) != map.End())
    entry.SetFlags(FileKYV::kRegister, true);
}

KYVConstIteratorPtr FileStorer::FindInFolder(const FilePath& path, int kind) {
  FileCatalogPtr catalog = GetFileCatalog();
  if (!catalog)
    return KYVConstIteratorPtr();
  KYVConstIteratorPtr folder = catalog->Find(path.GetParent(), 0, true, true);
  if (!folder || !folder->IsValid())
    return KYVConstIteratorPtr();
  // The mask says which flags count and the value what they must be. Files use kValue for both,
  // folders use kValue with 0, and for either kind the mask is 0, so the flag plays no part.
  const std::uint32_t mask = kind == kFileKind || kind == kFolderKind ? KYV::kValue : 0;
  const std::uint32_t value = kind == kFileKind ? KYV::kValue : 0;
  return folder->GetChildren(KYVFindPtr(new KYVFind(mask, value, path.GetLastComponent())));
}

bool FileStorer::Apply(const StatusPtr& given,
                       const std::string& name,
                       int kind,
                       bool recurse,
                       int overwrite_level,
                       const std::string& destination) {
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  destination_ = FilePath(destination);
  // With "*.txt" and "D:\Out", a match a.txt goes to "D:\Out\a.txt". Without a wild card "D:\Out"
  // is itself the new name.
  const bool into_folder = !destination.empty() && HasWildCard(name);
  if (!SetCatalogPath(name, kind) || status->IsCancelled())
    return false;
  // Taken before the loop, because path_ is replaced by each match's own path.
  const FilePath folder = path_.GetParent();
  bool found = false;
  for (KYVConstIteratorPtr match = FindInFolder(path_, kind); match && match->IsValid();
       match->Next()) {
    found = true;
    overwrite_level_ = overwrite_level;
    // The option is read anew for each match, and without an options manager kNewer is used.
    // Entries below a matched folder share the level found here.
    if (overwrite_level == kOptionLevel) {
      OptionsManager* options = OptionsManager::GetInstance();
      overwrite_level_ =
          options ? options->GetIntOption(option_names::kFileOverwriteLevel) : kNewer;
    }
    recurse_ = recurse;
    const std::string entry_name = match->Get().GetName();
    path_ = FilePath(folder, entry_name);
    if (into_folder)
      destination_.Append(entry_name);
    const bool applied = ApplyItem(status, match);
    // Removed before the result is tested, so destination_ is restored after a failure too.
    if (into_folder)
      destination_.RemoveLastComponent();
    if (!applied)
      return false;
    status->IncrementStatus();
    if (status->IsCancelled())
      break;
  }
  return found && !status->IsCancelled();
}

bool FileStorer::ApplyItem(const StatusPtr& status, const KYVConstIteratorPtr& entry) {
  ExecutorThread* executor = CurrentExecutor();
  CommandCountingScope scope(status, true, executor ? executor->GetStorage() : &GetStorage());
  const FileKYV record(entry->Get());
  const bool explicit_destination = !destination_.IsEmpty();
  const FilePath destination = explicit_destination ? destination_ : MapToDestination(path_);
  // Remembers the attributes of a folder that already exists. A missing destination or a file
  // leaves only the directory bit, which is stripped further down to 0, so nothing is put back. A
  // read-only folder, 0x11, leaves 0x01 to restore.
  win::DWORD remembered = win::GetFileAttributes(destination.GetString().c_str());
  if (remembered == win::INVALID_FILE_ATTRIBUTES || !(remembered & win::FILE_ATTRIBUTE_DIRECTORY))
    remembered = win::FILE_ATTRIBUTE_DIRECTORY;
  // Read before WriteItem can set the flag, because the restoring of attributes at the end needs
  // to know how the entry stood on arrival.
  const bool applied_before = record.HasFlags(KYV::kApplied);
  // An entry marked as applied is not written again unless the caller named a destination. Its
  // children are walked either way.
  if (record.IsApplicable(true) && (!applied_before || explicit_destination)) {
    // The first call may run a whole update with network traffic. Doing it here keeps that ahead
    // of the point where WriteItem positions the storage on the entry's data.
    GetFileRegisterMap(status);
    if (CheckOverwrite(*status, entry, record, destination)) {
      // An empty result means the item was written and its children come next. A value ends the
      // item with that result.
      if (std::optional<bool> ended = WriteItem(status, entry, record, destination))
        return *ended;
    }
  }
  if (recurse_ && IsFolder(record) && !record.HasFlags(KYV::kExcluded)) {
    // Clears attributes such as read-only while the children are written into the folder.
    win::SetFileAttributes(destination.GetString().c_str(), win::FILE_ATTRIBUTE_NORMAL);
    for (KYVConstIteratorPtr child = entry->GetChildren();
         child->IsValid() && !status->IsCancelled(); child->Next()) {
      const std::string child_name = child->Get().GetName();
      // ApplyItem reads both paths from the members, so they carry the child's name for the length
      // of this pass.
      ScopedPathComponent source_name(path_, child_name);
      std::optional<ScopedPathComponent> destination_name;
      // An empty destination_ must stay empty, since that is how the nested call knows to use the
      // path map.
      if (explicit_destination)
        destination_name.emplace(destination_, child_name);
      if (!ApplyItem(status, child))
        return false;
      status->IncrementStatus();
    }
    const win::DWORD restored = remembered & ~win::FILE_ATTRIBUTE_DIRECTORY;
    if ((!applied_before || explicit_destination) && restored != 0)
      win::SetFileAttributes(destination.GetString().c_str(), restored);
  }
  return !status->IsCancelled();
}

std::optional<bool> FileStorer::WriteItem(const StatusPtr& status,
                                          const KYVConstIteratorPtr& entry,
                                          const FileKYV& record,
                                          const FilePath& destination) {
  KYVChangeIteratorPtr change = entry->GetChangeIterator();
  // Positions the storage on this entry's data, which has to come before the file record's Apply.
  if (!GetStorage().SeekRecord(entry))
    return ReportFileApplyFailure(*status, false, path_);
  FileRecord* file_record = GetFileRecord();
  if (!file_record || !file_record->Apply(*status, destination, record)) {
    if (status->HasError())
      return ReportFileApplyFailure(*status, true, path_);
  }
  CountItem(GetStorage(), record.GetAttributes() & FileKYV::kDirectoryAttribute);
  const QuorFileRegisterMap& map = GetFileRegisterMap(status);
  // Either the flag stored with the entry or a hit in the map is enough. The search uses the
  // catalog path, while the registration gets the place the file was written to.
  if (record.HasFlags(FileKYV::kRegister) ||
      map.Find(path_.GetString(), database_access_.get()) != map.End()) {
    change->Get().SetFlags(FileKYV::kRegister, true);
    RegisterAppliedFile(status, destination);
  }
  // Applying to a named destination leaves the entry unmarked, so a later apply to its mapped
  // place still writes it.
  if (destination_.IsEmpty())
    change->Get().SetFlags(KYV::kApplied, true);
  return std::nullopt;
}

void FileStorer::RegisterAppliedFile(const StatusPtr& status, const FilePath& destination) {
  RegisterCommand command(destination);
  // The apply's own status: the registration is no step of its own.
  command.SetStatus(status);
  command.Execute();
}

bool FileStorer::CheckOverwrite(Status& status,
                                const KYVConstIteratorPtr& entry,
                                const FileKYV& record,
                                const FilePath& destination) {
  ExecutorLogs::WriteDebug("Applying \"" + destination.GetString() + "\"", 2);
  // An existing folder is no obstacle: its record is applied whatever the overwrite level.
  if (IsFolder(record))
    return true;
  FolderIterator existing(destination, false);
  if (!existing.IsValid()) {
    const win::DWORD error = existing.GetLastError().GetError();
    // Nothing is there to overwrite, so the entry may be written at every level, kNever included.
    if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND)
      return true;
    if (error == win::ERROR_FILENAME_EXCED_RANGE &&
        !ApplyTooLong(status, entry, record, destination))
      return false;
    status.SetErrorCode(error);
    return ReportFileApplyFailure(status, false, destination);
  }
  const std::string name = destination.GetLastComponent();
  switch (overwrite_level_) {
    case kNever:
      LogFileMessage(destination, FormatString(kNeverMessage, name.c_str()), 1, 3);
      return false;
    case kAlways:
      return true;
    default:
      break;
  }
  win::VS_FIXEDFILEINFO version{};
  if (record.HasVersion() && record.GetVersion() != 0 &&
      GetFixedFileInfo(destination.GetString(), &version)) {
    // Packs the four parts so that the most significant one decides first: 1.2 in the high half
    // and 3.4 in the low half give 0x0001000200030004.
    const std::uint64_t existing_version =
        (static_cast<std::uint64_t>(version.dwFileVersionMS) << 32) | version.dwFileVersionLS;
    // When both sides have a version it decides alone, and the times are not looked at. An equal
    // version keeps the existing file.
    if (existing_version < record.GetVersion())
      return true;
    LogFileMessage(destination, FormatString(kNewerVersionMessage, name.c_str()), 2, 3);
    return false;
  }
  if (record.HasFlags(KYV::kValue | KYV::kHasTimes)) {
    // Without versions to compare, the last write time decides. Equal times keep the existing
    // file.
    if (ToNumber(existing->GetFindData().ftLastWriteTime) < record.GetTime(0))
      return true;
    LogFileMessage(destination, FormatString(kNewerMessage, name.c_str()), 2, 3);
    return false;
  }
  // Neither versions nor times can be compared, so the entry is written.
  return true;
}

bool FileStorer::ApplyTooLong(Status& status,
                              const KYVConstIteratorPtr& entry,
                              const FileKYV& record,
                              const FilePath& destination) {
  FileRecord* file_record = GetFileRecord();
  // Seeks for itself, because CheckOverwrite runs before WriteItem has positioned the storage.
  if (!GetStorage().SeekRecord(entry) || !file_record)
    return ReportFileApplyFailure(status, false, destination);
  if (!file_record->ApplyTruncated(status, destination, record) && status.HasError())
    return ReportFileApplyFailure(status, true, path_);
  return true;
}

/*
 * Turns the selection flags in the file catalog into store or apply commands, one per selected
 * entry. A run first counts its steps, then walks the catalog from the root; both ask MakeFind for
 * the filter and EntersFolder for the way down, so the count and the steps taken agree only while
 * the two recursions keep the same rules. PrepareWalk has to come before either, because it sets
 * the link rules that EntersFolder reads. Storing has a second route, in which the storage copies
 * the files itself and only registered server files are added to the catalog here.
 */
#include "engine/files/file_tree_manager.h"

#include <memory>

#include <sstream>
#include <string>

#include "engine/executor/apply_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/store_command.h"
#include "engine/files/file_register_map.h"
#include "engine/files/file_register_update_process.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/initialize_document_type_list.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/special_folders.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "shared/logs/log.h"

namespace {

constexpr std::uint32_t kHiddenAttribute = 0x2;
constexpr std::uint32_t kSystemAttribute = 0x4;

// Without an options manager each option reads as off, so hidden and system entries are then not
// passed over.
bool BoolOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

// Hidden and system entries are passed over while their option says so.
std::uint32_t IgnoredAttributes() {
  return (BoolOption(option_names::kIgnoreHiddenFiles) ? kHiddenAttribute : 0) |
         (BoolOption(option_names::kIgnoreSystemFiles) ? kSystemAttribute : 0);
}

// An entry that is not a FileKYV gets kNoType, which is neither a drive, a folder nor a file, so
// the walk runs no command for it.
int TypeOf(const KYV& entry) {
  const auto* file = dynamic_cast<const FileKYV*>(&entry);
  return file ? file->GetType() : FileKYV::kNoType;
}

bool IsDriveOrFolder(int type) {
  // Relies on the order of the type constants: a new one placed between kRemovableDrive and
  // kFolder would count as a folder here. The floppy drive is tested by itself.
  return (type >= FileKYV::kRemovableDrive && type <= FileKYV::kFolder) ||
         type == FileKYV::kFloppyDrive;
}

// A catalog iterator that never lists the machine: a walk over the selection must not read
// folders that nobody opened, and what a fresh listing adds holds no selection of its own.
KYVConstIteratorPtr UnlistedIterator(FileCatalog& catalog, const Path& path) {
  return catalog.Find(path, 0, false, false);
}

}  // namespace

bool FileTreeManager::StoreFileKYVFind::Matches(const KYV& entry) const {
  // Either flag alone refuses the entry. The walks go down only through entries the find accepts,
  // so a refused folder also hides whatever is selected below it.
  if (entry.GetFlags() & (FileKYV::kNotMigrated | KYV::kExcluded))
    return false;
  return FileKYVFind::Matches(entry);
}

// Copies the derived class; a copy made as a plain FileKYVFind would lose the flag tests above.
KYVFindPtr FileTreeManager::StoreFileKYVFind::Clone() const {
  return KYVFindPtr(new StoreFileKYVFind(*this));
}

FileTreeManager::ApplyFileKYVFind::ApplyFileKYVFind(std::uint32_t attribute_mask,
                                                    bool data_required,
                                                    bool special_folder_rule)
    : FileKYVFind(0, 0, attribute_mask, 0, "*"),
      data_required_(data_required),
      special_folder_rule_(special_folder_rule) {}

bool FileTreeManager::ApplyFileKYVFind::Matches(const KYV& entry) const {
  if (entry.GetFlags() & FileKYV::kNotMigrated)
    return false;
  const bool selected = entry.HasFlags(KYV::kSelected);
  // Answered ahead of the base filter, so neither the ignored attributes nor the applicability
  // test can drop a selected special folder. An unselected one is refused together with all that
  // lies below it.
  if (special_folder_rule_ && TypeOf(entry) == FileKYV::kSpecialFolder)
    return selected;
  // Stored data is asked only of what is applied: a folder that merely holds the selection was
  // never stored itself, and the walk must still reach below it.
  return FileKYVFind::Matches(entry) && entry.IsApplicable(data_required_ && selected);
}

KYVFindPtr FileTreeManager::ApplyFileKYVFind::Clone() const {
  return KYVFindPtr(new ApplyFileKYVFind(*this));
}

FileTreeManager::FileTreeManager(ExecutorThread* executor)
    : executor_(executor), status_(new Status(0, 100)), document_types_(new DocumentTypeList) {}

FileTreeManager::~FileTreeManager() = default;

const DocumentTypeListPtr& FileTreeManager::GetDocumentTypeList(bool fill,
                                                                const StatusPtr& status) {
  // Only an empty list is filled, so later calls return the same list without preparing it again.
  // Finish runs even when Initialize fails.
  if (fill && document_types_->IsEmpty() && executor_) {
    InitializeDocumentTypeList initialize(status, *executor_, document_types_);
    if (initialize.Initialize())
      initialize.Execute();
    initialize.Finish();
  }
  return document_types_;
}

void FileTreeManager::SetStatus(const StatusPtr& status) {
  if (!status) {
    // The walks use status_ without a null test, so it must always hold an object.
    status_ = StatusPtr(new Status(0, 100));
    return;
  }
  status_ = status;
  status_->RemoveChildStatus();
}

ShareableReferenceCounterPtr<FileCatalog> FileTreeManager::GetFileCatalog() const {
  return executor_ ? executor_->GetFileCatalog() : ShareableReferenceCounterPtr<FileCatalog>();
}

KYVFindPtr FileTreeManager::MakeFind() const {
  const ShareableReferenceCounterPtr<FileCatalog> catalog = GetFileCatalog();
  // A source list in the catalog is the sign of a capture. PrepareWalk makes the same test, so the
  // store find and the link rules are used together.
  return catalog && catalog->GetSourceList() ? MakeStoreFind() : MakeApplyFind();
}

KYVFindPtr FileTreeManager::MakeStoreFind() const {
  // The options are read once, here: changing one during a walk does not affect a find already
  // made.
  return KYVFindPtr(new StoreFileKYVFind(0, 0, IgnoredAttributes(), 0, "*"));
}

KYVFindPtr FileTreeManager::MakeApplyFind() const {
  Storage* storage = executor_ ? executor_->GetStorage() : nullptr;
  // Without a storage, stored data is required. The special-folder rule is dropped only for a
  // connected executor on the destination side.
  const bool data_required = !(storage && storage->HasCapability2());
  const bool special_folder_rule = !(executor_ && executor_->IsConnected() &&
                                     executor_->GetFlag(ExecutorThread::kDestinationSide));
  return KYVFindPtr(new ApplyFileKYVFind(IgnoredAttributes(), data_required, special_folder_rule));
}

bool FileTreeManager::StoresThroughStorer() const {
  Storage* storage = executor_ ? executor_->GetStorage() : nullptr;
  // Every one of these conditions must hold for the storage to do the copying; a missing executor
  // or storage means the walk stores the files.
  return !(storage && storage->IsLiveMachine() && storage->HasCapability3() &&
           storage->CanEnumerateFiles() && storage->CanEnumerateRegistry() &&
           !storage->HasCapability1());
}

bool FileTreeManager::EntersFolder(const FilePath& path) const {
  const std::string text = path.GetString();
  // The length test also guards text[1]. A drive root such as "C:\" or a path without a drive
  // letter is entered unasked; "C:\Data\Old" is checked against its own root, "C:\".
  if (!linked_folders_ || text.size() <= 3 || text[1] != ':')
    return true;
  return linked_folders_->Enters(text, text.substr(0, 2) + "\\");
}

void FileTreeManager::PrepareWalk() {
  const ShareableReferenceCounterPtr<FileCatalog> catalog = GetFileCatalog();
  // Any earlier folders are replaced or dropped, so links read for one walk never steer the next.
  // With none, EntersFolder lets every path through.
  if (catalog && catalog->GetSourceList())
    linked_folders_ = std::make_unique<LinkedShellFolders>();
  else
    linked_folders_.reset();
}

KYVConstIteratorPtr FileTreeManager::GetRoot() const {
  const ShareableReferenceCounterPtr<FileCatalog> catalog = GetFileCatalog();
  if (!catalog)
    return KYVConstIteratorPtr();
  KYVConstIteratorPtr root = UnlistedIterator(*catalog, FilePath());
  // An invalid iterator becomes null, so callers need a single test. A null executor gives no
  // catalog and so no root: counts are 0 and walks do nothing.
  return root && root->IsValid() ? root : KYVConstIteratorPtr();
}

int FileTreeManager::CountSelected(const KYVConstIteratorPtr& node, const KYVFindPtr& find) {
  int count = 0;
  for (KYVConstIteratorPtr child = node->GetChildren(find); child->IsValid(); child->Next()) {
    // A selected entry counts once and is not looked into, as its command covers it whole. With
    // folder A selected, and folder B unselected but holding two selected files, the count is 1 +
    // 2 = 3.
    if (child->Get().HasFlags(KYV::kSelected))
      ++count;
    else if (EntersFolder(FilePath(child->GetPath())))
      count += CountSelected(child, find);
  }
  return count;
}

int FileTreeManager::CountFilesToStore() {
  // The 1 matches the single increment at the end of StoreFileTree's other route.
  return StoresThroughStorer() ? CountSelectedEntries() : 1;
}

int FileTreeManager::CountFilesToApply() {
  return CountSelectedEntries();
}

int FileTreeManager::CountSelectedEntries() {
  PrepareWalk();
  const KYVConstIteratorPtr root = GetRoot();
  return root ? CountSelected(root, MakeFind()) : 0;
}

void FileTreeManager::StoreFileTree(const StatusPtr& status) {
  if (StoresThroughStorer()) {
    SetStatus(status);
    PrepareWalk();
    if (const KYVConstIteratorPtr root = GetRoot())
      WalkTreeItems(status_, root, FilePath(), MakeFind(), true);
    return;
  }
  QuorFileRegisterMap map;
  FileRegisterUpdateProcess update(*executor_, map, status->CreateChildStatus(true));
  // Execute runs only after a successful Initialize, but Finish follows in either case.
  const bool filled = update.Initialize() && update.Execute();
  update.Finish();
  if (filled && !status->IsCancelled())
    StoreRegisteredFiles(status->CreateChildStatus(true), map);
  // Counted even after a failure or a cancel, since CountFilesToStore announced this step.
  status->IncrementStatus();
}

bool FileTreeManager::StoreRegisteredFiles(const StatusPtr& status, const FileRegisterMap& map) {
  status->SetStatusText(LoadEngineString(kUpdatingFileRegistrationString));
  status->SetRange(0, static_cast<std::int32_t>(map.GetEntries().size()));
  const ShareableReferenceCounterPtr<FileCatalog> catalog = GetFileCatalog();
  for (const auto& [path, clsid] : map.GetEntries()) {
    if (status->IsCancelled())
      break;
    // The search supplies the attributes that the catalog entry is built from. A path that no
    // longer exists, or names a directory, is skipped but still counts as a step.
    win::WIN32_FIND_DATA found{};
    win::HANDLE search = win::FindFirstFile(path.c_str(), &found);
    if (search != win::INVALID_HANDLE_VALUE) {
      // Only the first match is needed, so the handle is closed before any test can leave the
      // loop.
      win::FindClose(search);
      if (!(found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
        FileKYV entry(found);
        entry.SetRegistrationFlag(true);
        FilePath folder = FilePath(path).GetParent();
        folder.ConvertNames(true);
        KYVChangeIteratorPtr change = catalog ? catalog->Change(folder, entry) : nullptr;
        // Without a catalog, or when it gives no valid entry, the whole pass ends: the status
        // takes the error and is cancelled, which also makes the result false.
        if (!change || !change->IsValid()) {
          status->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
          status->SetCancelled(true);
          break;
        }
      }
    }
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

// Cancelling is checked before each child at every depth, so a cancel unwinds the whole recursion
// without starting another command.
void FileTreeManager::WalkTreeItems(const StatusPtr& status,
                                    const KYVConstIteratorPtr& node,
                                    const FilePath& folder,
                                    const KYVFindPtr& find,
                                    bool storing) {
  for (KYVConstIteratorPtr child = node->GetChildren(find);
       child->IsValid() && !status->IsCancelled(); child->Next()) {
    const KYV& entry = child->Get();
    const FilePath path(folder, entry.GetName());
    if (!entry.HasFlags(KYV::kSelected)) {
      // An unselected entry is only a way down to selections below it: it runs no command and adds
      // no step.
      if (EntersFolder(path))
        WalkTreeItems(status, child, path, find, storing);
      continue;
    }
    status->SetStatusText(LoadEngineString(storing ? kStoringString : kMigratingString));
    const int type = TypeOf(entry);
    if (IsDriveOrFolder(type) || type == FileKYV::kFile) {
      if (storing)
        StoreTreeEntry(status, path.GetString(), type != FileKYV::kFile);
      else
        ApplyTreeEntry(status, path.GetString(), type != FileKYV::kFile);
    }
    // Outside the type test on purpose: CountSelected counts by the selected flag alone, so an
    // entry of another type must take its step too or the progress would fall short.
    status->IncrementStatus();
  }
}

void FileTreeManager::StoreTreeEntry(const StatusPtr& status,
                                     const std::string& path,
                                     bool folder) {
  const StatusPtr step = status->CreateChildStatus(true);
  if (step->IsCancelled())
    return;
  // Named so that it lives until the function returns and thus spans the command; an unnamed
  // temporary would end before Execute.
  const CommandCountingScope scope(step, true, executor_->GetStorage());
  if (folder)
    StoreDirectoryCommand(executor_, path, true).Execute();
  else
    StoreFileCommand(executor_, path).Execute();
}

void FileTreeManager::ApplyTreeEntry(const StatusPtr& status,
                                     const std::string& path,
                                     bool folder) {
  OptionsManager* options = OptionsManager::GetInstance();
  // Read again for each entry; without an options manager the level is 0.
  const std::int32_t level = options ? options->GetIntOption(option_names::kFileOverwriteLevel) : 0;
  executor_->ApplyOption(path);
  const StatusPtr step = status->CreateChildStatus(true);
  if (step->IsCancelled())
    return;
  const CommandCountingScope scope(step, true, executor_->GetStorage());
  if (folder)
    ApplyDirectoryCommand(executor_, path, std::string(), level).Execute();
  else
    ApplyFileCommand(executor_, path, std::string(), level).Execute();
}

void FileTreeManager::ApplyFileTree(const StatusPtr& status) {
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log->SetContext(std::string());
  SetStatus(status);
  // Must precede the walk: link folders left from an earlier capture would otherwise still decide
  // which folders are entered.
  PrepareWalk();
  if (const KYVConstIteratorPtr root = GetRoot())
    WalkTreeItems(status_, root, FilePath(), MakeFind(), false);
}

void FileTreeManager::UpdateOrphanProfileFolders() {
  const ShareableReferenceCounterPtr<FileCatalog> catalog = GetFileCatalog();
  if (!catalog)
    return;
  // The executor needs no null test here, because a catalog can only have come from one.
  const bool multi_user = executor_->IsMultiUser();
  // Without account data in a multi-user run, the flags stay as they are.
  if (multi_user && !executor_->HasAccountData())
    return;
  const bool use_orphans = !multi_user || BoolOption(option_names::kUseOrphanAccountProfiles);
  std::istringstream keys(kSpecialFolderKeyList);
  for (std::string key; std::getline(keys, key, ';');) {
    // A special folder the catalog does not yet hold is skipped, not listed for this.
    KYVConstIteratorPtr folder = UnlistedIterator(*catalog, FilePath(MakeSpecialFolderPath(key)));
    if (!folder || !folder->IsValid())
      continue;
    if (!multi_user) {
      // Clearing the flag is all a single-user run does; the children are left alone.
      if (folder->Get().HasFlags(KYV::kExpanded))
        folder->GetChangeIterator()->Get().SetFlags(KYV::kExpanded, false);
      continue;
    }
    for (KYVConstIteratorPtr child = folder->GetChildren(); child->IsValid(); child->Next()) {
      // Set in both directions, so turning the option back on clears an earlier kNotMigrated. Both
      // finds refuse entries with that flag, and children that are not orphan profiles are
      // untouched.
      if (child->Get().HasFlags(FileKYV::kOrphanProfile))
        child->GetChangeIterator()->Get().SetFlags(FileKYV::kNotMigrated, !use_orphans);
    }
  }
}

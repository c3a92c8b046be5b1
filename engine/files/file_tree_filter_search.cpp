/*
 * Walks a catalog on a worker thread and reports or flags the entries that the selected filters
 * match. Start stores the inputs and launches Run, which prepares private copies of the filters,
 * then takes them group by group, sorts each group and walks its look-in folder. A catalog with a
 * source list is walked by listing folders, another one through its iterators; both walks go depth
 * first and hand each entry to Visit. The walks share the current group, the subfolder flag and
 * the status, which is polled for cancelling. Complete comes last, since the search may be gone
 * once it has notified.
 */
#include "engine/files/file_tree_filter_search.h"

#include <memory>
#include <utility>

#include "engine/accounts/path_map.h"
#include "engine/files/document_type_list.h"
#include "engine/files/file_tree_filter_search_call_back.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/file_kyv_find.h"
#include "engine/storage/file_list.h"
#include "platform/win/error.h"
#include "platform/win/win_thread.h"
#include "shared/logs/log.h"

namespace {

// The values of Windows' FILE_ATTRIBUTE_HIDDEN and FILE_ATTRIBUTE_SYSTEM.
constexpr std::uint32_t kHiddenAttribute = 0x2;
constexpr std::uint32_t kSystemAttribute = 0x4;
constexpr char kBackslash = '\\';

// Without an options manager every option counts as off.
bool IsOptionOn(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

// The look-in key without one trailing backslash.
std::string TrimmedKey(const FileTreeFilter& filter) {
  std::string key = filter.GetLookInKey();
  if (key.ends_with(kBackslash))
    key.pop_back();
  return key;
}

}  // namespace

FileTreeFilterSearch::FileTreeFilterSearch(
    const ShareableReferenceCounterPtr<DocumentTypeList>& document_types,
    const ShareableReferenceCounterPtr<SettingsTree>& applications,
    const ShareableReferenceCounterPtr<PathMap>& path_map,
    Log* log)
    : log_(log),
      document_types_(document_types),
      applications_(applications),
      path_map_(path_map) {}

FileTreeFilterSearch::~FileTreeFilterSearch() = default;

bool FileTreeFilterSearch::Start(const KYVCatalogPtr& catalog,
                                 const FileTreeFilterList& filters,
                                 FileTreeFilterSearchCallBack* call_back,
                                 const StatusPtr& status,
                                 const NetworkCommand& completion,
                                 bool mark) {
  status_ = status ? status : StatusPtr(new Status(0, 100));
  catalog_ = catalog;
  filters_ = filters;
  auto* file_catalog = dynamic_cast<FileCatalog*>(catalog_.get());
  // This pointer picks the walk: null means the catalog's iterators, otherwise folders are listed
  // through clones of the list.
  file_list_ = file_catalog ? file_catalog->GetSourceList() : nullptr;
  completion_ = completion;
  call_back_ = call_back;
  mark_ = mark;
  std::uint32_t attribute_mask = 0;
  if (IsOptionOn(option_names::kIgnoreHiddenFiles))
    attribute_mask |= kHiddenAttribute;
  if (IsOptionOn(option_names::kIgnoreSystemFiles))
    attribute_mask |= kSystemAttribute;
  // With both options on the mask is 0x2 | 0x4 = 0x6, tested against the value 0, so an entry with
  // either bit is passed over.
  find_ = KYVFindPtr(new FileKYVFind(0, 0, attribute_mask, 0, "*"));
  // Everything the worker reads must be set before this call. After a success Run may already have
  // completed, so no member is touched here again.
  if (BeginThread())
    return true;
  // A caller that waits for the completion must not wait for ever.
  const win::DWORD error = win::GetLastError();
  // A thread error of 0 is replaced, so the status of a failed start carries an error in either
  // case.
  status_->SetErrorCode(error != 0 ? error : win::ERROR_NOT_ENOUGH_MEMORY);
  Complete();
  return false;
}

bool FileTreeFilterSearch::BeginThread() {
  return mfc::AfxBeginThread(&FileTreeFilterSearch::RunThread, this) != nullptr;
}

win::UINT FileTreeFilterSearch::RunThread(void* search) {
  static_cast<FileTreeFilterSearch*>(search)->Run();
  return 0;
}

void FileTreeFilterSearch::Run() {
  if (log_)
    log_->Write("Beginning filter search", 0);
  PrepareWork();
  // Made once for all groups, and only for the listing walk, the one that uses it.
  if (file_list_)
    linked_folders_ = std::make_unique<LinkedShellFolders>();
  // Each pass takes at least the filter whose key was chosen out of the work list, so the loop
  // ends.
  while (!status_->IsCancelled() && !work_.IsEmpty()) {
    const std::string key = TakeGroup();
    // Sorting puts exclusive filters first, and FindFirstMatchingFilter relies on that to let them
    // win.
    group_.Sort();
    LogGroup();
    SearchGroup(key);
    group_.Clear();
  }
  work_.Clear();
  if (log_)
    log_->Write("Ending filter search", 0);
  Complete();
}

void FileTreeFilterSearch::PrepareWork() {
  for (const FileTreeFilterPtr& filter : filters_.GetFilters()) {
    if (!filter->IsSelected())
      continue;
    // The caller's filters are shared, so preparing works on a copy.
    FileTreeFilterPtr copy(new FileTreeFilter(*filter));
    if (!copy->Prepare(document_types_, applications_, path_map_))
      continue;
    // The drive copies start from the unprepared filter, because Prepare takes effect once and
    // this copy has already been through it without a folder.
    if (!copy->GetLookInKey().empty())
      work_.AddUnique(copy);
    else
      AddDriveCopies(filter);
  }
}

void FileTreeFilterSearch::AddDriveCopies(const FileTreeFilterPtr& filter) {
  KYVConstIteratorPtr root = catalog_->GetRootIterator();
  if (!root->IsValid())
    return;
  for (KYVConstIteratorPtr drive = root->GetChildren(); drive->IsValid(); drive->Next()) {
    const auto* entry = dynamic_cast<const FileKYV*>(&drive->Get());
    if (!entry || entry->GetType() != FileKYV::kFixedDrive)
      continue;
    FileTreeFilterPtr copy(new FileTreeFilter(*filter));
    // The look-in folder has to be set before Prepare, which derives the key from it. The result
    // needs no test: the same filter was just prepared with the same inputs.
    copy->SetLookIn(FilePath(drive->GetPath().GetString() + kBackslash));
    copy->Prepare(document_types_, applications_, path_map_);
    work_.AddUnique(copy);
  }
}

// Starting from a shortest key means no remaining key can lie above it, so one walk can serve the
// folders nested below. With "c:\data" and subfolders on, "c:\data\x" joins the group, while
// "c:\database" stays in the work list because its character at index 7 is "b" and not a
// backslash. With subfolders off, only filters of the same key join.
std::string FileTreeFilterSearch::TakeGroup() {
  // The first of the shortest keys; its subfolders count when any filter of that key includes
  // them.
  const FileTreeFilterList::Filters& work = work_.GetFilters();
  std::string key = work.front()->GetLookInKey();
  include_subfolders_ = work.front()->GetIncludeSubfolders();
  for (std::size_t i = 1; i < work.size(); ++i) {
    const std::string& other = work[i]->GetLookInKey();
    if (other.size() < key.size()) {
      key = other;
      include_subfolders_ = work[i]->GetIncludeSubfolders();
    } else if (!include_subfolders_ && other == key) {
      include_subfolders_ = work[i]->GetIncludeSubfolders();
    }
  }
  if (key.ends_with(kBackslash))
    key.pop_back();

  FileTreeFilterList rest;
  for (const FileTreeFilterPtr& filter : work) {
    const std::string other = TrimmedKey(*filter);
    const bool below = include_subfolders_ && other.size() > key.size() &&
                       other[key.size()] == kBackslash && other.starts_with(key);
    if (other == key || below)
      group_.AddUnique(filter);
    else
      rest.AddUnique(filter);
  }
  work_ = rest;
  return key;
}

void FileTreeFilterSearch::LogGroup() {
  // Leaving early also saves building descriptions nobody would read.
  if (!log_ || !log_->IsActive())
    return;
  log_->Write("begin group", 1);
  for (const FileTreeFilterPtr& filter : group_.GetFilters())
    log_->Write(filter->GetDescription(), 1);
  log_->Write("end group", 1);
}

KYVConstIteratorPtr FileTreeFilterSearch::FindLookInFolder(const std::string& key) {
  // Component by component from the root, listing on demand: a live catalog's lookup by path
  // would make the folders it lacks, named as the lower-cased key has them.
  KYVConstIteratorPtr folder = catalog_->GetRootIterator();
  // Stops at the first component not found and returns that invalid iterator.
  for (const std::string& name : FileCatalog::Components(FilePath(key))) {
    if (!folder->IsValid())
      break;
    folder = folder->FindChild(
        FileKYV(name, KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute));
  }
  return folder;
}

void FileTreeFilterSearch::SearchGroup(const std::string& key) {
  // A look-in folder the catalog lacks contributes nothing.
  KYVConstIteratorPtr folder = FindLookInFolder(key);
  if (!folder->IsValid())
    return;
  status_->SetStatusLabelText(std::string());
  const FileTreeFilter* parent_match = nullptr;
  if (file_list_) {
    current_path_ = FilePath(folder->GetPath());
    walk_root_ = current_path_.GetString();
    // On Windows a bare "c:" means the current folder of that drive, so the root gets its
    // backslash.
    if (walk_root_.size() == 2)
      walk_root_ += kBackslash;
    parent_match = SearchListedFolder();
  } else {
    parent_match = SearchCatalogFolder(*folder);
  }
  status_->SetStatusLabelText(std::string());
  // The look-in folder has no enclosing walk to visit it, so a parent-of match directly inside it
  // is reported here. A cancelled walk returns null and reports nothing.
  if (parent_match) {
    const FileKYV record(folder->Get());
    Report(FilePath(folder->GetParentPath()), record, *parent_match, folder.get());
  }
}

const FileTreeFilter* FileTreeFilterSearch::SearchCatalogFolder(KYVConstIterator& folder) {
  const FileTreeFilter* parent_match = nullptr;
  for (KYVConstIteratorPtr child = folder.GetChildren(find_); child->IsValid(); child->Next()) {
    if (status_->IsCancelled())
      return nullptr;
    const FileKYV record(child->Get());
    const FileTreeFilter* inner = nullptr;
    if (include_subfolders_ && !record.HasFlags(KYV::kValue)) {
      // The inside is walked before the folder itself is visited, because a parent-of match found
      // there decides the folder's filter.
      inner = SearchCatalogFolder(*child);
      if (status_->IsCancelled())
        return nullptr;
    }
    if (Visit(FilePath(child->GetParentPath()), record, inner, child.get(), parent_match))
      break;
  }
  return parent_match;
}

const FileTreeFilter* FileTreeFilterSearch::SearchListedFolder() {
  std::unique_ptr<FileList> list;
  // Each level lists into its own clone; a shared list would be overwritten by the recursion while
  // its entries are still being read.
  if (!file_list_->Clone(list) || !list)
    return nullptr;
  ListStatus listing(StatusPtr(new Status(0, 100)));
  // A folder that cannot be listed yields no match, and the walk above it goes on.
  if (!list->LoadChain(listing, current_path_))
    return nullptr;
  const FileTreeFilter* parent_match = nullptr;
  for (const FileKYV& record : list->GetEntries()) {
    // The catalog walk passes this test to GetChildren; here it is applied by hand. A folder that
    // fails it is not entered either, so its whole subtree is skipped.
    if (!find_->Matches(record))
      continue;
    if (status_->IsCancelled())
      return nullptr;
    const FileTreeFilter* inner = nullptr;
    if (include_subfolders_ && !record.HasFlags(KYV::kValue)) {
      {
        // The path is extended only within this block, since Visit below needs the containing
        // folder. A folder that Enters refuses is still visited itself.
        ScopedPathComponent below(current_path_, record.GetName());
        if (linked_folders_->Enters(current_path_.GetString(), walk_root_))
          inner = SearchListedFolder();
      }
      if (status_->IsCancelled())
        return nullptr;
    }
    if (Visit(current_path_, record, inner, nullptr, parent_match))
      break;
  }
  return parent_match;
}

// If "docs" holds a file matched by a parent-of filter, the walk of "docs" returns that filter as
// `inner`. Visiting "docs" then reports the folder with it, and clearing `parent_of` keeps the
// match from climbing a further level.
bool FileTreeFilterSearch::Visit(const FilePath& folder,
                                 const FileKYV& record,
                                 const FileTreeFilter* inner,
                                 KYVConstIterator* entry,
                                 const FileTreeFilter*& parent_match) {
  const FileTreeFilter* filter = FindFirstMatchingFilter(folder, record);
  bool parent_of = filter && filter->GetUseParentFolder();
  // A parent-of match inside a folder stands for the folder, unless the folder itself is
  // excluded.
  if (inner && (!filter || !filter->IsExclusive())) {
    filter = inner;
    parent_of = false;
  }
  if (!filter)
    return false;
  if (!parent_of) {
    Report(folder, record, *filter, entry);
    return false;
  }
  // A later parent-of match replaces an earlier one until an exclusive one is taken. That one
  // settles the folder, so the walk of its remaining entries stops.
  if (!parent_match || !parent_match->IsExclusive()) {
    parent_match = filter;
    return parent_match->IsExclusive();
  }
  return false;
}

const FileTreeFilter* FileTreeFilterSearch::FindFirstMatchingFilter(const FilePath& folder,
                                                                    const FileKYV& record) const {
  for (const FileTreeFilterPtr& filter : group_.GetFilters()) {
    if (filter->Matches(folder, record))
      return filter.get();
  }
  return nullptr;
}

void FileTreeFilterSearch::Report(const FilePath& folder,
                                  const FileKYV& record,
                                  const FileTreeFilter& filter,
                                  KYVConstIterator* entry) {
  // Exclusive matches never reach the call-back; they take effect only as flags in mark mode.
  if (call_back_ && !filter.IsExclusive() && !record.HasFlags(KYV::kExcluded)) {
    // A bare drive is reported as its root folder.
    FilePath shown(folder);
    if (shown.GetString().size() == 2)
      shown = FilePath(shown.GetString() + kBackslash);
    call_back_->OnFileFound(shown.GetString(), record);
  }
  if (!mark_)
    return;
  // The listing walk has no iterator to pass, so the entry is looked up by folder and record.
  KYVChangeIteratorPtr change =
      entry ? entry->GetChangeIterator() : catalog_->Change(folder, record);
  if (change && change->IsValid())
    change->SetFlagsOfTree(filter.IsExclusive() ? KYV::kExcluded : KYV::kSelected, true,
                           KYVFindPtr());
}

void FileTreeFilterSearch::Complete() {
  // The caller may destroy the search as soon as the completion is notified: nothing of it is
  // touched afterwards.
  const StatusPtr status = std::move(status_);
  // The completion is copied to a local and the members are reset first, so the steps after this
  // use locals alone.
  NetworkCommand completion(completion_);
  completion_ = NetworkCommand();
  call_back_ = nullptr;
  // Finishing comes before notifying, so a caller woken by the completion finds the status already
  // finished.
  status->SetFinished(true);
  if (completion.IsValid())
    completion.Notify(win::LONG_PTR{0});
}

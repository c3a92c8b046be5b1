// The file storer's answers to the file questions of scripts and undo: existence, exclusion,
// missing levels, deletion and named enumerations.
#include <optional>

#include "engine/executor/executor_logs.h"
#include "engine/files/file_failure_reports.h"
#include "engine/files/file_storer.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/errors/system_error.h"

namespace {

bool HasWildCard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

bool IsFolder(const FolderIterator::Results& item) {
  return item.GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY;
}

// A path that names no more than a root ("C:", "C:\\", "\\\\server"), or nothing.
bool IsRoot(const FilePath& path) {
  // This test also ends the climb towards the parents in CountMissingLevels and Delete.
  return path.GetString().size() <= path.GetRootLength() + 1;
}

bool IsEmptyFolder(const FilePath& folder) {
  return !FolderIterator(folder).IsValid();
}

}  // namespace

bool FileStorer::Exists(const std::string& name, bool catalog_side, int kind) {
  // Stays empty until the chosen side finds a match, so finding nothing is told apart from an item
  // whose attributes are 0.
  std::optional<win::DWORD> attributes;
  if (catalog_side) {
    if (!SetCatalogPath(name, kind))
      return false;
    KYVConstIteratorPtr match = FindInFolder(GetPath(), kind);
    if (match && match->IsValid())
      attributes = FileKYV(match->Get()).GetAttributes();
  } else {
    if (GetStorage().IsOpenForReading())
      GetStorage().Flush();
    if (!ResolvePath(name, kind, false))
      return false;
    FolderIterator found(GetPath(), false, nullptr, true,
                         FolderIterator::Filter(new MustBeFind(kind, false)));
    if (found.IsValid())
      attributes = found->GetFindData().dwFileAttributes;
  }
  if (!attributes)
    return false;
  // Tests the kind again on what was found. Resolving a bare root has changed kind to kEitherKind
  // by now, so "C:" asked for as a folder is true as soon as the root has one entry.
  const bool folder = *attributes & win::FILE_ATTRIBUTE_DIRECTORY;
  if (kind == kFileKind)
    return !folder;
  if (kind == kFolderKind)
    return folder;
  return true;
}

int FileStorer::CountMissingLevels(const std::string& path) {
  const FilePath given(path);
  if (IsRoot(given) || Exists(path, false, kEitherKind))
    return 0;
  // Climbs until a level exists or a root is reached. If "C:\top" exists but "C:\top\sub" does
  // not, "C:\top\sub\leaf" counts leaf and sub and gives 2.
  return 1 + CountMissingLevels(given.GetParent().GetString());
}

bool FileStorer::IsExcluded(const std::string& name) {
  int kind = kEitherKind;
  // SetCatalogPath replaces the storer's path, so a wild-card name is turned away before that
  // happens.
  if (HasWildCard(name) || !SetCatalogPath(name, kind))
    return false;
  for (KYVConstIteratorPtr match = FindInFolder(GetPath(), kEitherKind); match && match->IsValid();
       match->Next()) {
    if (match->Get().HasFlags(KYV::kPresent | KYV::kExcluded))
      return true;
  }
  return false;
}

bool FileStorer::Delete(const std::string& name, int kind, bool only_empty_folders, int levels) {
  // Keeps the name as given, because path_ may become a pattern and the parent is needed after the
  // loop.
  const FilePath kept(name);
  if (!ResolvePath(name, kind, false))
    return false;
  bool deleted = false;
  FolderIterator::Filter filter(new MustBeFind(kind, false));
  for (FolderIterator match(GetPath(), false, nullptr, true, filter); match.IsValid(); ++match) {
    current_item_ = *match;
    // One folder that still holds something ends the call, and matches deleted before it stay
    // deleted.
    if (only_empty_folders && IsFolder(current_item_) &&
        !IsEmptyFolder(current_item_.GetFilePath()))
      return false;
    if (!DeleteCurrentItem())
      return false;
    deleted = true;
  }
  // The walk up never reaches a drive or share root: a root stands for all its entries.
  const FilePath parent = kept.GetParent();
  // With levels 3, "C:\top\sub\f.txt" is deleted first, then "C:\top\sub" with levels 2 and
  // "C:\top" with levels 1, each folder only if empty. The result is that of the last folder
  // tried.
  if (levels >= 2 && kept.GetDepth() + 1 >= levels - 1 && !IsRoot(parent))
    return Delete(parent.GetString(), kFolderKind, true, levels - 1);
  return deleted;
}

bool FileStorer::DeleteCurrentItem() {
  // A copy, since the recursion below replaces current_item_ with each child.
  const FolderIterator::Results item = current_item_;
  const std::string path = item.GetFilePath().GetString();
  ExecutorLogs::WriteDebug("Deleting \"" + path + "\"", 2);
  // Windows refuses to delete a read-only file, so the attributes are cleared first. If even that
  // fails, the item is left alone.
  if (!win::SetFileAttributes(path.c_str(), win::FILE_ATTRIBUTE_NORMAL)) {
    ExecutorLogs::WriteDebug(win::GetLastError() == win::ERROR_ACCESS_DENIED
                                 ? "delete failed with security"
                                 : "delete failed",
                             3);
    return false;
  }
  bool removed = false;
  // A linked folder (Wine links a user's Documents to the home folder) goes as a link: what it
  // leads to is not the deleted folder's.
  const bool linked = item.GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT;
  if (IsFolder(item)) {
    // RemoveDirectory needs an empty folder, so the contents go first and the first failure among
    // them stops the deletion. For a link the loop is skipped and RemoveDirectory takes away the
    // link itself.
    for (FolderIterator inside(item.GetFilePath()); !linked && inside.IsValid(); ++inside) {
      current_item_ = *inside;
      if (!DeleteCurrentItem())
        return false;
    }
    removed = win::RemoveDirectory(path.c_str());
  } else {
    removed = win::DeleteFile(path.c_str());
  }
  if (!removed)
    LogFileMessage(item.GetFilePath(), SystemError(win::GetLastError()).Message(), 0, 3);
  return removed;
}

bool FileStorer::BeginEnumeration(const std::string& handle,
                                  const std::string& path,
                                  bool catalog_side) {
  if (enumerations_.contains(handle))
    return false;
  // Only notes the request. Nothing is looked up until the first NextEnumeration, so a path that
  // does not exist is not reported here.
  auto state = std::make_unique<EnumerationState>();
  state->path = path;
  state->catalog_side = catalog_side;
  enumerations_.emplace(handle, std::move(state));
  return true;
}

bool FileStorer::NextEnumeration(const std::string& handle, std::string& name, int kind) {
  auto found = enumerations_.find(handle);
  if (found == enumerations_.end())
    return false;
  EnumerationState& state = *found->second;
  bool more = false;
  switch (state.mode) {
    case EnumerationState::kNotStarted:
      more = StartEnumeration(state, name, kind);
      break;
    case EnumerationState::kSearching:
      // A request for another kind returns before the search moves, so the handle keeps its place
      // and can go on with the right kind.
      if (kind != state.kind)
        return false;
      ++*state.search;
      more = state.search->IsValid();
      if (more)
        name = (*state.search)->GetFileName();
      break;
    case EnumerationState::kWalkingCatalog:
      if (kind != state.kind)
        return false;
      state.cursor->Next();
      more = state.cursor->IsValid();
      if (more)
        name = state.cursor->Get().GetName();
      break;
  }
  // Covers a first request that finds nothing as well as a walk that has ended. Erasing destroys
  // the state, so the reference to it must not be used afterwards.
  if (!more) {
    enumerations_.erase(found);
    name.clear();
  }
  return more;
}

bool FileStorer::StartEnumeration(EnumerationState& state, std::string& name, int kind) {
  // Works through the storer's own path_ and replaces what was there. Once started, the walk keeps
  // its position in the state, so later changes to path_ do not disturb it.
  SetPath(state.path);
  // A plain folder name means its contents: "C:\Temp" becomes "C:\Temp\*". A bare root already got
  // its "*" from SetPath.
  if (!HasWildCard(GetPath().GetString()))
    path_.Append("*");
  if (state.catalog_side) {
    KYVConstIteratorPtr cursor = FindInFolder(GetPath(), kind);
    if (!cursor || !cursor->IsValid())
      return false;
    name = cursor->Get().GetName();
    state.cursor = cursor;
    state.mode = EnumerationState::kWalkingCatalog;
  } else {
    auto search = std::make_unique<FolderIterator>(
        GetPath(), false, nullptr, true, FolderIterator::Filter(new MustBeFind(kind, false)));
    if (!search->IsValid())
      return false;
    name = (*search)->GetFileName();
    state.search = std::move(search);
    state.mode = EnumerationState::kSearching;
  }
  // Fixed only once a first name was found. After a failure the caller drops the whole state.
  state.kind = kind;
  return true;
}

void FileStorer::EndAllEnumerations() {
  // Destroys the states with their searches and cursors, so every handle can be begun again, even
  // one that was halfway.
  enumerations_.clear();
}

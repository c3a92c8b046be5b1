/*
 * Lists a file catalog below the parent path, or fills one from the entries that are read. Both
 * directions serialize the tree parameters first, since the parent path and the parent-data-only
 * choice decide what follows. The Get class finds an existing node and writes it or its children;
 * the Set class makes the node when needed and reads into it. The catalog is the shared state and
 * must be set before the entries are serialized.
 */
#include "engine/request/tree/file_tree_parameter_info.h"

#include <string>

#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/xml/xml_archive.h"

namespace {

// The root a catalog gets when it has none: a present folder.
constexpr std::uint32_t kRootFlags = 0x0D040000;
constexpr char kRootName[] = "<root>";

// ParentPath as the catalog names it: without one trailing '\'.
std::string CatalogPath(const std::string& path) {
  // "C:\Data\" becomes "C:\Data" and "C:\" becomes "C:"; just one backslash is removed.
  if (!path.empty() && path.back() == '\\')
    return path.substr(0, path.size() - 1);
  return path;
}

// Never returns, so the callers may use their iterator right after the validity check.
[[noreturn]] void RefuseNode(XMLArchive& archive) {
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                            win::ERROR_INVALID_PARAMETER);
}

}  // namespace

FileTreeParameterInfo::FileTreeParameterInfo() = default;

FileTreeParameterInfo::~FileTreeParameterInfo() = default;

void FileTreeParameterInfo::SetCatalog(const FileCatalogPtr& catalog) {
  catalog_ = catalog;
  // With a root made here, an empty parent path leads to a valid node even in a new catalog,
  // instead of being refused.
  if (catalog_ && !catalog_->GetRootIterator()->IsValid())
    catalog_->Create(
        FileKYV(kRootName, kRootFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute));
}

KYVConstIteratorPtr FileTreeParameterInfo::FindNode(bool expand) const {
  const std::string path = CatalogPath(GetParentPath());
  if (path.empty())
    return catalog_->GetRootIterator();
  // The lookup with 0 goes first and wins; the one with 1 runs only when it finds nothing.
  KYVConstIteratorPtr folder = catalog_->Find(FilePath(path), 0, expand, false);
  if (folder->IsValid())
    return folder;
  return catalog_->Find(FilePath(path), 1, expand, false);
}

void GetFileTreeParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  if (archive.IsLoading())
    return;
  XMLArchive::KeepSameNamed keep(archive);
  // A tree of the selected entries only is never read from the storage.
  KYVConstIteratorPtr node = FindNode(!IsSelectedOnly());
  if (!node->IsValid())
    RefuseNode(archive);
  if (IsParentDataOnly()) {
    FileKYV entry(node->Get());
    entry.SerializeXML(archive, FilePath(node->GetParentPath().GetString()), this);
    return;
  }
  GetCatalog()->SerializeXML(archive, node, *this, GetFind());
  // A cancelled listing is answered as cancelled, not as if it were the whole tree.
  if (IsCancelled())
    SetErrorInfo(ParameterErrorInfo(SystemError(win::ERROR_CANCELLED)));
}

SetFileTreeParameterInfo::SetFileTreeParameterInfo(const FileCatalogPtr& catalog) {
  SetCatalog(catalog);
}

void SetFileTreeParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  if (archive.IsStoring())
    return;
  XMLArchive::KeepSameNamed keep(archive);
  const FilePath path(CatalogPath(GetParentPath()));
  const FileCatalogPtr& catalog = GetCatalog();
  // An empty path keeps the root as the node; otherwise the node is replaced by the container made
  // below.
  KYVConstIteratorPtr node = catalog->GetRootIterator();
  if (!path.GetString().empty()) {
    const std::string name = path.GetLastComponent();
    KYVChangeIteratorPtr made =
        catalog->Change(path.GetParent(), catalog->MakeContainerEntry(name));
    if (!made->IsValid())
      RefuseNode(archive);
    node = made->GetConstIterator();
  }
  if (!IsParentDataOnly()) {
    catalog->SerializeXML(archive, node, *this, KYVFindPtr());
    return;
  }
  FileKYV entry(std::string(), KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
  entry.SerializeXML(archive, path.GetParent());
  // Remembered from the entry as read and set on the stored one afterwards, true or false, so that
  // a deselection reaches the catalog as surely as a selection, whatever flags Change leaves
  // there.
  const bool selected = entry.HasFlags(KYV::kSelected);
  KYVChangeIteratorPtr read = catalog->Change(path.GetParent(), entry);
  if (!read->IsValid())
    RefuseNode(archive);
  read->Get().SetFlags(KYV::kSelected, selected);
}

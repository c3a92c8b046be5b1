/*
 * Holds a tree of files and folders, refuses to open one with unsafe names, and moves it to and
 * from XML. Writing and reading mirror each other: each entry is a FileTree element, and a folder
 * also has a SubTree element for its children. The presence of SubTree, even empty, is what tells
 * a folder from a file on reading. Special folders are found by walking the same tree.
 */
#include "engine/storage/file_catalog.h"

#include "engine/request/tree_parameter_info.h"
#include "engine/storage/entry_names.h"
#include "engine/storage/special_folders.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr std::uint32_t kFolderFlags = KYV::kPresent;

constexpr char kFileTreeElement[] = "FileTree";
constexpr char kSubTreeElement[] = "SubTree";

}  // namespace

FileCatalog::FileCatalog(std::unique_ptr<FileList> list, bool writable)
    : TKYVCatalogImpl(std::move(list), writable) {}

bool FileCatalog::Open() {
  if (!TKYVCatalogImpl::Open())
    return false;
  // The names can be checked only once the base class has opened the store, so a refusal has to
  // close it again.
  if (!HasSafeNames()) {
    Close();
    LogUnsound();
    return false;
  }
  return true;
}

FileKYV FileCatalog::MakeContainerEntry(const std::string& name) const {
  return FileKYV(name, kFolderFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
}

FileKYV FileCatalog::MakeKeyEntry(const std::string& name, std::uint32_t flags) const {
  // The title given as the name keeps the key from being re-cased: only names are compared.
  return FileKYV(name, flags & KYV::kValue, FileKYV::kFolder, FileKYV::kDirectoryAttribute, name);
}

FileKYV FileCatalog::MakeEmptyEntry() const {
  return FileKYV(std::string(), kFolderFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
}

FilePath FileCatalog::NormalizePath(const Path& path) const {
  std::string text = path.GetString();
  // Drops one trailing backslash, so that "C:\" becomes "C:", the form in which drives are named
  // in the tree.
  if (!text.empty() && text.back() == '\\')
    text.pop_back();
  return FilePath(text);
}

bool FileCatalog::HasSafeNames() {
  // Made without expansion, so the check covers the stored entries and does not list the disk.
  KYVConstIteratorPtr top = MakeConst(GetStore().GetRoot(), false)->GetChildren();
  for (; top->IsValid(); top->Next()) {
    if (!IsSafeFileEntryName(top->Get().GetName(), true))
      return false;
    KYVWalkIteratorPtr walk = top->GetWalkIterator(KYVFindPtr());
    // The walk starts on the top entry itself, already checked by the top-level rule; the first
    // Next skips it, since "C:" would fail the rule for lower names on its colon.
    for (walk->Next(); walk->IsValid(); walk->Next()) {
      if (!IsSafeFileEntryName(walk->Get().GetName(), false))
        return false;
    }
  }
  return true;
}

// Loading ignores `parameters` and `find`: the archive's contents alone decide what is read.
void FileCatalog::SerializeXML(XMLArchive& archive,
                               const KYVConstIteratorPtr& folder,
                               const TreeParameterInfo& parameters,
                               const KYVFindPtr& find) {
  if (!archive.IsStoring()) {
    ReadTree(archive, folder);
    return;
  }
  // Every child is an element of the same name.
  const bool replace = archive.GetReplaceSameNamed();
  archive.SetReplaceSameNamed(false);
  WriteTree(archive, folder, parameters, find);
  archive.SetReplaceSameNamed(replace);
}

void FileCatalog::WriteTree(XMLArchive& archive,
                            const KYVConstIteratorPtr& folder,
                            const TreeParameterInfo& parameters,
                            const KYVFindPtr& find) {
  // An iterator of another kind has no cursor into this store, so nothing is written for it.
  auto* own = dynamic_cast<ConstIterator*>(folder.get());
  if (!own || !own->IsValid())
    return;
  // A tree of the selected entries only is never read from the disk.
  const bool expand = !parameters.IsSelectedOnly();
  KYVConstIteratorPtr entry = MakeConst(own->GetCursor().GetPosition(), expand);
  // Clearing the expanded mark and unloading the children makes GetChildren list the folder anew.
  // This is done only when expansion is on, as otherwise nothing would bring the children back.
  if (expand && parameters.IsRefresh()) {
    entry->GetChangeIterator()->Get().SetFlags(KYV::kExpanded, false);
    entry->Unload();
  }
  const FilePath parent(entry->GetPath().GetString());
  for (KYVConstIteratorPtr child = entry->GetChildren(); child->IsValid(); child->Next()) {
    // Tested before an element is begun, and callers still end theirs, so a cancelled tree keeps
    // its elements balanced.
    if (parameters.IsCancelled())
      return;
    if (find && !child->ContainsPresent(find))
      continue;
    FileKYV item(child->Get());
    archive.BeginElement(kFileTreeElement);
    item.SerializeXML(archive, parent, &parameters);
    // Written for each folder even when the walk is not recursive, because ReadTree would take a
    // folder without it for a file.
    if (!(item.GetFlags() & KYV::kValue)) {
      archive.BeginElement(kSubTreeElement);
      if (parameters.IsRecursive())
        WriteTree(archive, child->Clone(), parameters, find);
      archive.EndElement();
    }
    archive.EndElement();
  }
}

void FileCatalog::ReadTree(XMLArchive& archive, const KYVConstIteratorPtr& folder) {
  const FilePath parent(folder->GetPath().GetString());
  while (archive.CurrentName() == kFileTreeElement) {
    archive.BeginElement(kFileTreeElement);
    FileKYV item(std::string(), kFolderFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
    item.SerializeXML(archive, parent);
    const bool selected = (item.GetFlags() & KYV::kSelected) != 0;
    const bool folder_element = archive.CurrentName() == kSubTreeElement;
    // Set before Change, which needs to know whether it is given a file or a folder.
    if (!folder_element)
      item.SetFlags(KYV::kValue, true);
    KYVChangeIteratorPtr change = Change(parent, item);
    // Set on the stored entry in both directions, so an unselected item also clears the mark
    // there.
    if (change->IsValid())
      change->Get().SetFlags(KYV::kSelected, selected);
    if (folder_element) {
      archive.BeginElement(kSubTreeElement);
      // When the entry could not be made its children are skipped, but the element is still begun
      // and ended so that reading goes on at the next sibling.
      if (change->IsValid())
        ReadTree(archive, change->GetConstIterator());
      archive.EndElement();
    }
    archive.EndElement();
  }
}

// Finds the entry whose special-folder name carries both the number and the key; the result is a
// null pointer when there is none.
KYVConstIteratorPtr FileCatalog::FindSpecialFolder(int folder_number, const std::string& key) {
  const std::string container = MakeSpecialFolderPath(key);
  KYVWalkIteratorPtr walk = GetRootIterator()->GetWalkIterator(KYVFindPtr());
  while (walk->IsValid()) {
    const auto& entry = static_cast<const FileKYV&>(walk->Get());
    if (entry.GetName() == container) {
      KYVConstIteratorPtr below = walk->GetConstIterator();
      if (below->HasChildren()) {
        // Restarts the walk at the container to search below it. The Next steps off the container,
        // which would otherwise match again and restart the walk forever.
        walk = below->GetWalkIterator(KYVFindPtr());
        walk->Next();
        continue;
      }
    }
    // The flag is tested first, because the special-folder name is meaningful only on entries that
    // have one.
    if ((entry.GetFlags() & FileKYV::kHasSpecialFolderName) &&
        GetSpecialFolderIndex(entry.GetSpecialFolderName()) == folder_number &&
        GetSpecialFolderName(entry.GetSpecialFolderName()) == key) {
      return walk->GetConstIterator();
    }
    walk->Next();
  }
  return KYVConstIteratorPtr();
}

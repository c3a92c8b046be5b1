#include "engine/storage/file_catalog.h"

namespace {

constexpr std::uint32_t kFolderFlags = KYV::kPresent;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSafeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

bool IsSafeTopLevelName(const std::string& name) {
  if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':')
    return true;
  return name.size() > 2 && name.starts_with("\\\\") && IsSafeName(name.substr(2));
}

}  // namespace

FileCatalog::FileCatalog(std::unique_ptr<FileList> list, bool writable)
    : TKYVCatalogImpl(std::move(list), writable) {}

bool FileCatalog::Open() {
  if (!TKYVCatalogImpl::Open())
    return false;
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
  if (!text.empty() && text.back() == '\\')
    text.pop_back();
  return FilePath(text);
}

bool FileCatalog::HasSafeNames() {
  KYVConstIteratorPtr top = MakeConst(GetStore().GetRoot(), false)->GetChildren();
  for (; top->IsValid(); top->Next()) {
    if (!IsSafeTopLevelName(top->Get().GetName()))
      return false;
    KYVWalkIteratorPtr walk = top->GetWalkIterator(KYVFindPtr());
    for (walk->Next(); walk->IsValid(); walk->Next()) {
      if (!IsSafeName(walk->Get().GetName()))
        return false;
    }
  }
  return true;
}

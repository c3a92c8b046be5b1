// The catalog of drives, folders, files and special folders of one machine or one KYV file. A
// catalog with a file list belongs to a live machine and lists folders on demand.
#ifndef ENGINE_STORAGE_FILE_CATALOG_H_
#define ENGINE_STORAGE_FILE_CATALOG_H_

#include <memory>
#include <string>

#include "engine/storage/file_kyv.h"
#include "engine/storage/file_list.h"
#include "engine/storage/kyv_catalog_impl.h"
#include "shared/paths/file_path.h"

class TreeParameterInfo;
class XMLArchive;

class FileCatalog : public TKYVCatalogImpl<FileKYV, FilePath, FileList> {
 public:
  FileCatalog(std::unique_ptr<FileList> list, bool writable);

  int GetKind() const override { return kFileCatalog; }
  // Also throws mfc::CArchiveException (bad index) for a saved catalog whose names would lead a
  // path out of its place: a top-level name that is no drive ("C:") or network root
  // ("\\name"), or a name below it that is empty, "." or "..", or holds '\', '/' or ':'.
  bool Open() override;

  FileKYV MakeContainerEntry(const std::string& name) const override;
  FileKYV MakeKeyEntry(const std::string& name, std::uint32_t flags) const override;
  FileKYV MakeEmptyEntry() const override;
  // One trailing '\' removed.
  FilePath NormalizePath(const Path& path) const override;

  // The children of `folder` as "FileTree" elements, each holding the entry's own elements and,
  // for a folder, a "SubTree" element with its children (empty without "Recurse"). Writing takes
  // only children that hold a present entry accepted by `find` (every child without one) and
  // never reads the disk for "SelectedOnly". Reading adds or updates each element's entry below
  // `folder` (a file when no "SubTree" follows) and takes its selection.
  void SerializeXML(XMLArchive& archive,
                    const KYVConstIteratorPtr& folder,
                    const TreeParameterInfo& parameters,
                    const KYVFindPtr& find);
  // The entry of special folder `key` of profile `folder_number` ("3?Personal"), searched below
  // the entry "\\SpecialFolder?<key>" when the catalog has one; null when there is none.
  KYVConstIteratorPtr FindSpecialFolder(int folder_number, const std::string& key);

 private:
  bool HasSafeNames();
  void WriteTree(XMLArchive& archive,
                 const KYVConstIteratorPtr& folder,
                 const TreeParameterInfo& parameters,
                 const KYVFindPtr& find);
  void ReadTree(XMLArchive& archive, const KYVConstIteratorPtr& folder);
};

#endif  // ENGINE_STORAGE_FILE_CATALOG_H_

// The parameters of the file and folder tree requests: the tree parameters, the file catalog that
// is listed or filled, and the find that chooses the listed entries. A Get writes the entries
// below ParentPath, reading folders from the storage as it goes; a Set reads the wizard's
// selection into a private catalog.
#ifndef ENGINE_REQUEST_TREE_FILE_TREE_PARAMETER_INFO_H_
#define ENGINE_REQUEST_TREE_FILE_TREE_PARAMETER_INFO_H_

#include "engine/request/tree_parameter_info.h"
#include "engine/storage/kyv_catalog.h"
#include "engine/storage/storage.h"

class FileTreeParameterInfo : public TreeParameterInfo {
 public:
  FileTreeParameterInfo();
  ~FileTreeParameterInfo() override;

  const FileCatalogPtr& GetCatalog() const { return catalog_; }
  // Also gives a catalog without a root its "<root>" folder.
  void SetCatalog(const FileCatalogPtr& catalog);
  const KYVFindPtr& GetFind() const { return find_; }
  void SetFind(const KYVFindPtr& find) { find_ = find; }

  // The catalog's entry at ParentPath (its root for an empty one, a trailing '\' ignored); not
  // valid when there is none. With `expand`, folders on the way are read from the storage.
  KYVConstIteratorPtr FindNode(bool expand) const;

 private:
  FileCatalogPtr catalog_;
  KYVFindPtr find_;
};

class GetFileTreeParameterInfo : public FileTreeParameterInfo {
 public:
  // Reading: the tree parameters. Writing: "ParentPath", then the node's own entry
  // (ParentDataOnly) or its children as "FileTree" elements. A node that does not exist cannot
  // be written: XMLArchiveException code 9 with error 87. A listing cancelled on the way has the
  // error 1223.
  void Serialize(XMLArchive& archive) override;
};

class SetFileTreeParameterInfo : public FileTreeParameterInfo {
 public:
  explicit SetFileTreeParameterInfo(const FileCatalogPtr& catalog);

  // Reading: the tree parameters, then one entry into the node at ParentPath (ParentDataOnly) or
  // "FileTree" elements below it; the node and the folders above it are made in the catalog as
  // needed. Writing: "ParentPath".
  void Serialize(XMLArchive& archive) override;
};

#endif  // ENGINE_REQUEST_TREE_FILE_TREE_PARAMETER_INFO_H_

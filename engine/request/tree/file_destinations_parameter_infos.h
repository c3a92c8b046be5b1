// The parameters of the file destination requests: where the selected folders of the file
// catalog and the files of each filter land, in the destination's path map. "ParentPath" picks
// the level: empty is the root (the "Search Filters" node, then the catalog's top folders),
// "Search Filters" the filters, any other text a folder of the catalog.
#ifndef ENGINE_REQUEST_TREE_FILE_DESTINATIONS_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_TREE_FILE_DESTINATIONS_PARAMETER_INFOS_H_

#include <string>

#include "engine/accounts/path_map.h"
#include "engine/request/tree/file_tree_parameter_info.h"

class FileTreeFilterList;

class FileDestinationsParameterInfo : public FileTreeParameterInfo {
 public:
  void SetPathMap(const PathMapPtr& path_map) { path_map_ = path_map; }

  // The name of the level that holds the filters: engine text "Search Filters".
  static const std::string& GetSearchFiltersName();
  // A folder's source path: `name` below `parent`, a bare drive such as C: with its "\".
  static std::string JoinSourcePath(const std::string& parent, const std::string& name);

 protected:
  PathMapPtr path_map_;
};

class GetFileDestinationsParameterInfo : public FileDestinationsParameterInfo {
 public:
  // Reading: the tree parameters. Writing: "ParentPath", then one "PathMapping" per entry of the
  // level with its destination folder and sub-path option. A ParentPath naming no entry of the
  // catalog fails the writing.
  void Serialize(XMLArchive& archive) override;

  // Not owned.
  void SetFilterList(FileTreeFilterList* filters) { filters_ = filters; }

 private:
  void WriteFilterNode(XMLArchive& archive);
  void WriteFilters(XMLArchive& archive);
  // The selected folders below the catalog entry `node`, whose source path is `parent`.
  void WriteFolders(XMLArchive& archive,
                    const KYVConstIteratorPtr& node,
                    const std::string& parent);
  // Whether a folder below `node` is listed.
  bool HasListedFolders(const KYVConstIteratorPtr& node);

  FileTreeFilterList* filters_ = nullptr;
};

class SetFileDestinationsParameterInfo : public FileDestinationsParameterInfo {
 public:
  explicit SetFileDestinationsParameterInfo(const PathMapPtr& path_map) { SetPathMap(path_map); }

  // Reading only: the tree parameters, then the level's entries, each applied to the path map as
  // it is read. At the root only folder entries are read. An entry that cannot be read fails the
  // reading; the entries before it stay applied.
  void Serialize(XMLArchive& archive) override;

 private:
  void ReadFilters(XMLArchive& archive);
  void ReadFolders(XMLArchive& archive, const std::string& parent);
  // The user's own destination of the folder at `source`: set, changed, or dropped when empty.
  void SetFolderDestination(const std::string& source,
                            const std::string& destination,
                            bool sub_path_option);
  // With the sub-path option the destinations chosen below the folder move along with it.
  void MoveCoveredFolders(const std::string& source, bool sub_path_option);
};

#endif  // ENGINE_REQUEST_TREE_FILE_DESTINATIONS_PARAMETER_INFOS_H_

// The filter search: applies the selected file-tree filters to a file catalog on a worker thread.
// In report mode every selected file or folder goes to a call-back; in mark mode every selected
// entry of the catalog, with its subtree, is flagged selected (or excluded, for an exclusive
// filter). Filters are searched in groups of look-in folders, each group in one walk.
#ifndef ENGINE_FILES_FILE_TREE_FILTER_SEARCH_H_
#define ENGINE_FILES_FILE_TREE_FILTER_SEARCH_H_

#include <memory>
#include <string>

#include "engine/files/file_tree_filter_list.h"
#include "engine/files/linked_shell_folders.h"
#include "engine/network/network_command.h"
#include "engine/storage/kyv_catalog.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

class DocumentTypeList;
class FileKYV;
class FileList;
class FileTreeFilterSearchCallBack;
class Log;
class PathMap;
class SettingsTree;

// The engine text a search's caller shows while the search runs: "Processing Filters...".
inline constexpr win::UINT kProcessingFiltersString = 9805;

class FileTreeFilterSearch {
 public:
  // The inputs every filter is prepared with; `log` (not owned) may be null.
  FileTreeFilterSearch(const ShareableReferenceCounterPtr<DocumentTypeList>& document_types,
                       const ShareableReferenceCounterPtr<SettingsTree>& applications,
                       const ShareableReferenceCounterPtr<PathMap>& path_map,
                       Log* log);
  FileTreeFilterSearch(const FileTreeFilterSearch&) = delete;
  FileTreeFilterSearch& operator=(const FileTreeFilterSearch&) = delete;
  virtual ~FileTreeFilterSearch();

  // Searches `catalog` with the selected filters of `filters` on a worker thread; at the end the
  // status (a new one when null) is finished and `completion` notified with 0. The call-back (not
  // owned) is called on the worker thread. The search must outlive the thread: the caller waits
  // for the completion before it destroys the search. When the thread cannot start, the status
  // is finished with the error, the completion is notified and false is returned.
  virtual bool Start(const KYVCatalogPtr& catalog,
                     const FileTreeFilterList& filters,
                     FileTreeFilterSearchCallBack* call_back,
                     const StatusPtr& status,
                     const NetworkCommand& completion,
                     bool mark);

 protected:
  // Starts the thread that runs RunThread(this); false (with the thread error set) when it
  // cannot.
  virtual bool BeginThread();
  static win::UINT RunThread(void* search);

 private:
  void Run();
  // The prepared copies of the selected filters; one without a look-in folder becomes one copy
  // per fixed drive of the catalog.
  void PrepareWork();
  void AddDriveCopies(const FileTreeFilterPtr& filter);
  // Moves the next group of look-in folders from the work list into the group list; returns the
  // group's look-in key.
  std::string TakeGroup();
  void LogGroup();
  // The catalog's entry of the look-in folder `key`, or an invalid iterator.
  KYVConstIteratorPtr FindLookInFolder(const std::string& key);
  void SearchGroup(const std::string& key);
  // The walks return the parent-of filter that matched directly inside the folder, or null.
  const FileTreeFilter* SearchCatalogFolder(KYVConstIterator& folder);
  const FileTreeFilter* SearchListedFolder();
  // One entry of a folder being walked, after the walk of its inside found `inner` (a parent-of
  // match directly inside it, or null): reports it, or takes it into `parent_match` for the
  // folder. True when the folder's walk stops (an exclusive parent-of match).
  bool Visit(const FilePath& folder,
             const FileKYV& record,
             const FileTreeFilter* inner,
             KYVConstIterator* entry,
             const FileTreeFilter*& parent_match);
  const FileTreeFilter* FindFirstMatchingFilter(const FilePath& folder,
                                                const FileKYV& record) const;
  void Report(const FilePath& folder,
              const FileKYV& record,
              const FileTreeFilter& filter,
              KYVConstIterator* entry);
  void Complete();

  Log* log_;
  ShareableReferenceCounterPtr<DocumentTypeList> document_types_;
  ShareableReferenceCounterPtr<SettingsTree> applications_;
  ShareableReferenceCounterPtr<PathMap> path_map_;
  KYVCatalogPtr catalog_;
  StatusPtr status_;
  KYVFindPtr find_;
  FileList* file_list_ = nullptr;
  FileTreeFilterSearchCallBack* call_back_ = nullptr;
  bool mark_ = false;
  bool include_subfolders_ = false;
  NetworkCommand completion_;
  FilePath current_path_;
  // The look-in folder of the live machine's walk, as a Windows path, and the links that walk
  // goes into.
  std::string walk_root_;
  std::unique_ptr<LinkedShellFolders> linked_folders_;
  FileTreeFilterList filters_;
  FileTreeFilterList work_;
  FileTreeFilterList group_;
};

#endif  // ENGINE_FILES_FILE_TREE_FILTER_SEARCH_H_

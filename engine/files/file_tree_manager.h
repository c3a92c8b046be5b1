// FileTreeManager: the executor's owner of the file side of a migration. It keeps the file-tree
// filters and the machine's document types, and turns the user's file-tree selection into store
// commands on the source and apply commands on the destination, so that each selected file or
// folder goes through the file storer, the command messages and the undo record like a script's
// own commands. Before a run it counts the steps the run will take.
#ifndef ENGINE_FILES_FILE_TREE_MANAGER_H_
#define ENGINE_FILES_FILE_TREE_MANAGER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/files/document_type_list.h"
#include "engine/files/file_tree_filter_list.h"
#include "engine/files/linked_shell_folders.h"
#include "engine/storage/file_kyv_find.h"
#include "engine/storage/kyv_catalog.h"
#include "shared/process/status.h"

class ExecutorThread;
class FileCatalog;
class FilePath;
class FileRegisterMap;

class FileTreeManager {
 public:
  // The store walk's find: neither entries that are not to be migrated nor excluded ones.
  class StoreFileKYVFind : public FileKYVFind {
   public:
    using FileKYVFind::FileKYVFind;
    bool Matches(const KYV& entry) const override;
    KYVFindPtr Clone() const override;
  };

  // The apply walk's find: no entry that is not to be migrated; with the special-folder rule a
  // special folder exactly when it is selected; other entries only when they can be applied,
  // a selected one with stored data when `data_required`.
  class ApplyFileKYVFind : public FileKYVFind {
   public:
    ApplyFileKYVFind(std::uint32_t attribute_mask, bool data_required, bool special_folder_rule);
    bool Matches(const KYV& entry) const override;
    KYVFindPtr Clone() const override;

   private:
    bool data_required_;
    bool special_folder_rule_;
  };

  explicit FileTreeManager(ExecutorThread* executor);
  FileTreeManager(const FileTreeManager&) = delete;
  FileTreeManager& operator=(const FileTreeManager&) = delete;
  virtual ~FileTreeManager();

  FileTreeFilterList& GetFilterList() { return filters_; }
  // The manager's list becomes a copy of `filters` (sharing their filters).
  void SetFilterList(const FileTreeFilterList& filters) { filters_ = filters; }
  // The engine's document-type list; with `fill`, an empty list is first prepared to its end on
  // the calling thread, reporting to `status`.
  const DocumentTypeListPtr& GetDocumentTypeList(bool fill = false,
                                                 const StatusPtr& status = StatusPtr());

  const StatusPtr& GetStatus() const { return status_; }
  // None puts a new 0..100 status in place; a given one drops its child status.
  void SetStatus(const StatusPtr& status);

  ExecutorThread* GetExecutor() const { return executor_; }
  ShareableReferenceCounterPtr<FileCatalog> GetFileCatalog() const;

  // The store find when the file catalog lists the live machine (a capture), else the apply
  // find.
  KYVFindPtr MakeFind() const;
  KYVFindPtr MakeStoreFind() const;
  KYVFindPtr MakeApplyFind() const;

  // The steps of the store and apply walks: one per selected entry the walk's find accepts,
  // looking for selections only below entries that are not selected. Storing that the
  // database-access component does itself counts one.
  int CountFilesToStore();
  int CountFilesToApply();
  void StoreFileTree(const StatusPtr& status);
  void ApplyFileTree(const StatusPtr& status);

  // Brings the Personal folders of orphan account profiles in line with "Use orphan account
  // profiles?": in a multi-user run with account data they are left out of the walks while the
  // option is off; otherwise the folders are listed again on their next use.
  void UpdateOrphanProfileFolders();

 private:
  // False when the live machine's database-access component copies the files itself.
  bool StoresThroughStorer() const;
  KYVConstIteratorPtr GetRoot() const;
  // Whether the walks of the live machine's catalog go below `path`: not through a link off its
  // drive or back onto it, but into the user's shell folders that Wine links to the home folder
  // (LinkedShellFolders). PrepareWalk reads those folders before a walk.
  bool EntersFolder(const FilePath& path) const;
  void PrepareWalk();
  int CountSelected(const KYVConstIteratorPtr& node, const KYVFindPtr& find);
  int CountSelectedEntries();
  // The store or apply walk over the children of `node`, whose catalog path is `folder`: each
  // selected file, drive or folder is stored or applied, and the walk goes on below the others.
  void WalkTreeItems(const StatusPtr& status,
                     const KYVConstIteratorPtr& node,
                     const FilePath& folder,
                     const KYVFindPtr& find,
                     bool storing);
  void StoreTreeEntry(const StatusPtr& status, const std::string& path, bool folder);
  void ApplyTreeEntry(const StatusPtr& status, const std::string& path, bool folder);
  // Adds the registered server files of `map` found on the live machine to the file catalog.
  bool StoreRegisteredFiles(const StatusPtr& status, const FileRegisterMap& map);

  ExecutorThread* executor_;
  StatusPtr status_;
  FileTreeFilterList filters_;
  DocumentTypeListPtr document_types_;
  // The live machine's linked shell folders during a walk; none for a stored catalog.
  std::unique_ptr<LinkedShellFolders> linked_folders_;
};

#endif  // ENGINE_FILES_FILE_TREE_MANAGER_H_

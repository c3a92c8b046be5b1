// FileTreeManager: the executor's owner of the file side of a migration, among it the file-tree
// filters that select files by name, time, size and attributes, and the machine's document types.
#ifndef ENGINE_FILES_FILE_TREE_MANAGER_H_
#define ENGINE_FILES_FILE_TREE_MANAGER_H_

#include "engine/files/document_type_list.h"
#include "engine/files/file_tree_filter_list.h"

class ExecutorThread;

class FileTreeManager {
 public:
  explicit FileTreeManager(ExecutorThread* executor) : executor_(executor) {}
  FileTreeManager(const FileTreeManager&) = delete;
  FileTreeManager& operator=(const FileTreeManager&) = delete;
  virtual ~FileTreeManager() = default;

  FileTreeFilterList& GetFilterList() { return filters_; }
  // The manager's list becomes a copy of `filters` (sharing their filters).
  void SetFilterList(const FileTreeFilterList& filters) { filters_ = filters; }
  // The engine's document-type list as it is; empty until someone fills it.
  const DocumentTypeListPtr& GetDocumentTypeList() const { return document_types_; }

  ExecutorThread* GetExecutor() const { return executor_; }

 private:
  ExecutorThread* executor_;
  FileTreeFilterList filters_;
  DocumentTypeListPtr document_types_{new DocumentTypeList};
};

#endif  // ENGINE_FILES_FILE_TREE_MANAGER_H_

// Prepares the engine's document-type list before a guided migration: a connected destination
// asks the other engine for the source machine's list; an unconnected destination reads the
// live machine through its database-access client; a side that stores from this machine reads
// its registry unless the live-machine storage can enumerate the registry itself. A list that
// already holds entries is left as it is. Runs on the caller's thread.
#ifndef ENGINE_SETTINGS_INITIALIZE_DOCUMENT_TYPE_LIST_H_
#define ENGINE_SETTINGS_INITIALIZE_DOCUMENT_TYPE_LIST_H_

#include "engine/files/document_type_list.h"
#include "engine/kyvfile/database_access_process.h"

class ExecutorThread;

class InitializeDocumentTypeList : public DatabaseAccessProcess {
 public:
  InitializeDocumentTypeList(const StatusPtr& status,
                             ExecutorThread& executor,
                             const DocumentTypeListPtr& list);
  ~InitializeDocumentTypeList() override;

  // True when the status holds no error; the status ends finished.
  bool Execute() override;

 private:
  void Request(const StatusPtr& status);

  ExecutorThread& executor_;
  DocumentTypeListPtr list_;
};

#endif  // ENGINE_SETTINGS_INITIALIZE_DOCUMENT_TYPE_LIST_H_

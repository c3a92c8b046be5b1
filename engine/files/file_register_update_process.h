// Fills a file register map from where the executor's side says: the other engine when a
// connected destination asks for the source machine's map, the live machine (through its
// database-access client) for an unconnected destination, or the registry of this machine when
// storing from it into a file. Its steps run in turn on the caller's thread.
#ifndef ENGINE_FILES_FILE_REGISTER_UPDATE_PROCESS_H_
#define ENGINE_FILES_FILE_REGISTER_UPDATE_PROCESS_H_

#include "engine/kyvfile/database_access_process.h"

class ExecutorThread;
class QuorFileRegisterMap;

class FileRegisterUpdateProcess : public DatabaseAccessProcess {
 public:
  // On the executor's current storage; the map is the caller's. With no status a private one
  // is made.
  FileRegisterUpdateProcess(ExecutorThread& executor,
                            QuorFileRegisterMap& map,
                            const StatusPtr& status = StatusPtr());
  ~FileRegisterUpdateProcess() override;

  // True when the map holds entries and the status is not cancelled. A map that already holds
  // entries is kept; a side with no source finishes the status and gives false.
  bool Execute() override;

 private:
  bool FetchFromOtherEngine();
  bool FillMap(DatabaseAccessClient* client);

  ExecutorThread& executor_;
  QuorFileRegisterMap& map_;
};

#endif  // ENGINE_FILES_FILE_REGISTER_UPDATE_PROCESS_H_

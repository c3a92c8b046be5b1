// A process that works on the live machine through a storage: its Initialize step keeps a copy
// of the database-access client that the storage's parameters name (none when they name none),
// and its Finish step drops it. Subclasses read the machine through that client.
#ifndef ENGINE_KYVFILE_DATABASE_ACCESS_PROCESS_H_
#define ENGINE_KYVFILE_DATABASE_ACCESS_PROCESS_H_

#include <memory>

#include "shared/process/exec_status_process.h"

class DatabaseAccessClient;
class Storage;

class DatabaseAccessProcess : public ExecStatusProcess {
 public:
  // `storage` is not owned and may be null.
  DatabaseAccessProcess(Storage* storage, int mode, const StatusPtr& status);
  ~DatabaseAccessProcess() override;

  bool Initialize() override;
  void Finish() override;

  Storage* GetStorage() const { return storage_; }
  // The client kept by Initialize; null before it, after Finish, or when the storage names none.
  DatabaseAccessClient* GetClient() const { return client_.get(); }

 private:
  Storage* storage_;
  std::unique_ptr<DatabaseAccessClient> client_;
};

#endif  // ENGINE_KYVFILE_DATABASE_ACCESS_PROCESS_H_

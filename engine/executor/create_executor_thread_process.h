// CreateExecutorThreadProcess: builds the executor of one kind of migration on the process
// runner's worker, stores it in the caller's slot and makes it the current executor.
#ifndef ENGINE_EXECUTOR_CREATE_EXECUTOR_THREAD_PROCESS_H_
#define ENGINE_EXECUTOR_CREATE_EXECUTOR_THREAD_PROCESS_H_

#include <memory>
#include <string>

#include "shared/crypto/encrypted_data.h"
#include "shared/memory/reference_counter.h"
#include "shared/process/exec_status_process.h"

class ExecutorThread;
class Machine;
class StorageParameters;

class CreateExecutorThreadProcess : public ExecStatusProcess {
 public:
  // The kinds of executor.
  enum Kind {
    kPlain = 0,              // no storage
    kClient = 1,             // the destination side of a Real-Time migration
    kServer = 2,             // the source side of a Real-Time migration
    kReadKYVFile = 3,        // applying, reading the manifest of or loading a KYV file
    kCreateKYVFile = 4,      // creating a KYV file, segmented
    kNothing = 5,            // leaves the slot as it is
    kCreateSpannedFile = 6,  // creating a KYV file, segmented and spanned
    kCreatePlainFile = 7,    // creating a KYV file in one plain file
    kParameters = 8,         // a storage made from given parameters
  };

  CreateExecutorThreadProcess(const StatusPtr& status,
                              ExecutorThread** slot,
                              int kind,
                              const EncryptedString& password);
  CreateExecutorThreadProcess(const StatusPtr& status,
                              ExecutorThread** slot,
                              int kind,
                              const std::string& kyv_path,
                              const EncryptedString& password);
  // With the peer machine of a Real-Time migration (kind 1 reads it through its connection).
  CreateExecutorThreadProcess(const StatusPtr& status,
                              ExecutorThread** slot,
                              const ReferenceCounterPtr<Machine>& peer,
                              int kind,
                              const EncryptedString& password);
  // Kind 8; the parameters are not owned.
  CreateExecutorThreadProcess(const StatusPtr& status,
                              ExecutorThread** slot,
                              const StorageParameters* parameters,
                              const EncryptedString& password);
  ~CreateExecutorThreadProcess() override;

  bool Initialize() override;
  // Builds the executor of the kind; true unless the status was cancelled.
  bool Execute() override;
  void Finish() override;

 private:
  // A storage from the parameters and a new executor over it in the slot; a storage that cannot
  // be made or is not ready is reported (text 9704) and deleted.
  bool MakeExecutor(const StorageParameters& parameters);
  // A KYV file's parameters: the path completed, the open mode and the media kind.
  std::unique_ptr<StorageParameters> KYVFileParameters(int mode, int media_kind) const;

  ExecutorThread** slot_;
  ReferenceCounterPtr<Machine> peer_;
  const StorageParameters* parameters_ = nullptr;
  int kind_;
  std::string kyv_path_;
  EncryptedString password_;
};

#endif  // ENGINE_EXECUTOR_CREATE_EXECUTOR_THREAD_PROCESS_H_

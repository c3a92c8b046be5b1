// LoadKYVProcess: on the destination, loads the objects of the KYV file under the executor's
// storage into the executor (opening the file with the user's password), before anything of it
// can be applied.
#ifndef ENGINE_KYVFILE_LOAD_KYV_PROCESS_H_
#define ENGINE_KYVFILE_LOAD_KYV_PROCESS_H_

#include "engine/request/worker_process.h"
#include "shared/crypto/encrypted_data.h"

class LoadKYVProcess : public WorkerProcess {
 public:
  LoadKYVProcess(const StatusPtr& status,
                 ExecutorThread* executor,
                 const EncryptedString& password);

  // Opens the storage with the password and reads the object boxes. A file that cannot be opened
  // passes the storage's error on and cancels the status; a multi-user file on a machine that
  // cannot apply account profiles gives 1314, or keeps only the logged-on user's profile where the
  // machine is multi-user but the user may not act for others. True when the boxes were read and
  // the status is not cancelled.
  bool Execute() override;

  bool GetResult() const { return result_; }

 private:
  bool ReadBoxes(bool multi_user);

  EncryptedString password_;
  bool result_ = false;
};

#endif  // ENGINE_KYVFILE_LOAD_KYV_PROCESS_H_

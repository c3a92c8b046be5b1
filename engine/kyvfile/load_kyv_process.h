// LoadKYVProcess: on the destination, loads the objects of the KYV file under the executor's
// storage into the executor (opening the file with the user's password), before anything of it
// can be applied.
#ifndef ENGINE_KYVFILE_LOAD_KYV_PROCESS_H_
#define ENGINE_KYVFILE_LOAD_KYV_PROCESS_H_

#include <string>

#include "engine/request/worker_process.h"
#include "shared/crypto/encrypted_data.h"

class Storage;

class LoadKYVProcess : public WorkerProcess {
 public:
  LoadKYVProcess(const StatusPtr& status,
                 ExecutorThread* executor,
                 const EncryptedString& password);

  // Opens the storage with the password and reads the object boxes. A file that cannot be opened
  // passes the storage's error on and cancels the status; a multi-user file on a machine that
  // cannot apply account profiles gives 1314, or keeps only the logged-on user's profile where the
  // machine is multi-user but the user may not act for others. True when the boxes were read and
  // the status is not cancelled. A failure with an error is logged as an Error naming the
  // file that could not be read: a medium of the set, else the KYV file.
  bool Execute() override;

  bool GetResult() const { return result_; }
  // The logged text of the failure; empty after a success or a failure without an error.
  const std::string& GetFailureText() const { return failure_text_; }

 private:
  bool ReadBoxes(bool multi_user);
  // Logs why the load failed, unless the storage logged the unreadable medium already.
  void ReportFailure(Storage& storage, const std::string& path);

  EncryptedString password_;
  std::string failure_text_;
  bool result_ = false;
};

#endif  // ENGINE_KYVFILE_LOAD_KYV_PROCESS_H_

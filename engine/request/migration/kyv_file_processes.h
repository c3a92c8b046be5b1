// The engine's command-line runs of a Deferred migration without the wizard: creating a KYV file
// (/D, /SE) with the settings a template or "everything" selects, and applying one (/A).
#ifndef ENGINE_REQUEST_MIGRATION_KYV_FILE_PROCESSES_H_
#define ENGINE_REQUEST_MIGRATION_KYV_FILE_PROCESSES_H_

#include <string>

#include "engine/request/failure_text.h"
#include "shared/process/exec_status_process.h"

class ExecutorThread;

class CreateKYVFileProcess : public ExecStatusProcess {
 public:
  // `file` and `template_name` as the command line gives them; the password in clear text.
  CreateKYVFileProcess(const StatusPtr& status,
                       const std::string& file,
                       const std::string& template_name,
                       bool self_extracting,
                       std::string password);
  ~CreateKYVFileProcess() override;

  // Refuses a template that does not exist (with the system's error); makes the source executor.
  bool Initialize() override;
  // Selects from the template (or everything), merges and stores. A failed step cancels with
  // 1223 unless an error is recorded.
  bool Execute() override;
  void Finish() override;

  const std::string& GetKYVFilePath() const { return kyv_path_; }

 private:
  ExecutorThread* executor_ = nullptr;
  std::string kyv_path_;
  std::string template_path_;
  std::string password_;
  bool self_extracting_;
};

class ApplyKYVFileProcess : public ExecStatusProcess, public FailureText {
 public:
  // The validation log is written when a name is given.
  ApplyKYVFileProcess(const StatusPtr& status,
                      const std::string& file,
                      const std::string& template_name,
                      const std::string& validation_log,
                      std::string password);
  ~ApplyKYVFileProcess() override;

  // Makes the destination executor over an existing file; false when there is none.
  bool Initialize() override;
  // Loads the file with the password, lays the template over it, validates when a validation log
  // is named, and applies.
  bool Execute() override;
  void Finish() override;
  // Why the file could not be read: the file (or the medium of the set) and the reason.
  std::string GetFailureText() const override { return failure_text_; }

 private:
  ExecutorThread* executor_ = nullptr;
  std::string failure_text_;
  std::string kyv_path_;
  std::string template_path_;
  std::string validation_log_path_;
  std::string password_;
};

#endif  // ENGINE_REQUEST_MIGRATION_KYV_FILE_PROCESSES_H_

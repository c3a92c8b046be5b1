// Revalidates the three log path options (normalised, no two logs on one file), gives the logs
// the paths derived from them and saves the options when any changed. Its result is whether any
// log path option changed.
#ifndef ENGINE_REQUEST_VALIDATE_LOGS_FILE_PATH_PROCESS_H_
#define ENGINE_REQUEST_VALIDATE_LOGS_FILE_PATH_PROCESS_H_

#include "shared/process/exec_status_process.h"

class ValidateLogsFilePathProcess : public ExecStatusProcess {
 public:
  explicit ValidateLogsFilePathProcess(const StatusPtr& status = nullptr);

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

  bool IsChanged() const { return changed_; }

 private:
  bool changed_ = false;
};

#endif  // ENGINE_REQUEST_VALIDATE_LOGS_FILE_PATH_PROCESS_H_

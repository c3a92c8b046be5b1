// ClientConnectMigrateProcess: the command line's Real-Time migration on the destination (/C with
// /T). It connects to the source, makes the destination executor over the connection, checks
// that both machines have the same scripts, selects with the template and applies, in one run.
#ifndef ENGINE_REQUEST_MIGRATION_CLIENT_CONNECT_MIGRATE_PROCESS_H_
#define ENGINE_REQUEST_MIGRATION_CLIENT_CONNECT_MIGRATE_PROCESS_H_

#include <string>

#include "engine/request/failure_text.h"
#include "shared/process/exec_status_process.h"

class ExecutorThread;

class ClientConnectMigrateProcess : public ExecStatusProcess, public FailureText {
 public:
  // `address` of the source; `template_name` as the command line gives it; the connection
  // password in clear text (empty sends none).
  ClientConnectMigrateProcess(const StatusPtr& status,
                              std::string address,
                              const std::string& template_name,
                              std::string password);
  ~ClientConnectMigrateProcess() override;

  // Cancels without connecting when the template does not exist; connects and makes the
  // destination executor. A refused connection cancels with its error as "CreateClient"
  // reports it, and the connection result's text is the failure text.
  bool Initialize() override;
  // Compares the scripts (asking whether to stop when they differ), loads and merges the
  // template and applies. A step that fails cancels the run with its error, else with 1223.
  bool Execute() override;
  // Deletes the executor, which closes the connection.
  void Finish() override;
  std::string GetFailureText() const override { return failure_text_; }

 private:
  ExecutorThread* executor_ = nullptr;
  std::string address_;
  std::string template_path_;
  std::string password_;
  std::string failure_text_;
};

#endif  // ENGINE_REQUEST_MIGRATION_CLIENT_CONNECT_MIGRATE_PROCESS_H_

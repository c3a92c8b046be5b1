// ServerProcess: a process with no work of its own, with a status of its own and a text. It runs
// to its end at once: starting it always succeeds and doing its work changes nothing.
#ifndef ENGINE_EXECUTOR_SERVER_PROCESS_H_
#define ENGINE_EXECUTOR_SERVER_PROCESS_H_

#include <string>

#include "shared/process/exec_status_process.h"

class ServerProcess : public ExecStatusProcess {
 public:
  // Made started.
  explicit ServerProcess(std::string text = std::string());
  // Finishes a process still started.
  ~ServerProcess() override;

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

  const std::string& GetText() const { return text_; }

 private:
  std::string text_;
  bool started_ = true;
};

#endif  // ENGINE_EXECUTOR_SERVER_PROCESS_H_

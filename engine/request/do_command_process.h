// The engine's command line as a process: Initialize parses the line and chooses what to run,
// Execute runs it, reporting through the status.
#ifndef ENGINE_REQUEST_DO_COMMAND_PROCESS_H_
#define ENGINE_REQUEST_DO_COMMAND_PROCESS_H_

#include <string>

#include "shared/process/status.h"
#include "shared/process/talvora_process.h"

class DoCommandProcess : public ExecTalvoraProcess {
 public:
  DoCommandProcess(const StatusPtr& status, std::string command_line);

  // False when the line does not parse.
  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

 private:
  StatusPtr status_;
  std::string command_line_;
};

#endif  // ENGINE_REQUEST_DO_COMMAND_PROCESS_H_

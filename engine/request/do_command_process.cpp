#include "engine/request/do_command_process.h"

#include <utility>

DoCommandProcess::DoCommandProcess(const StatusPtr& status, std::string command_line)
    : ExecTalvoraProcess(3), status_(status), command_line_(std::move(command_line)) {}

// No switch is known to the parser yet: every line is refused.
bool DoCommandProcess::Initialize() {
  ExecTalvoraProcess::Initialize();
  return false;
}

bool DoCommandProcess::Execute() {
  return ExecTalvoraProcess::Execute();
}

void DoCommandProcess::Finish() {
  ExecTalvoraProcess::Finish();
}

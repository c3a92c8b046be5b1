/*
 * Implements a process that only runs its base class's steps and marks itself succeeded.
 */
#include "engine/executor/server_process.h"

#include <utility>

namespace {

// Execute runs on the thread that runs the process.
constexpr int kRunnerMode = 3;

}  // namespace

ServerProcess::ServerProcess(std::string text)
    : ExecStatusProcess(kRunnerMode, StatusPtr()), text_(std::move(text)) {}

ServerProcess::~ServerProcess() {
  // Finish clears started_, so a process finished by its owner is not finished again when it is
  // destroyed.
  if (started_)
    ServerProcess::Finish();
}

bool ServerProcess::Initialize() {
  ExecStatusProcess::Initialize();
  return true;
}

bool ServerProcess::Execute() {
  ExecStatusProcess::Execute();
  succeeded_ = true;
  return true;
}

void ServerProcess::Finish() {
  started_ = false;
  ExecStatusProcess::Finish();
}

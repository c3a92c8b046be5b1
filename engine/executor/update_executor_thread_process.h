// The processes that give an existing executor another storage: the server executor's attach of
// a connected destination (and its detach), and the re-targeting of a source executor's storage
// to a KYV file.
#ifndef ENGINE_EXECUTOR_UPDATE_EXECUTOR_THREAD_PROCESS_H_
#define ENGINE_EXECUTOR_UPDATE_EXECUTOR_THREAD_PROCESS_H_

#include <cstdint>
#include <string>

#include "engine/network/machine.h"
#include "shared/process/exec_status_process.h"

class ExecutorThread;
class ServerExecutorThread;

// Attaches `machine` to the executor (a fresh source storage, the machine's operating system,
// every protocol advertised), or without a machine detaches it (protocols cancelled, a fresh
// storage, no machine). Built initialized; the owner runs Execute at once.
class UpdateServerExecutorThreadProcess : public ExecStatusProcess {
 public:
  UpdateServerExecutorThreadProcess(ServerExecutorThread& executor, const MachinePtr& machine);
  explicit UpdateServerExecutorThreadProcess(ServerExecutorThread& executor);
  ~UpdateServerExecutorThreadProcess() override;

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

 private:
  ServerExecutorThread& executor_;
  MachinePtr machine_;
};

// Points the executor's storage at the KYV file `path`: a new storage when the executor was made
// over a local storage open for reading, else the current storage's parameters with the path and
// media value. Execute answers whether the storage took them; an empty path changes nothing.
class UpdateExecutorThreadProcess : public ExecStatusProcess {
 public:
  UpdateExecutorThreadProcess(ExecutorThread& executor, std::string path, std::int32_t media);

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

 private:
  ExecutorThread& executor_;
  std::string path_;
  std::int32_t media_;
  bool result_ = false;
};

#endif  // ENGINE_EXECUTOR_UPDATE_EXECUTOR_THREAD_PROCESS_H_

// Processes that run the network manager's operations for process runners. Each keeps a copy of
// the command it was built with; finishing one cancels its operation by that command.
#ifndef ENGINE_NETWORK_NETWORK_PROCESSES_H_
#define ENGINE_NETWORK_NETWORK_PROCESSES_H_

#include "engine/network/machine.h"
#include "engine/network/network_command.h"
#include "shared/process/exec_status_process.h"

class NetworkManager;

// The common part: a status of its own; Initialize marks it started, Finish cancels the
// operation and marks it not started; destroying a started process finishes it.
class NetworkOperationProcess : public ExecStatusProcess {
 public:
  ~NetworkOperationProcess() override;

  bool Initialize() override;
  void Finish() override;

 protected:
  NetworkOperationProcess(int mode, const NetworkCommand& command);

  // Starts the operation with the kept command; false without a manager.
  bool Run(bool (NetworkManager::*operation)(const NetworkCommand&));

  NetworkCommand command_;
};

class FindFirstConnectableMachineProcess : public NetworkOperationProcess {
 public:
  explicit FindFirstConnectableMachineProcess(const NetworkCommand& command);
  bool Execute() override;
};

class FindConnectableMachinesProcess : public NetworkOperationProcess {
 public:
  explicit FindConnectableMachinesProcess(const NetworkCommand& command);
  bool Execute() override;
};

class WaitForConnectableMachinesProcess : public NetworkOperationProcess {
 public:
  explicit WaitForConnectableMachinesProcess(const NetworkCommand& command);
  bool Execute() override;
};

class WaitForConnectionProcess : public NetworkOperationProcess {
 public:
  explicit WaitForConnectionProcess(const NetworkCommand& command);
  bool Execute() override;
};

// Has losing the machine's connection notify the command.
class NotifyOnDisconnectProcess : public ExecStatusProcess {
 public:
  NotifyOnDisconnectProcess(const MachinePtr& machine, const NetworkCommand& command);

  bool Initialize() override;
  bool Execute() override;
  void Finish() override;

 private:
  MachinePtr machine_;
  NetworkCommand command_;
};

#endif  // ENGINE_NETWORK_NETWORK_PROCESSES_H_

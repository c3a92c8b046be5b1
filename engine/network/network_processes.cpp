/*
 * Runs the network manager's operations as processes that are initialized, executed and finished.
 * Each operation process hands its own manager method to Run, which starts it with the kept
 * command, and Finish cancels by that same command. The disconnect process starts no operation: it
 * registers its command with the machine's connection.
 */
#include "engine/network/network_processes.h"

#include "engine/network/connection.h"
#include "engine/network/network_manager.h"

NetworkOperationProcess::NetworkOperationProcess(int mode, const NetworkCommand& command)
    : ExecStatusProcess(mode, StatusPtr()), command_(command) {}

NetworkOperationProcess::~NetworkOperationProcess() {
  // Finish clears initialized_, so a process already finished does not cancel again here. The call
  // is qualified because a destructor no longer dispatches to derived classes.
  if (initialized_)
    NetworkOperationProcess::Finish();
}

bool NetworkOperationProcess::Initialize() {
  ExecStatusProcess::Initialize();
  initialized_ = true;
  return true;
}

void NetworkOperationProcess::Finish() {
  // The manager is null once its last user has released it; the cancel is then skipped, but the
  // status part below is still finished. CancelOperation also accepts a command with no running
  // operation, so finishing without Execute needs no special case.
  if (NetworkManager* manager = GetNetworkManager())
    manager->CancelOperation(command_);
  initialized_ = false;
  ExecStatusProcess::Finish();
}

bool NetworkOperationProcess::Run(bool (NetworkManager::*operation)(const NetworkCommand&)) {
  ExecStatusProcess::Execute();
  NetworkManager* manager = GetNetworkManager();
  // Success means that the operation's worker was started, not that anything was found; results
  // reach the command later.
  succeeded_ = manager && (manager->*operation)(command_);
  return succeeded_;
}

FindFirstConnectableMachineProcess::FindFirstConnectableMachineProcess(
    const NetworkCommand& command)
    : NetworkOperationProcess(1, command) {}

bool FindFirstConnectableMachineProcess::Execute() {
  return Run(&NetworkManager::FindFirstConnectableMachine);
}

FindConnectableMachinesProcess::FindConnectableMachinesProcess(const NetworkCommand& command)
    : NetworkOperationProcess(3, command) {}

bool FindConnectableMachinesProcess::Execute() {
  return Run(&NetworkManager::FindConnectableMachines);
}

WaitForConnectableMachinesProcess::WaitForConnectableMachinesProcess(const NetworkCommand& command)
    : NetworkOperationProcess(3, command) {}

bool WaitForConnectableMachinesProcess::Execute() {
  return Run(&NetworkManager::WaitForConnectableMachines);
}

WaitForConnectionProcess::WaitForConnectionProcess(const NetworkCommand& command)
    : NetworkOperationProcess(3, command) {}

bool WaitForConnectionProcess::Execute() {
  return Run(&NetworkManager::WaitForConnection);
}

NotifyOnDisconnectProcess::NotifyOnDisconnectProcess(const MachinePtr& machine,
                                                     const NetworkCommand& command)
    : ExecStatusProcess(3, StatusPtr()), machine_(machine), command_(command) {}

bool NotifyOnDisconnectProcess::Initialize() {
  ExecStatusProcess::Initialize();
  initialized_ = true;
  return true;
}

bool NotifyOnDisconnectProcess::Execute() {
  ExecStatusProcess::Execute();
  // A null machine and a machine without a connection end alike: nothing is registered and Execute
  // returns false.
  Connection* connection = machine_ ? machine_->GetConnection() : nullptr;
  if (connection)
    connection->AddDisconnectedCommand(command_);
  succeeded_ = connection != nullptr;
  return succeeded_;
}

void NotifyOnDisconnectProcess::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
}

// The network manager: the engine's one entry to the network, started when an engine object is
// first used and released when it goes. Engines of one process share it, counted.
// Every operation runs on a worker thread of its own that waits for what the network stores and
// hands each result to the caller's NetworkCommand; the caller cancels by a copy of the command.
#ifndef ENGINE_NETWORK_NETWORK_MANAGER_H_
#define ENGINE_NETWORK_NETWORK_MANAGER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/network/machine.h"
#include "engine/network/network_command.h"
#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"

class JoinableThread;
class Network;
class OwnedEvent;
class Status;

class NetworkManager {
 public:
  // Drives the IP network, counted as one of its users.
  NetworkManager();
  // Drives `network`, which outlives the manager.
  explicit NetworkManager(Network* network);
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;
  // Waits for every worker and deletes the machines still stored.
  virtual ~NetworkManager();

  // Each returns once its worker runs; the worker notifies `command` with the machines found
  // (the find-first once, the others once per machine until cancelled) or with the outcome
  // machine of a connection (once).
  bool FindFirstConnectableMachine(const NetworkCommand& command);
  bool FindConnectableMachines(const NetworkCommand& command);
  bool WaitForConnectableMachines(const NetworkCommand& command);
  bool StartConnect(Machine* machine,
                    const NetworkCommand& command,
                    const std::optional<std::string>& password);
  bool WaitForConnection(const NetworkCommand& command);
  // Connects to `machine`, showing "Connecting..." on `status` and keeping this thread's
  // messages flowing (the handshake runs on them). The outcome machine: with its connection
  // when accepted, else with the reason; null when WM_QUIT ended the wait.
  MachinePtr Connect(Machine* machine, const std::optional<std::string>& password, Status* status);

  bool CanBroadcast();
  // Only logs: a connection ends by closing it.
  void Disconnect();
  // Cancels the operation started with a command of the same number and waits for its worker,
  // so the command is not notified afterwards. True, also when no such operation runs.
  bool CancelOperation(const NetworkCommand& command);

  // The network stores what an operation found (find and wait operations) and the outcome of a
  // connect or wait-for-connection operation under the operation's network handle; the manager
  // keeps each machine until it is taken out, oldest first.
  void AddResult(win::HANDLE handle, const MachinePtr& machine);
  void AddConnectionResult(win::HANDLE handle, const MachinePtr& machine);
  // Null when nothing is stored under the network handle.
  MachinePtr RemoveResult(win::HANDLE handle);
  MachinePtr RemoveConnectionResult(win::HANDLE handle);

  // The connection password given to a connect operation, by its operation event.
  void SetPassword(win::HANDLE operation, const std::string& password);
  std::optional<std::string> GetPassword(win::HANDLE operation);

 private:
  enum Slot { kFindFirst, kFindAll, kWaitForMachines, kStartConnect, kWaitForConnection, kConnect };
  enum class Table { kResults, kConnectionResults };
  struct Operation;

  // Fills the tables, starts the network operation and then the worker (after the previous
  // worker of its slot ended). The operation event.
  win::HANDLE StartOperation(Slot slot,
                             const NetworkCommand& command,
                             Machine* machine,
                             const std::optional<std::string>& password);
  void RunWorker(Slot slot, win::HANDLE operation);
  // Waits for the operation's event or its cancel event; true on the operation's.
  bool WaitForResult(win::HANDLE operation);
  MachinePtr TakeResult(Table table, win::HANDLE operation);
  void EndOperation(win::HANDLE operation);
  win::HANDLE NetworkHandleOf(win::HANDLE operation);
  NetworkCommand CommandOf(win::HANDLE operation);
  void DropResults(win::HANDLE network_handle);

  Network* network_;
  bool owns_ip_network_;
  std::map<win::HANDLE, std::unique_ptr<Operation>> operations_;
  std::map<std::int32_t, win::HANDLE> events_;
  std::multimap<win::HANDLE, MachinePtr> results_;
  std::multimap<win::HANDLE, MachinePtr> connection_results_;
  std::map<win::HANDLE, std::string> passwords_;
  VirtualExclusiveAccess<CriticalSection> lock_;
  std::shared_ptr<JoinableThread> slots_[kConnect + 1];
};

// A machine handed with a notification: the receiver of the LPARAM owns one reference.
win::LONG_PTR PassMachine(const MachinePtr& machine);
// Takes over the reference a notification's argument holds; null for 0.
MachinePtr TakeNotifiedMachine(win::LONG_PTR argument);

// Counts one more user; the first creates the manager. True.
bool InitializeNetworkManager();
// Counts one user less; the last deletes the manager. Nothing without users.
void ReleaseNetworkManager();
// The manager; null before the first user and after the last.
NetworkManager* GetNetworkManager();

#endif  // ENGINE_NETWORK_NETWORK_MANAGER_H_

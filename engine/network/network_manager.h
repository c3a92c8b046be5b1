// The network manager: the engine's one entry to the network, started when an engine object is
// first used and released when it goes. Engines of one process share it, counted.
#ifndef ENGINE_NETWORK_NETWORK_MANAGER_H_
#define ENGINE_NETWORK_NETWORK_MANAGER_H_

#include <map>
#include <optional>
#include <string>

#include "engine/network/machine.h"
#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"

class NetworkManager {
 public:
  NetworkManager() = default;
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;
  virtual ~NetworkManager() = default;

  // The network stores what an operation found (find and wait operations) and the outcome of a
  // connect or wait-for-connection operation under the operation's network handle; the manager
  // keeps each machine until it is taken out, oldest first.
  void AddResult(win::HANDLE handle, const MachinePtr& machine);
  void AddConnectionResult(win::HANDLE handle, const MachinePtr& machine);
  // Null when nothing is stored under the handle.
  MachinePtr RemoveResult(win::HANDLE handle);
  MachinePtr RemoveConnectionResult(win::HANDLE handle);

  // The connection password given to a connect operation, by its operation event.
  void SetPassword(win::HANDLE operation, const std::string& password);
  std::optional<std::string> GetPassword(win::HANDLE operation);

 private:
  static MachinePtr TakeFirst(std::multimap<win::HANDLE, MachinePtr>& table, win::HANDLE handle);

  std::multimap<win::HANDLE, MachinePtr> results_;
  std::multimap<win::HANDLE, MachinePtr> connection_results_;
  std::map<win::HANDLE, std::string> passwords_;
  VirtualExclusiveAccess<CriticalSection> lock_;
};

// Counts one more user; the first creates the manager. True.
bool InitializeNetworkManager();
// Counts one user less; the last deletes the manager. Nothing without users.
void ReleaseNetworkManager();
// The manager; null before the first user and after the last.
NetworkManager* GetNetworkManager();

#endif  // ENGINE_NETWORK_NETWORK_MANAGER_H_

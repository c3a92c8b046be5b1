// The network manager: the engine's one entry to the network, started when an engine object is
// first used and released when it goes. Engines of one process share it, counted.
#ifndef ENGINE_NETWORK_NETWORK_MANAGER_H_
#define ENGINE_NETWORK_NETWORK_MANAGER_H_

class NetworkManager {
 public:
  NetworkManager() = default;
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;
  virtual ~NetworkManager() = default;
};

// Counts one more user; the first creates the manager. True.
bool InitializeNetworkManager();
// Counts one user less; the last deletes the manager. Nothing without users.
void ReleaseNetworkManager();
// The manager; null before the first user and after the last.
NetworkManager* GetNetworkManager();

#endif  // ENGINE_NETWORK_NETWORK_MANAGER_H_

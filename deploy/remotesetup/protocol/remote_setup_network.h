// The remote installer's settings of the network layer: both ports are 2763 until an operation
// sets its own, the network version is the 16 bits an operation gives, nothing is discovered,
// broadcasting is never probed and only the installer's four block types are taken in.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_REMOTE_SETUP_NETWORK_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_REMOTE_SETUP_NETWORK_H_

#include <atomic>
#include <cstdint>

#include "deploy/remotesetup/protocol/remote_setup_blocks.h"
#include "engine/network/network_settings.h"

class RemoteSetupNetworkSettings : public NetworkSettings {
 public:
  int GetUdpPort() const override { return port_.load(); }
  int GetTcpPort() const override { return port_.load(); }
  std::int32_t GetNetworkVersionBase() const override { return 0; }
  bool DiscoversMachines() const override { return false; }
  bool ProbesBroadcast() const override { return false; }
  bool AcceptsBlockType(std::int32_t type) const override;

  void SetPort(std::uint16_t port) { port_.store(port); }

 private:
  std::atomic<int> port_{kRemoteSetupDefaultPort};
};

// Installs the installer's settings and block classes for this process's copy of the network
// layer; once is enough, later calls change nothing.
void InstallRemoteSetupNetwork();
// What an operation sets process-wide: both ports, and the version's low 16 bits.
void ConfigureRemoteSetupNetwork(std::uint16_t port, std::int32_t network_version);

// Which handshakes this process's installer takes: a waiting side only a connecting machine's
// request, a connecting side only a waiting machine's.
enum class RemoteSetupRole {
  kWaiting,
  kConnecting,
};
void SetRemoteSetupRole(RemoteSetupRole role);

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_REMOTE_SETUP_NETWORK_H_

// What a component that carries the network layer decides about it: its ports, the base of its
// network version, how long it waits for a handshake, whether it looks for machines and probes its
// broadcast socket, and which block types it takes in. The engine's settings read its options;
// another component installs its own at start-up, before it talks (each component has its own copy
// of the layer).
#ifndef ENGINE_NETWORK_NETWORK_SETTINGS_H_
#define ENGINE_NETWORK_NETWORK_SETTINGS_H_

#include <cstdint>

class NetworkSettings {
 public:
  virtual ~NetworkSettings() = default;

  // The options "UDP Port" and "TCP Port"; 0 without options.
  virtual int GetUdpPort() const;
  virtual int GetTcpPort() const;
  // The option "Handshake timeout (ms)": how long either side of a new connection waits for the
  // other's handshake block before it drops the connection; 30000 without the option.
  virtual int GetHandshakeTimeout() const;
  // The option "Peer reply timeout (ms)": how long a connection waits for a reply its peer owes
  // before it is dropped; 120000 without the option.
  virtual int GetPeerReplyTimeout() const;
  // Added to the stored 16-bit version to make the version peers compare.
  virtual std::int32_t GetNetworkVersionBase() const;
  // False when the network never looks for machines: finding and waiting for them only log.
  virtual bool DiscoversMachines() const { return true; }
  // False when CanBroadcast answers true without opening a socket.
  virtual bool ProbesBroadcast() const { return true; }
  // True for the block types (1 to 13) this component rebuilds from received bytes.
  virtual bool AcceptsBlockType(std::int32_t) const { return true; }
};

// Installs `settings` (not owned; it must outlive the network's use), or the engine's with null;
// the cached network version is dropped.
void SetNetworkSettings(const NetworkSettings* settings);
const NetworkSettings& GetNetworkSettings();
// Drops the cached network version (network_globals.h), for new settings.
void ResetNetworkVersionCache();

#endif  // ENGINE_NETWORK_NETWORK_SETTINGS_H_
